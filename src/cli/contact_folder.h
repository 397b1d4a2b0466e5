// ContactFolder: the card file of the current folder and its contact store, opened together
// for one command (cli/card_folder.h says how), with the search over both that find and the
// contact commands make, and the IDs they take.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "contacts/contact_store.h"
#include "platform/status.h"

namespace qb::cli {

class ContactFolder {
 public:
  explicit ContactFolder(const CommandContext& ctx);
  ~ContactFolder();
  ContactFolder(const ContactFolder&) = delete;
  ContactFolder& operator=(const ContactFolder&) = delete;

  // The card file and its store opened for `access`.
  Status Open(CardFolder::Access access);
  // What is pending committed and the files closed (CardFolder::Finish); the first failed
  // write of the store, if any.
  Status Finish();

  CardFolder& folder() { return folder_; }
  CardFile& cards() { return folder_.cards(); }
  ContactStore& store() { return folder_.contacts(); }
  ContactKeeper& keeper() { return folder_.keeper(); }

 private:
  CardFolder folder_;
};

// The records in last-name order whose card or contact holds `text`, folded
// (contacts/text_fold.h): every member of the card (the zip code and phone also as printed)
// and the store's texts; a text of digits and phone punctuation also by the digits of every
// phone. With `member`, only that member of the card.
class ContactSearch {
 public:
  explicit ContactSearch(std::string_view text);
  // Whether `card` (its members) holds the text; with `member`, that member only.
  bool CardHolds(const CardRecord& card) const;
  bool FieldHolds(const CardRecord& card, const CardField& field) const;
  const std::string& folded() const { return folded_; }
  const std::string& digits() const { return digits_; }

 private:
  std::string folded_;
  std::string digits_;  // empty unless the text reads as a phone number
};

// The records, in last-name order, that `search` finds in the card file and the store (with
// `field`: in that card member only).
Result<std::vector<RecordNumber>> FindRecords(ContactFolder& folder, const ContactSearch& search,
                                              std::optional<CardField> field = std::nullopt);

// The record that ID names: a record number of a card, a UID of the store, or a text that finds
// exactly one card (as find does). An error saying why not (kProblems: none found; kUsage: more
// than one).
Result<RecordNumber> ResolveId(ContactFolder& folder, std::string_view id);

}  // namespace qb::cli
