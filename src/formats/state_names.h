// The postal abbreviations of the states of the United States (with the District of Columbia
// and the territories) and the provinces and territories of Canada, for an address that names
// its state in full where a card holds two letters.
#pragma once

#include <optional>
#include <string_view>

namespace qb {

// "New York" (any letter case, accents or none, surrounding blanks ignored) gives "NY"; nothing
// for other names.
std::optional<std::string_view> StateAbbreviation(std::string_view name);

}  // namespace qb
