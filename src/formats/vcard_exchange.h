// VCardExchange: the card file's cards in and out as vCards, to a file, from a file, to and
// from a vdir (a folder of one UID.vcf per card, as vdirsyncer and khard keep them), and a
// sync of both directions with a vdir. Every card written out carries what the side store
// kept for it, and every card read in leaves there what the card cannot hold.
//
// Sync rule, for each UID: a side that changed since the last sync wins over one that did
// not; a card deleted on one side and unchanged on the other is deleted on both; a card
// deleted on one side and changed on the other is kept with the change. When a card changed
// on both sides (and the two versions differ), neither is lost: the card file's version keeps
// the UID and is written to the vdir, and the vdir's version is added to the card file as a
// card of its own with a new UID (and written to the vdir under that UID), so both show up on
// both sides for the user to merge.
//
// The caller opens the card file, loads the side store, attaches a SideStoreKeeper to the
// CardFile (so that cards added and deleted here keep the store in step) and saves the store
// afterwards.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cards/card_file.h"
#include "formats/member_text.h"
#include "formats/vcard.h"
#include "formats/vcard_side_store.h"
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
  VCardExchange(CardFile& cards, VCardSideStore& side) : cards_(cards), side_(side) {}

  // The REV written into changed cards (default: the time now).
  void set_now(std::string now) { now_ = std::move(now); }
  // What an import reads of one vCard and one vdir file at most (formats/vcard.h): past it, a
  // line, a card or a file is skipped and said. A sync reads everything.
  void set_limits(RecordLimits limits) { limits_ = limits; }

  // The vCard of card r (which holds `card`) as one text, recorded in the side store as
  // exported.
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

  // The vCard that card r gives now (without changing the side store).
  VCard CurrentVCard(RecordNumber r);

 private:
  class VdirSync;  // the steps of SyncVdir
  struct Written {
    std::string text;
    VCard vcard;
  };
  // The vCard of record r as it would be written now, with the entry it comes from.
  Written Render(RecordNumber r, const CardRecord& card, SideEntry& entry);
  // Records in the side store that `text` (of `vcard`) was exported for card r.
  void Exported(SideEntry& entry, const CardRecord& card, const std::string& text);
  // The card holding exactly the members of `card`, or 0.
  RecordNumber SameCard(const CardRecord& card);
  // Makes `where` the vdir the side store's sync states refer to.
  void UseVdir(const std::string& where);
  // Stores one vCard as a card; returns its record number (0 when skipped).
  RecordNumber Store(const VCard& vcard, std::string_view where, VCardReport& report, std::string uid = {});

  CardFile& cards_;
  VCardSideStore& side_;
  std::string now_;
  RecordLimits limits_;
  CardTextConverter text_{TextSource::kImported};
  std::unordered_map<std::string, RecordNumber> by_members_;  // for SameCard, made on first use
};

// A safe file name for a UID in a vdir: the UID where it has only letters, digits and
// "-_.@", else a hash of it; with ".vcf".
std::string VdirFileName(std::string_view uid);

}  // namespace qb
