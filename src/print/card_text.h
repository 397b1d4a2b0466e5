// The card texts that printed output is made of: the zip code and phone put into their printed
// forms, which members count as present, and the five-line address block of labels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"

namespace qb {

// A member counts as present when it is not empty and compares above a single space.
template <std::size_t N>
bool Present(const CountedString<N>& s) {
  return s.view() > std::string_view(" ");
}

// "123456789" becomes "12345-6789"; five digits, or a dash already in place, stay as they are.
void FormatZipCode(CardRecord& card);
// "5551234567" becomes "(555)123-4567"; an absent phone stays as it is.
void FormatPhone(CardRecord& card);

// first + " " + last; the company when asked for and present; address 1; address 2 when
// present; city + " " + state + "  " + zip. Each line gets `indent` in front.
std::vector<std::string> AddressLines(const CardRecord& card, bool include_company,
                                      std::string_view indent = {});
// The address lines followed by empty lines to five: one in place of the company line (not asked
// for, or absent) and one in place of an absent address 2.
std::vector<std::string> AddressBlock(const CardRecord& card, bool include_company,
                                      std::string_view indent = {});

// text right-aligned in a field of `width` (a longer text is written whole).
std::string RightAligned(std::string_view text, std::size_t width);
// text centred on column `column`: right-aligned in column + length div 2.
std::string CentredOn(std::string_view text, std::size_t column);

}  // namespace qb
