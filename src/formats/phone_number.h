// A phone number read from the text it was given in, by libphonenumber: its international
// (E.164) form when the text is a whole number that can be dialled from anywhere, and whether
// it is a North American number, which is the only kind the card's "(***) ###-####" holds.
// A text without a country code is read as North American (an area code and exchange that
// begin with 2-9, as the numbering plan has them); "00" before the country code counts as "+".
#pragma once

#include <string>
#include <string_view>

namespace qb {

struct PhoneReading {
  // "+442079460958"; empty when the text is no complete number (seven digits alone, "n/a").
  std::string international;
  // The ten digits of a North American number ("2125550000"), or the seven of one given
  // without its area code ("5551234"); empty for every other number.
  std::string north_american;
  std::string extension;  // "12" of "212-555-0000 x12"
};

PhoneReading ReadPhone(std::string_view text);

}  // namespace qb
