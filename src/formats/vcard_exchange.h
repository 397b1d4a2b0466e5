// VCardExchange: the card file's cards in and out as vCards, to a file, from a file, to and
// from a vdir (a folder of one UID.vcf per card, as vdirsyncer and khard keep them), and a
// sync of both directions with a vdir. Every card is written out with its contact from the
// contact store (contacts/contact_store.h), and every vCard read in leaves its contact there,
// in the same change as its card; the vdir's states are the store's too.
//
// Sync rule, for each UID: a side that changed since the last sync wins over one that did
// not; a card deleted on one side and unchanged on the other is deleted on both; a card
// deleted on one side and changed on the other is kept with the change. When a card changed
// on both sides (and the two versions differ), neither is lost: the card file's version keeps
// the UID and is written to the vdir, and the vdir's version is added to the card file as a
// card of its own with a new UID (and written to the vdir under that UID), so both show up on
// both sides for the user to merge.
//
// Memory: a card, a vCard and a file at a time; the sync keeps the names, hashes and UIDs of
// the vdir's files and the UIDs of the store, not their vCards.
//
// The caller opens the card file and its contact store with a ContactKeeper
// (formats/contact_keeper.h), which keeps the store in step with the cards changed here.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cards/card_file.h"
#include "formats/member_text.h"
#include "formats/vcard.h"
#include "formats/contact_card.h"
#include "formats/contact_keeper.h"
#include "formats/contact_vcard.h"
#include "platform/line_spool.h"
#include "platform/status.h"

namespace qb {

struct VCardReport {
  int added = 0;      // cards added to the card file
  int updated = 0;    // cards of the card file replaced by what was read
  int written = 0;    // vCards written (files in a vdir, or cards into one file)
  int unchanged = 0;  // vdir files left as they were
  int removed = 0;    // vdir files removed
  int deleted = 0;    // cards deleted from the card file
  int conflicts = 0;  // cards changed on both sides, kept twice
  int skipped = 0;    // vCards or files not read into a card
  LineSpool lines;  // one per change of text, skip or conflict, for stderr
  std::vector<std::size_t> batches;  // the cards changed by each batch committed (CardFile::Batches)
};

class VCardExchange {
 public:
  explicit VCardExchange(ContactKeeper& keeper) : keeper_(keeper), cards_(keeper.cards()), store_(keeper.store()) {}

  // What an import reads of one vCard and one vdir file at most (formats/vcard.h): past it, a
  // line, a card or a file is skipped and said. A sync reads everything.
  void set_limits(RecordLimits limits) { limits_ = limits; }
  // The vCard version written to a file (3.0 unless told); a vdir is always written in 3.0.
  void set_version(VCardVersion version) { version_ = version; }

  // The vCard of card r (which holds `card`) as one text.
  std::string ExportCard(RecordNumber r, const CardRecord& card);
  // One file per card in `dir` (created if missing); only files whose content changes are
  // written, the files of deleted cards are removed. An error when the folder cannot be made
  // (kCreateFailed) or a file cannot be written (kWriteFailed).
  Status ExportVdir(const std::string& dir, VCardReport& report);

  // Stores the cards of `in`, read one at a time: a UID the card file knows replaces that card,
  // any other is added; a vCard without a UID whose card the card file holds already, member
  // for member, replaces that card. `source` names the input in report lines.
  void ImportText(std::istream& in, std::string_view source, VCardReport& report);
  void ImportText(std::string_view bytes, std::string_view source, VCardReport& report);
  // Every *.vcf file of `dir`, in name order, as ImportText does; the vdir's state is kept for
  // later exports and syncs. An error when the folder cannot be read (kOpenFailed: not a
  // folder; kReadFailed).
  Status ImportVdir(const std::string& dir, VCardReport& report);

  // Both directions with `dir`, by the rule at the top of this file. An error as for ImportVdir,
  // or when a file cannot be written (kWriteFailed); what was done before it stays done.
  Status SyncVdir(const std::string& dir, VCardReport& report);

  // The vCard that card r gives now.
  VCard CurrentVCard(RecordNumber r);

 private:
  class VdirSync;  // the steps of SyncVdir
  // The card holding exactly the members of `card`, or 0.
  RecordNumber SameCard(const CardRecord& card);
  // Makes `where` the vdir the store's sync states refer to.
  void UseVdir(const std::string& where);
  // The card a vCard gives, `contact` its contact (its originals filled in): the card's code
  // and tag mark from the vCard's own properties.
  CardOfContactResult CardOf(const VCard& vcard, Contact& contact);
  // Stores one vCard as a card with its contact; returns its record number (0 when skipped).
  RecordNumber Store(const VCard& vcard, std::string_view where, VCardReport& report, std::string uid = {});

  ContactKeeper& keeper_;
  CardFile& cards_;
  ContactStore& store_;
  RecordLimits limits_;
  VCardVersion version_ = VCardVersion::k30;
  CardTextConverter text_{TextSource::kImported};  // vCards are imported text (formats/member_text.h)
  std::unordered_map<std::string, RecordNumber> by_members_;  // for SameCard, made on first use
};

// 64-bit FNV-1a of the bytes; never 0 (0 means "none" in a vdir state).
std::uint64_t ContentHash(std::string_view bytes);

// The vCard text (3.0) a vdir holds for a contact whose card is `card`.
std::string VdirText(const Contact& contact, const CardRecord& card);

// A safe file name for a UID in a vdir: the UID where it has only letters, digits and
// "-_.@", else a hash of it; with ".vcf".
std::string VdirFileName(std::string_view uid);

}  // namespace qb
