/*
 * Builds the text pieces of printed cards: the two format functions rewrite a member of the given
 * record in place, and the rest return new strings. AddressBlock pads what AddressLines produced,
 * and CentredOn reduces to RightAligned.
 */
#include "print/card_text.h"

#include "formats/printed_forms.h"

namespace qb {

void FormatZipCode(CardRecord& card) {
  card.ZipCode.assign(PrintedZipCode(card.ZipCode.view(), card.ZipCode.capacity()));
}

void FormatPhone(CardRecord& card) {
  card.Phone.assign(PrintedPhone(card.Phone.view(), card.Phone.capacity()));
}

std::vector<std::string> AddressLines(const CardRecord& card, bool include_company,
                                      std::string_view indent) {
  const std::string in(indent);
  std::vector<std::string> lines;
  lines.push_back(in + card.FirstName.str() + " " + card.LastName.str());
  if (include_company && Present(card.Company)) lines.push_back(in + card.Company.str());
  lines.push_back(in + card.Address1.str());
  if (Present(card.Address2)) lines.push_back(in + card.Address2.str());
  lines.push_back(in + card.City.str() + " " + card.State.str() + "  " + card.ZipCode.str());
  return lines;
}

std::vector<std::string> AddressBlock(const CardRecord& card, bool include_company,
                                      std::string_view indent) {
  // The blanks go after the address, not into the gaps, so the printed lines stay together while
  // the height stays at five.
  std::vector<std::string> lines = AddressLines(card, include_company, indent);
  if (!include_company || !Present(card.Company)) lines.emplace_back();
  if (!Present(card.Address2)) lines.emplace_back();
  return lines;
}

std::string RightAligned(std::string_view text, std::size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string CentredOn(std::string_view text, std::size_t column) {
  // "ABCD" on column 20 gets width 22, so 18 spaces come first and the text fills columns 19 to
  // 22.
  return RightAligned(text, column + text.size() / 2);
}

}  // namespace qb
