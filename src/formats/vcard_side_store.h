// VCardSideStore: what the card file cannot hold about its cards, kept beside it in the file
// "vcard.side" of the card file's folder (versions of the program that do not know it leave it
// alone). For every card: its UID, the card and the vCard as of the last import or export, so
// that an export writes back every property the card cannot hold (EMAIL, further TEL and ADR,
// BDAY, PHOTO, URL, X- properties) unchanged; and its state in the vdir it was last exported to
// or synced with, so that an export or a sync sees what changed on either side.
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
//                                              l hash of the vCard we wrote or read from the vdir
//                                              at the last sync, h hash of the vdir file as it
//                                              was then (both 0: never in the vdir)
//   714 hex digits, or "-"                   the 357 bytes of the card as of the last import or
//                                              export ("-": never imported or exported)
//   714 hex digits, or "-"                   the card as the program last saw it, when it has
//                                              changed since ("-": as the line before)
//   u octets, "\n"                           the UID
//   v octets, "\n"                           the vCard (3.0, as written) of the last import or
//                                              export, possibly empty
//   f octets, "\n"                           the vdir file's name ("UID.vcf"), possibly empty
//   "END n"                                  n = the number of entries
//
// The file is written whole (platform/atomic_file.h), so it is always either the old or the
// new version. Invariant: a record number (other than 0) and a UID occur
// in at most one entry each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_record.h"
#include "platform/status.h"

namespace qb {

class FileRecorder;

inline constexpr std::string_view kSideStoreFile = "vcard.side";

struct SideEntry {
  RecordNumber record = 0;             // 0: deleted, its vdir file still to go
  std::string uid;
  std::optional<CardRecord> snapshot;  // the card as of the last import or export
  std::optional<CardRecord> seen;      // the card as last added or edited, when not the snapshot
  std::string vcard;                   // the vCard as of then (3.0 text), or empty
  std::string file;                    // its file's name in the vdir, or empty
  std::uint64_t local_hash = 0;        // hash of the vCard as we wrote or read it at the last sync
  std::uint64_t remote_hash = 0;       // hash of the vdir file's bytes as they were then
};

// 64-bit FNV-1a of the bytes; never 0 (0 means "none" in the store).
std::uint64_t ContentHash(std::string_view bytes);

// A new random UID (RFC 4122 version 4, lower case).
std::string NewUid();

// The text members of a card as one key, to find a card again by what it holds (the tag mark
// left out: it is not what a card is).
std::string MembersKey(const CardRecord& card);

class VCardSideStore {
 public:
  // The store of the card file in `folder` (an absolute path or "" for the current folder).
  explicit VCardSideStore(std::string folder);

  // Reads the file; a missing file gives an empty store. An error when the file is there but
  // cannot be read (kOpenFailed) or is damaged (kBadData); the store is then empty.
  Status Load();
  // Writes the file whole (kWriteFailed on failure).
  Status Save() const;

  const std::string& path() const { return path_; }
  // For tests: told of the writes of Save (platform/file_recorder.h); null for none.
  void set_recorder(FileRecorder* recorder) { recorder_ = recorder; }
  const std::string& vdir() const { return vdir_; }
  void set_vdir(std::string vdir) { vdir_ = std::move(vdir); }

  std::vector<SideEntry>& entries() { return entries_; }
  const std::vector<SideEntry>& entries() const { return entries_; }

  // The entry of record r (r > 0) or of that UID, or null. Pointers stay valid until the next
  // Add or Remove.
  SideEntry* ForRecord(RecordNumber r);
  SideEntry* ForUid(std::string_view uid);
  // A new entry for record r with `uid` (a new one when empty). REQUIRES: no entry for r.
  SideEntry& Add(RecordNumber r, std::string uid = {});
  // Removes the entry of record r, leaving a deleted entry when its card has a vdir file.
  void RemoveRecord(RecordNumber r);
  // Removes the entry with that UID altogether.
  void RemoveUid(std::string_view uid);
  // Gives record r's entry the UID `uid`; a deleted entry holding it goes. False (nothing
  // changed) when another card's entry holds it.
  bool ChangeUid(RecordNumber r, const std::string& uid);

  // Brings the store in step with the card file, for changes made without it (by a version of
  // the program that does not know it, or a repair that packed the cards anew): an entry whose
  // record is free, or holds a card sharing no name and no company with the entry's card (as
  // last seen), has
  // lost its card; a card that equals a lost entry's card member for member gets that entry,
  // the other lost entries count as deleted, and every card still without one gets a new one.
  // True when anything changed.
  bool Reconcile(CardFile& cards);

 private:
  void Reindex();

  std::string folder_;
  std::string path_;
  std::string vdir_;
  FileRecorder* recorder_ = nullptr;
  std::vector<SideEntry> entries_;
  std::unordered_map<RecordNumber, std::size_t> by_record_;
  std::unordered_map<std::string, std::size_t> by_uid_;
};

// Keeps a side store in step with every change made through a CardFile: a new card gets a
// new UID, an edit keeps it, a delete removes the entry. The store is written at most once a
// second while changes come, and by Flush (call it when a run of changes ends, and at exit).
class SideStoreKeeper : public CardFileObserver {
 public:
  explicit SideStoreKeeper(VCardSideStore& store) : store_(store) {}
  ~SideStoreKeeper() override;

  void CardAdded(RecordNumber r, const CardRecord& card) override;
  void CardReplaced(RecordNumber r, const CardRecord& before, const CardRecord& after) override;
  void CardDeleted(RecordNumber r, const CardRecord& card) override;

  // Writes the store when it has changes not yet written.
  Status Flush();
  // Writes at once on every change (for tests and for runs that must not lose a change).
  void set_write_through(bool on) { write_through_ = on; }

 private:
  void Changed();

  VCardSideStore& store_;
  bool dirty_ = false;
  bool write_through_ = false;
  std::int64_t last_write_ms_ = 0;
};

}  // namespace qb
