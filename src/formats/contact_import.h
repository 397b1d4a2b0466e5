// ContactImport: contacts read in by any import format stored into the card file and the
// contact store together, each one either added, or matched with a contact already there and
// then updated, left alone when identical, or skipped.
//
// A contact read in is the contact already stored
//   1. whose UID it has;
//   2. else, one with an e-mail address it has (letter case not minding), unless both are named
//      and the names differ (a family sharing one address stays a family);
//   3. else, one with the same name (folded: contacts/text_fold.h) and a phone number in common
//      (by the international form, else by the digits), unless both have e-mails and none is
//      shared;
//   4. else, one with the same name that has exactly what it has (no e-mail, no phone: a card
//      file's own cards, exported and read in again).
// A contact stored before this import is matched once at most by steps 2 to 4, and none that
// this import added or updated: two contacts of one file that look alike stay two contacts.
// What a match becomes is the DuplicateRule's choice; a contact that has what the stored one
// has (its card too) is unchanged whatever the rule, except kAdd, which adds every contact that
// is not found by its UID.
//
// Every contact goes into the card file and the store in the card file's change open at the
// time (the caller runs the import in CardFile::Batches), through the store's keeper
// (formats/contact_keeper.h), which stores it with its card: a card added is added without
// its keys, as the import has always added them; the caller rebuilds the indexes afterwards
// when added_without_keys(). A contact updated keeps its UID, its vdir state and its card's
// tag mark (and its code when the contact read in brings none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_record.h"
#include "contacts/contact.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"

namespace qb {

enum class DuplicateRule { kUpdate, kSkip, kAdd };

// "update", "skip", "add"; nothing for another word.
std::optional<DuplicateRule> DuplicateRuleNamed(std::string_view name);
std::vector<std::string_view> DuplicateRuleNames();

enum class ImportOutcome { kAdded, kUpdated, kUnchanged, kSkipped };

struct ImportCounts {
  std::int64_t added = 0;
  std::int64_t updated = 0;
  std::int64_t unchanged = 0;
  std::int64_t skipped = 0;  // matched and left as they were by --duplicates skip, or not read
  void Count(ImportOutcome outcome);
  std::int64_t stored() const { return added + updated; }
  // "3 added, 1 updated, 0 unchanged, 0 skipped"
  std::string Line() const;
};

// True when the two cards hold the same text in every member (the bytes past a member's
// length, and the tag mark, not minding).
bool SameCardMembers(const CardRecord& a, const CardRecord& b);

// The folded name of a contact, as the matching compares names: given and family name, else
// the formatted name, else the company; empty when it has none.
std::string MatchName(const Contact& contact);

// True when the two contacts have a phone number in common.
bool SharePhone(const Contact& a, const Contact& b);
// True when the two contacts have an e-mail address in common (letter case not minding).
bool ShareEmail(const Contact& a, const Contact& b);

// True when `read` has what `stored` has: every field equal but the UID and the revision.
bool SameContent(const Contact& read, const Contact& stored);

class ContactImport {
 public:
  // `keeper` keeps the store of its card file, open for changes.
  ContactImport(ContactKeeper& keeper, DuplicateRule rule);

  struct Stored {
    ImportOutcome outcome = ImportOutcome::kAdded;
    RecordNumber record = 0;  // the card added or matched
  };
  // Stores `contact` with `card`, the card it gives (formats/contact_card.h), by the rules at
  // the top. A contact without a UID is given a new one when added.
  Stored Store(Contact contact, CardRecord card);

  const ImportCounts& counts() const { return counts_; }
  bool added_without_keys() const { return added_without_keys_; }

 private:
  // The stored contact `contact` is, by the steps above (none: to be added).
  std::optional<StoredContact> Match(const Contact& contact, const CardRecord& card);
  std::optional<StoredContact> Candidate(RecordNumber r);
  bool Touched(RecordNumber r) const;
  void Touch(RecordNumber r);

  ContactKeeper& keeper_;
  CardFile& cards_;
  ContactStore& store_;
  DuplicateRule rule_;
  ImportCounts counts_;
  bool added_without_keys_ = false;
  // The records this import added or updated (one bit each, by record number): never matched
  // by e-mail or name again.
  std::vector<bool> touched_;
};

}  // namespace qb
