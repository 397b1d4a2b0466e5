#include "print/card_text.h"

namespace qb {

namespace {

// Inserts ch before the character at position pos (from 1); beyond the end it is appended.
// Characters pushed past the capacity are lost.
template <std::size_t N>
void InsertAt(CountedString<N>& s, char ch, std::size_t pos) {
  std::string text = s.str();
  if (pos > text.size() + 1) pos = text.size() + 1;
  text.insert(pos - 1, 1, ch);
  s.assign(text);  // keeps at most N characters
}

}  // namespace

void FormatZipCode(CardRecord& card) {
  if (card.ZipCode.size() > 5 && card.ZipCode.view()[5] != '-') InsertAt(card.ZipCode, '-', 6);
}

void FormatPhone(CardRecord& card) {
  if (!Present(card.Phone)) return;
  InsertAt(card.Phone, '(', 1);
  InsertAt(card.Phone, ')', 5);
  InsertAt(card.Phone, '-', 9);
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
  return RightAligned(text, column + text.size() / 2);
}

}  // namespace qb
