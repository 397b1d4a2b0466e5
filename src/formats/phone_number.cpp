#include "formats/phone_number.h"

#include <phonenumbers/phonenumberutil.h>

namespace qb {
namespace {

// A North American number's area code and exchange begin with 2-9; "030 1234567" is none.
bool Leads(char c) { return c >= '2' && c <= '9'; }

// The reading of a number written with digits and the usual punctuation only, the common case,
// without the parser (which takes some microseconds a number); false for other texts.
bool ReadPlain(std::string_view text, PhoneReading& out) {
  std::string digits;
  bool plus = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '+' && digits.empty() && !plus) plus = true;
    else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')' && c != '/' && c != '\t') return false;
  }
  if (plus && (digits.size() != 11 || digits[0] != '1')) return false;  // another country: the parser
  if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
  else if (digits.size() != 10 && !(digits.size() == 7 && !plus)) return false;
  if (digits.size() == 10 && Leads(digits[0]) && Leads(digits[3])) {
    out.international = "+1" + digits;
    out.north_american = digits;
  } else if (digits.size() == 7 && Leads(digits[0])) {
    out.north_american = digits;
  }
  return true;
}

}  // namespace

PhoneReading ReadPhone(std::string_view text) {
  using i18n::phonenumbers::PhoneNumber;
  using i18n::phonenumbers::PhoneNumberUtil;
  PhoneReading out;
  std::string given(text);
  const std::size_t lead = given.find_first_not_of(" \t");
  if (lead == std::string::npos) return out;
  if (given.compare(lead, 2, "00") == 0) given.replace(lead, 2, "+");
  else if (ReadPlain(given, out)) return out;
  const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
  PhoneNumber number;
  if (util.Parse(given, "US", &number) != PhoneNumberUtil::NO_PARSING_ERROR) return out;
  std::string national;
  util.GetNationalSignificantNumber(number, &national);
  if (number.country_code() == 1) {
    if (national.size() == 10 && Leads(national[0]) && Leads(national[3])) {
      util.Format(number, PhoneNumberUtil::E164, &out.international);
      out.north_american = national;
    } else if (national.size() == 7 && Leads(national[0])) {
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
