// A contact's postal address as a label or an envelope prints it, in the layout of its country,
// for the cards whose own address lines cannot hold it: an address abroad (its postcode, its
// country), or one whose texts the card shortened or spelled otherwise.
//
//   country                                   place line(s)
//   US, CA, AU and any other not listed        locality region postcode
//   GB, IE                                     LOCALITY, then the postcode on a line of its own
//   most of Europe, Latin America, Asia        postcode locality
//
// The country goes on a last line of its own, in capitals, unless it is the home country.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact.h"

namespace qb {

// The two-letter ISO code of a country written as a code or a name in English or its own
// language ("United Kingdom", "UK", "Deutschland", "U.S.A."); empty when not known; "US" for an
// empty text (the card's own country).
std::string CountryCode(std::string_view country);

// The address on one line, for lists: "street, extended, PO box, locality region postcode,
// country" (the street's lines joined by ", "), or its label when it has no parts.
std::string AddressOnOneLine(const ContactAddress& address);

// The lines of the address, street lines first, place and country last (UTF-8).
std::vector<std::string> PostalLines(const ContactAddress& address, std::string_view home_country);

// Whether the card cannot print this address as it is: another country, a postcode that is not
// a US zip, or a member of the card's address spelled otherwise than the contact has it.
bool CardCannotHold(const Contact& contact, const ContactAddress& address);

// The address a label of the contact prints instead of the card's (the one the card shows),
// or none when the card's own lines serve.
std::optional<ContactAddress> PrintedAddress(const Contact& contact);

}  // namespace qb
