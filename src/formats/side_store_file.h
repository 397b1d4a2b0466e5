// SideStoreFile: a reader of "vcard.side", the file in which earlier versions kept what the
// card file could not hold about its cards, for its take-over into the contact store
// (formats/contact_keeper.h). It is read, never written.
//
// File layout (text; "\n" ends every line; numbers decimal, hashes 16 lower-case hex digits):
//
//   line                                     meaning
//   "QUILLONDERBROOK VCARD SIDE STORE 1"     the format and its version
//   "VDIR " path                             the vdir the sync states refer to (may be empty)
//   then for each entry:
//   "CARD r u v f l h"                        r record number (0: a card deleted whose vdir file
//                                              is still to be removed), u octets of the UID,
//                                              v octets of the vCard, f octets of the file name,
//                                              l hash of the vCard written or read at the last
//                                              sync, h hash of the vdir file as it was then
//                                              (both 0: never in the vdir)
//   714 hex digits, or "-"                   the 357 bytes of the card as of the last import or
//                                              export ("-": never imported or exported)
//   714 hex digits, or "-"                   the card as the program last saw it, when it has
//                                              changed since ("-": as the line before)
//   u octets, "\n"                           the UID
//   v octets, "\n"                           the vCard (3.0) of the last import or export,
//                                              possibly empty
//   f octets, "\n"                           the vdir file's name ("UID.vcf"), possibly empty
//   "END n"                                  n = the number of entries
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cards/card_list.h"
#include "cards/card_record.h"
#include "platform/status.h"

namespace qb {

struct SideEntry {
  RecordNumber record = 0;             // 0: deleted, its vdir file still to go
  std::string uid;
  std::optional<CardRecord> snapshot;  // the card as of the last import or export
  std::optional<CardRecord> seen;      // the card as last added or edited, when not the snapshot
  std::string vcard;                   // the vCard as of then (3.0 text), or empty
  std::string file;                    // its file's name in the vdir, or empty
  std::uint64_t local_hash = 0;
  std::uint64_t remote_hash = 0;
};

// Reads the file at `path` an entry at a time: `vdir` gets the VDIR line, `visit` each entry
// (none when null: a check of the whole file). kOpenFailed when it cannot be read, kBadData
// (named by the file's name, "vcard.side is damaged (cut short)") when it is damaged; the
// entries visited before the damage was found have been visited.
Status ReadSideStoreFile(const std::string& path, std::string& vdir,
                         const std::function<void(SideEntry&)>& visit);

}  // namespace qb
