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
  // From the card's contact: the postal address that labels and envelopes print instead of the
  // card's own lines when the card cannot hold it (formats/postal_address.h), street first;
  // and the e-mails and phones that the detailed report lists ("E-mail (work): ann@example.com").
  std::vector<std::string> postal;
  std::vector<std::string> details;
};

// A member counts as present when it is not empty and compares above a single space.
inline bool IsPresent(std::string_view s) { return s > std::string_view(" "); }

// first + " " + last; the company when present; address 1; address 2 when present;
// city + " " + state + "  " + zip: the lines of a text label without their filler lines, and
// with lines of nothing but blanks left out. With a postal address, its lines take the place
// of the card's address lines.
std::vector<std::string> AddressLinesOf(const PrintedCard& card);

}  // namespace qb
