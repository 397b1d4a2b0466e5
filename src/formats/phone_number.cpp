#include "formats/phone_number.h"

#include <phonenumbers/phonenumberutil.h>

namespace qb {

PhoneReading ReadPhone(std::string_view text) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  PhoneReading out;
  std::string given(text);
  const std::size_t lead = given.find_first_not_of(" \t");
  if (lead == std::string::npos) return out;
  if (given.compare(lead, 2, "00") == 0) given.replace(lead, 2, "+");
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber number;
  if (util.Parse(given, "US", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return out;
  std::string national;
  util.GetNationalSignificantNumber(number, &national);
  if (number.country_code() == 1) {
    // A North American number's area code and exchange begin with 2-9; "030 1234567" is none.
    auto leads = [](char c) { return c >= '2' && c <= '9'; };
    if (national.size() == 10 && leads(national[0]) && leads(national[3])) {
      util.Format(number, PhoneNumberUtil::E164, &out.international);
      out.north_american = national;
    } else if (national.size() == 7 && leads(national[0])) {
      out.north_american = national;
    } else {
      return out;
    }
  } else if (util.IsPossibleNumber(number)) {
    util.Format(number, PhoneNumberUtil::E164, &out.international);
  } else {
    return out;
  }
  out.extension = number.extension();
  return out;
}

}  // namespace qb
