/*
 * Tests a card by looking for upper-cased text inside its upper-cased members. The constructor
 * converts the text once into one or two needles, so one object can be applied to card after card;
 * In searches one member and the call operator picks which members to search.
 */
#include "cli/card_match.h"

#include "formats/member_text.h"
#include "formats/printed_forms.h"

namespace qb::cli {

CardMatch::CardMatch(std::optional<CardField> field, std::string_view utf8_text) : field_(field) {
  CardTextConverter converter;
  needle_ = UpperAscii(converter.ToPc(utf8_text));
  CardTextConverter imported(TextSource::kImported);
  imported_needle_ = UpperAscii(imported.ToPc(utf8_text));
  // Empty means there is no second form to look for; In has to check for that, since an empty
  // needle is found in every member.
  if (imported_needle_ == needle_) imported_needle_.clear();
}

bool CardMatch::In(std::string_view member) const {
  const std::string upper = UpperAscii(member);
  return upper.find(needle_) != std::string::npos ||
         (!imported_needle_.empty() && upper.find(imported_needle_) != std::string::npos);
}

bool CardMatch::operator()(const CardRecord& card) const {
  auto zip = [&] { return In(card.ZipCode.view()) || In(PrintedZipCode(card.ZipCode.view())); };
  auto phone = [&] { return In(card.Phone.view()) || In(PrintedPhone(card.Phone.view())); };
  if (field_) {
    if (field_->index == CardIndex::ZipCode) return zip();
    if (field_->index == CardIndex::Phone) return phone();
    return In(FieldText(card, *field_));
  }
  for (std::string_view member : {card.FirstName.view(), card.LastName.view(), card.Company.view(),
                                  card.Address1.view(), card.Address2.view(), card.City.view(), card.State.view(),
                                  card.Note1.view(), card.Note2.view(), card.Note3.view(), card.Code.view()})
    if (In(member)) return true;
  return zip() || phone();
}

Result<std::optional<CardField>> FieldOption(std::string_view name, bool any_allowed) {
  // An ok result that holds no field stands for any member. Where "any" is not allowed it goes on
  // to FieldNamed and is refused like other unknown names.
  if (any_allowed && name == "any") return std::optional<CardField>();
  Result<CardField> field = FieldNamed(name, "--field");
  if (!field.ok()) return field.status();
  return std::optional<CardField>(*field);
}

}  // namespace qb::cli
