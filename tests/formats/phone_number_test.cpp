// Phone texts read as numbers: the international form, and whether the card can hold them.
#include "formats/phone_number.h"

#include <gtest/gtest.h>

#include <string>

namespace qb {
namespace {

// An empty field means that the reading must leave it empty too.
struct PhoneCase {
  std::string text;
  std::string international;
  std::string north_american;
  std::string extension;
};

class ReadPhoneTest : public testing::TestWithParam<PhoneCase> {};

// The forms are checked apart because one can be there without the other: "555-1234" gives digits
// for the card but no international number.
TEST_P(ReadPhoneTest, GivesTheInternationalFormAndTheNorthAmericanDigits) {
  const PhoneCase& c = GetParam();
  const PhoneReading r = ReadPhone(c.text);
  EXPECT_EQ(r.international, c.international) << c.text;
  EXPECT_EQ(r.north_american, c.north_american) << c.text;
  EXPECT_EQ(r.extension, c.extension) << c.text;
}

// Ten digits alone do not make a North American number: "030 1234567" has an area code starting
// with 0, and "(212) 155-0000" an exchange starting with 1, so both give nothing. The last row
// runs on to 18 digits and gives nothing either, not even its first ten.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadPhoneTest,
    testing::Values(PhoneCase{"+44 20 7946 0958", "+442079460958", "", ""},
                    PhoneCase{"+7 495 123-45-67", "+74951234567", "", ""},
                    PhoneCase{"0049 30 1234567", "+49301234567", "", ""},  // "00" is "+"
                    PhoneCase{"(212) 555-0000", "+12125550000", "2125550000", ""},
                    PhoneCase{"+1 212 555 0000", "+12125550000", "2125550000", ""},
                    PhoneCase{"1-416-555-0199", "+14165550199", "4165550199", ""},  // Canada
                    PhoneCase{"212-555-0000 x12", "+12125550000", "2125550000", "12"},
                    PhoneCase{"tel:+1-212-555-0000", "+12125550000", "2125550000", ""},
                    PhoneCase{"555-1234", "", "5551234", ""},  // no area code: no whole number
                    PhoneCase{"030 1234567", "", "", ""},       // a German number without its +49
                    PhoneCase{"(212) 155-0000", "", "", ""},
                    PhoneCase{"12", "", "", ""}, PhoneCase{"n/a", "", "", ""}, PhoneCase{"", "", "", ""},
                    PhoneCase{"212 555 0000 1234 5678", "", "", ""}));

}  // namespace
}  // namespace qb
