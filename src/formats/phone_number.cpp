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
  const PhoneNumberUtil::ValidationResult possible = util.IsPossibleNumberWithReason(number);
  std::string national;
  util.GetNationalSignificantNumber(number, &national);
  if (possible == PhoneNumberUtil::IS_POSSIBLE) {
    util.Format(number, PhoneNumberUtil::E164, &out.international);
    if (number.country_code() == 1 && national.size() == 10) out.north_american = national;
  } else if (possible == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY && number.country_code() == 1 &&
             national.size() == 7) {
    out.north_american = national;
  } else {
    return out;
  }
  out.extension = number.extension();
  return out;
}

}  // namespace qb
