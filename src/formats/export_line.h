// The export line of one card: its 13 members in double quotes, joined by commas, in the order
// last name, first name, company, address 1, address 2, city, state, zip code, phone, note 1,
// note 2, note 3, code. Members are written as stored (no trimming, a double quote inside a
// member is written as it is); the caller adds the line end (CR LF). The zip code and phone
// get their punctuation first (FormatForExport), which the import removes again.
#pragma once

#include <string>

#include "cards/card_record.h"

namespace qb {

// Inserts text before position `at` (1-based) of a counted string; what passes the capacity
// is cut. A position past the end appends.
template <std::size_t N>
void InsertInto(CountedString<N>& s, std::string_view text, std::size_t at) {
  std::string v = s.str();
  v.insert(std::min(at - 1, v.size()), text);
  s.assign(v);
}

// Zip code: "-" before its 6th character when it is longer than 5 and the 6th is not "-".
void FormatZipForExport(CountedString<10>& zip);
// Phone: when not empty and greater than " ", "(" at 1, ")" at 5 and "-" at 9.
void FormatPhoneForExport(CountedString<14>& phone);
// Both of the above on a card.
void FormatForExport(CardRecord& card);

// The line for a card as it stands (already formatted), without its line end.
std::string ExportLine(const CardRecord& card);

}  // namespace qb
