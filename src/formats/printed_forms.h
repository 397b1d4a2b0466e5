// The zip code and phone as printed output shows them: the stored characters with the dash and
// the brackets put in, within the member's capacity.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// "123456789" becomes "12345-6789"; five digits, or a dash already in place, stay as they are.
// The result keeps at most `capacity` characters (the zip code member holds 10).
std::string PrintedZipCode(std::string_view stored, std::size_t capacity = 10);
// "5551234567" becomes "(555)123-4567"; an absent phone (empty, or nothing above a blank) stays
// as it is. The result keeps at most `capacity` characters (the phone member holds 14).
std::string PrintedPhone(std::string_view stored, std::size_t capacity = 14);

}  // namespace qb
