// PrintedCard: the members of a card as printed output shows them, in UTF-8, the zip code and
// phone already in their printed forms; and the lines that labels and envelopes are made of.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

struct PrintedCard {
  std::string first, last, company, address1, address2, city, state, zip, phone;
  std::array<std::string, 3> notes;
};

// A member counts as present when it is not empty and compares above a single space.
inline bool IsPresent(std::string_view s) { return s > std::string_view(" "); }

// first + " " + last; the company when present; address 1; address 2 when present;
// city + " " + state + "  " + zip: the lines of a text label without their filler lines, and
// with lines of nothing but blanks left out.
std::vector<std::string> AddressLinesOf(const PrintedCard& card);

}  // namespace qb
