/*
 * Stores contacts read in, one at a time, as additions, updates or matches left alone, and counts
 * the outcomes. Store asks Match for a contact already there, by UID first, then e-mail, then name
 * with phone or equal content; the free functions above it do those comparisons. Contacts
 * themselves are written through the keeper: directly when the card stays the same, else by
 * leaving the contact with the keeper just before the card file is changed. The touched bits link
 * one Store call to the next, so lookalikes in one import are not merged.
 */
#include "formats/contact_import.h"

#include <algorithm>
#include <utility>

#include "cards/card_indexes.h"
#include "contacts/text_fold.h"

namespace qb {

namespace {

// Cards with the same name looked at, at most, for one contact read in.
constexpr std::size_t kMostNamesCompared = 64;

// Folds ASCII letters only; other bytes, UTF-8 sequences among them, pass unchanged whatever the
// locale.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The number a phone stands for: its international form, else its digits.
std::string PhoneKey(const ContactPhone& phone) {
  if (!phone.international.empty()) return DigitsOf(phone.international);
  return DigitsOf(phone.text);
}

// The digits without the trunk prefix a national number is dialled with ("020 ..." -> "20 ...").
std::string Significant(std::string digits) {
  // Strips every leading zero, so "0044 20 ..." becomes "4420..." and equals the digits of "+44 20
  // ...". A number of zeros alone gives an empty string, which SameNumber never matches.
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// The same number, one written with its country code and the other without: the shorter is
// the end of the longer, and long enough to be a whole number (+1 212 555 0100 and
// 212-555-0100; +44 20 7946 0958 and 020 7946 0958).
bool SameNumber(const std::string& a, const std::string& b) {
  // Two phones without digits would otherwise compare equal and join unrelated contacts.
  if (a.empty() || b.empty()) return false;
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  // 2125550100 ends 12125550100 and has ten digits, so they match; a short extension such as 0100
  // matches only itself.
  return shorter == longer || (shorter.size() >= 7 && longer.ends_with(shorter));
}

bool SamePhone(const ContactPhone& a, const ContactPhone& b) {
  // The texts as written are compared too, since an international form on one side may differ from
  // the digits the other side was typed with.
  return SameNumber(Significant(PhoneKey(a)), Significant(PhoneKey(b))) ||
         SameNumber(Significant(DigitsOf(a.text)), Significant(DigitsOf(b.text)));
}

}  // namespace

std::optional<DuplicateRule> DuplicateRuleNamed(std::string_view name) {
  // Exact lower-case words only: "Update" gives nothing.
  if (name == "update") return DuplicateRule::kUpdate;
  if (name == "skip") return DuplicateRule::kSkip;
  if (name == "add") return DuplicateRule::kAdd;
  return std::nullopt;
}

std::vector<std::string_view> DuplicateRuleNames() { return {"update", "skip", "add"}; }

void ImportCounts::Count(ImportOutcome outcome) {
  switch (outcome) {
    case ImportOutcome::kAdded: ++added; break;
    case ImportOutcome::kUpdated: ++updated; break;
    case ImportOutcome::kUnchanged: ++unchanged; break;
    case ImportOutcome::kSkipped: ++skipped; break;
  }
}

std::string ImportCounts::Line() const {
  return std::to_string(added) + " added, " + std::to_string(updated) + " updated, " + std::to_string(unchanged) +
         " unchanged, " + std::to_string(skipped) + " skipped";
}

bool SameCardMembers(const CardRecord& a, const CardRecord& b) {
  return a.FirstName.view() == b.FirstName.view() && a.LastName.view() == b.LastName.view() &&
         a.Company.view() == b.Company.view() && a.Address1.view() == b.Address1.view() &&
         a.Address2.view() == b.Address2.view() && a.City.view() == b.City.view() &&
         a.State.view() == b.State.view() && a.ZipCode.view() == b.ZipCode.view() &&
         a.Phone.view() == b.Phone.view() && a.Note1.view() == b.Note1.view() && a.Note2.view() == b.Note2.view() &&
         a.Note3.view() == b.Note3.view() && a.Code.view() == b.Code.view();
}

std::string MatchName(const Contact& contact) {
  std::string name = contact.given_name;
  if (!contact.family_name.empty()) name += (name.empty() ? "" : " ") + contact.family_name;
  if (name.empty()) name = contact.formatted_name;
  if (name.empty()) name = contact.organization;
  // Blanks between the words as one, none at the ends.
  std::string folded = FoldText(name), squeezed;
  for (char c : folded) {
    if (c == ' ' || c == '\t') {
      // Drops leading blanks and turns a run of blanks or tabs into one space, so that spacing
      // never makes two names differ.
      if (!squeezed.empty() && squeezed.back() != ' ') squeezed += ' ';
    } else {
      squeezed += c;
    }
  }
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

bool SharePhone(const Contact& a, const Contact& b) {
  for (const ContactPhone& pa : a.phones)
    for (const ContactPhone& pb : b.phones)
      if (SamePhone(pa, pb)) return true;
  return false;
}

bool ShareEmail(const Contact& a, const Contact& b) {
  for (const ContactEmail& ea : a.emails)
    for (const ContactEmail& eb : b.emails)
      if (!ea.address.empty() && Lower(ea.address) == Lower(eb.address)) return true;
  return false;
}

bool SameContent(const Contact& read, const Contact& stored) {
  Contact a = read;
  // The copy takes over the two fields that may differ, which leaves the rest to Contact's own
  // comparison.
  a.uid = stored.uid;
  a.revision = stored.revision;
  return a == stored;
}

ContactImport::ContactImport(ContactKeeper& keeper, DuplicateRule rule)
    : keeper_(keeper), cards_(keeper.cards()), store_(keeper.store()), rule_(rule) {}

bool ContactImport::Touched(RecordNumber r) const {
  return r > 0 && static_cast<std::size_t>(r) < touched_.size() && touched_[static_cast<std::size_t>(r)];
}

void ContactImport::Touch(RecordNumber r) {
  if (r <= 0) return;
  const auto at = static_cast<std::size_t>(r);
  // At least doubles the size, so that rising record numbers do not each cause a resize: with 100
  // bits, record 100 gives 200.
  if (at >= touched_.size()) touched_.resize(std::max(at + 1, touched_.size() * 2), false);
  touched_[at] = true;
}

std::optional<StoredContact> ContactImport::Candidate(RecordNumber r) {
  if (r <= 0 || Touched(r)) return std::nullopt;
  return store_.ForRecord(r);
}

std::optional<StoredContact> ContactImport::Match(const Contact& contact, const CardRecord& card) {
  if (!contact.uid.empty()) {
    std::optional<StoredContact> same = store_.ForUid(contact.uid);
    // A UID may be held with no card (record 0, a deleted contact a vdir still has); that is no
    // match, and the search goes on. Touched is not asked here, so a UID repeated in one import
    // finds the same card again.
    if (same && same->record > 0) return same;
  }
  const std::string name = MatchName(contact);
  const auto names_agree = [&](const Contact& other) {
    const std::string other_name = MatchName(other);
    // A contact without a name agrees with any, so the shared address alone decides.
    return name.empty() || other_name.empty() || name == other_name;
  };
  for (const ContactEmail& email : contact.emails) {
    if (email.address.empty()) continue;
    for (RecordNumber r : store_.RecordsWithEmail(email.address)) {
      std::optional<StoredContact> c = Candidate(r);
      if (c && names_agree(c->contact)) return c;
    }
  }
  if (name.empty()) return std::nullopt;
  // The cards of the same name, by the index of the member the card is filed under.
  CardIndex index = CardIndex::LName;
  std::string_view key = card.LastName.view();
  if (key.empty()) {
    index = CardIndex::Company;
    key = card.Company.view();
  }
  if (key.empty()) {
    index = CardIndex::FName;
    key = card.FirstName.view();
  }
  if (key.empty()) return std::nullopt;
  CardList named = cards_.NewList();
  // The index only narrows the search; the whole folded name is compared below.
  cards_.FindText(index, key, kMatchInside, 1, named);
  std::size_t compared = 0;
  for (RecordNumber r : named) {
    // Touched records count towards the limit too. Past it the contact is taken as not found, and
    // so added.
    if (++compared > kMostNamesCompared) break;
    std::optional<StoredContact> c = Candidate(r);
    if (!c || MatchName(c->contact) != name) continue;
    // Differing addresses outweigh a shared phone, as with namesakes on one switchboard; when
    // either side has no e-mail, the phone still decides.
    const bool emails_differ = !contact.emails.empty() && !c->contact.emails.empty() && !ShareEmail(contact, c->contact);
    if (emails_differ) continue;
    if (SharePhone(contact, c->contact)) return c;
    if (contact.emails.empty() && contact.phones.empty() && SameContent(contact, c->contact)) return c;
  }
  return std::nullopt;
}

ContactImport::Stored ContactImport::Store(Contact contact, CardRecord card) {
  Stored result;
  std::optional<StoredContact> match;
  // Under kAdd nothing is looked up, not even the UID.
  if (rule_ != DuplicateRule::kAdd) match = Match(contact, card);
  if (match) {
    result.record = match->record;
    const CardRecord before = cards_.GetCard(match->record);
    card.TagMark = before.TagMark;
    // Filled in before the comparison: an empty code would make an otherwise identical card look
    // changed, and the update would erase the stored one.
    if (card.Code.view().empty()) card.Code = before.Code;
    const bool same = SameContent(contact, match->contact) && SameCardMembers(card, before);
    // Marked even when nothing is written, so that a second lookalike is not matched to this
    // record by e-mail or name.
    Touch(match->record);
    // Identical content counts as unchanged even under kSkip.
    if (same || rule_ == DuplicateRule::kSkip) {
      result.outcome = same ? ImportOutcome::kUnchanged : ImportOutcome::kSkipped;
      counts_.Count(result.outcome);
      return result;
    }
    // A match by e-mail or name may bring another UID. The stored one must stay, as the keeper
    // carries the vdir state over only when the UID is the same.
    contact.uid = match->contact.uid;
    if (card == before) {
      keeper_.SetContact(match->record, card, std::move(contact));
    } else {
      // The keeper uses the expected contact up at the next card added or replaced, so this must
      // come right before ReplaceCard. Without it the keeper would only apply the card's changed
      // members to the stored contact, losing what the card cannot hold.
      keeper_.Expect(std::move(contact));
      cards_.ReplaceCard(match->record, before, card);
    }
    result.outcome = ImportOutcome::kUpdated;
    counts_.Count(result.outcome);
    return result;
  }
  // A UID the store holds for another card is not taken twice (the keeper gives a new one).
  keeper_.Expect(std::move(contact));
  const RecordNumber r = cards_.AddCardWithoutKeys(card);
  // The name search relies on the indexes, but this import's own additions are no candidates
  // there, so the rebuild can wait until the end.
  added_without_keys_ = true;
  Touch(r);
  result.record = r;
  result.outcome = ImportOutcome::kAdded;
  counts_.Count(result.outcome);
  return result;
}

}  // namespace qb
