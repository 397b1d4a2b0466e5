/*
 * Opens the card file and contact store as a pair, searches both, and turns an ID typed by the
 * user into one record number. A search text is folded once, and its digits are kept too when it
 * reads as a phone number; each card is then tested against both forms. An ID is tried as a record
 * number, then as a UID, then as a search that must find exactly one card. A command opens the
 * folder before searching, and one that makes changes ends with Finish.
 */
#include "cli/contact_folder.h"

#include <algorithm>
#include <cctype>

#include "cards/card_list.h"
#include "contacts/text_fold.h"
#include "formats/printed_forms.h"
#include "platform/pc_charset.h"

namespace qb::cli {

namespace {

// A text that reads as a phone number: digits (three at least) and the punctuation numbers
// are written with.
bool ReadsAsPhone(std::string_view text) {
  // "555-0100" passes with seven digits, "12" has too few, and a single letter rules the text out.
  std::size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') ++digits;
    else if (std::string_view(" +-()./").find(c) == std::string_view::npos) return false;
  }
  return digits >= 3;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ContactFolder::ContactFolder(const CommandContext& ctx) : folder_(ctx) {}

ContactFolder::~ContactFolder() = default;

Status ContactFolder::Open(CardFolder::Access access) { return folder_.Open(access); }

Status ContactFolder::Finish() {
  // Committing comes first so that a store error it causes is picked up by TakeError. The files
  // are closed even when a write failed, and the error is returned afterwards.
  folder_.cards().CommitPending();
  Status written = store().TakeError();
  folder_.Finish();
  return written;
}

ContactSearch::ContactSearch(std::string_view text) : folded_(FoldText(text)) {
  if (ReadsAsPhone(text)) digits_ = DigitsOf(text);
}

bool ContactSearch::CardHolds(const CardRecord& card) const {
  // One text of every member, folded at once: the lines keep a text from matching across two.
  std::string all;
  for (std::string_view member : {card.FirstName.view(), card.LastName.view(), card.Company.view(),
                                  card.Address1.view(), card.Address2.view(), card.City.view(), card.State.view(),
                                  card.ZipCode.view(), card.Phone.view(), card.Note1.view(), card.Note2.view(),
                                  card.Note3.view(), card.Code.view()}) {
    all += PcToUtf8(member);
    all += '\n';
  }
  all += PrintedZipCode(card.ZipCode.view()) + "\n" + PrintedPhone(card.Phone.view());
  if (FoldText(all).find(folded_) != std::string::npos) return true;
  // Comparing digits alone lets "555-0100" match a phone stored as "5550100".
  return !digits_.empty() && DigitsOf(card.Phone.view()).find(digits_) != std::string::npos;
}

bool ContactSearch::FieldHolds(const CardRecord& card, const CardField& field) const {
  std::string text = PcToUtf8(FieldText(card, field));
  if (field.index == CardIndex::ZipCode) text += "\n" + PrintedZipCode(card.ZipCode.view());
  if (field.index == CardIndex::Phone) {
    text += "\n" + PrintedPhone(card.Phone.view());
    if (!digits_.empty() && DigitsOf(card.Phone.view()).find(digits_) != std::string::npos) return true;
  }
  return FoldText(text).find(folded_) != std::string::npos;
}

Result<std::vector<RecordNumber>> FindRecords(ContactFolder& folder, const ContactSearch& search,
                                              std::optional<CardField> field) {
  const Result<std::vector<RecordNumber>> listed = folder.folder().CardsInOrder(CardIndex::LName, false);
  if (!listed.ok()) return listed.status();
  // The store's finds, ascending, looked up as the cards go by.
  std::vector<RecordNumber> stored;
  // With a field given, the list stays empty, so the card alone decides.
  if (!field) stored = folder.store().Search(search.folded(), search.digits());
  std::vector<RecordNumber> found;
  CardRecord card;
  for (RecordNumber r : *listed) {
    // The binary search relies on the store's ascending order; a hit saves reading the card.
    if (!field && std::binary_search(stored.begin(), stored.end(), r)) {
      found.push_back(r);
      continue;
    }
    folder.cards().PeekCard(r, card);
    if (field ? search.FieldHolds(card, *field) : search.CardHolds(card)) found.push_back(r);
  }
  return found;
}

Result<RecordNumber> ResolveId(ContactFolder& folder, std::string_view id) {
  if (id.empty()) return Status::Usage("an empty ID names no card");
  // Nine digits at most fit a 32-bit long, so stol cannot throw; longer numbers go on to the UID
  // and text searches.
  if (AllDigits(id) && id.size() <= 9) {
    const RecordNumber r = static_cast<RecordNumber>(std::stol(std::string(id)));
    CardList all = folder.cards().NewList();
    folder.cards().ListRecords(all);
    // A number that is no card's record falls through, so "555" can still be found as text.
    if (r > 0 && all.Find(r) == r) return r;
  }
  if (std::optional<StoredContact> c = folder.store().ForUid(id); c && c->record > 0) return c->record;
  const Result<std::vector<RecordNumber>> found = FindRecords(folder, ContactSearch(id));
  if (!found.ok()) return found.status();
  if (found->empty()) return Status::Problems("no card is " + std::string(id) + " (no record number, UID or card holding it)");
  // Several matches are refused rather than the first one taken, since edit and delete act on the
  // result.
  if (found->size() > 1)
    return Status::Usage(std::string(id) + " is found on " + std::to_string(found->size()) +
                         " cards: name one by its record number or UID (find --format json shows them)");
  return found->front();
}

}  // namespace qb::cli
