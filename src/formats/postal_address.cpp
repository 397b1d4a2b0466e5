/*
 * Lays out a contact's address as text, either on one line or as the lines of a postal label, and
 * decides whether it has to be printed from the contact because the card cannot hold it. Country
 * names are reduced to a key and looked up as two-letter codes; the code selects the order of
 * town, region and postcode and tells a foreign address from a domestic one. A blank country
 * counts as the US throughout, while an unrecognised one gives an empty code. PrintedAddress
 * relies on CardCannotHold and returns an address only when the card falls short.
 */
#include "formats/postal_address.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "formats/contact_card.h"

namespace qb {

namespace {

// Returns a copy, so the result outlives the text passed in. Line breaks are not trimmed; the
// callers split a street at them first.
std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Lower case of ASCII letters, dots and blanks dropped: "U.S.A." -> "usa", "United Kingdom" ->
// "unitedkingdom".
std::string Key(std::string_view s) {
  std::string out;
  // Dashes are dropped as well. The names in CountryCode's table must be written in this reduced
  // form, or they can not match.
  for (char c : s)
    if (c != '.' && c != ' ' && c != '-') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Upper case of ASCII letters; other bytes (UTF-8) as they are.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// kLocalityFirst puts town, region and postcode on one line; kBritish gives each a line of its
// own, the postcode last; kPostcodeFirst puts postcode and town together and the region below.
enum class Layout { kLocalityFirst, kBritish, kPostcodeFirst };

// Expects the upper-case code CountryCode returns. A code in neither list, the empty one included,
// gets the locality-first layout.
Layout LayoutOf(std::string_view code) {
  static constexpr std::string_view kBritish[] = {"GB", "IE"};
  static constexpr std::string_view kPostcodeFirst[] = {
      "DE", "FR", "ES", "IT", "NL", "BE", "AT", "CH", "LI", "LU", "DK", "SE", "NO", "FI", "IS", "PL", "PT", "GR",
      "CZ", "SK", "HU", "SI", "HR", "RO", "BG", "EE", "LV", "LT", "RU", "UA", "TR", "IL", "MX", "BR", "AR",
      "CL", "CO", "JP", "CN", "KR", "TW", "ZA", "IN", "NZ"};
  if (std::find(std::begin(kBritish), std::end(kBritish), code) != std::end(kBritish)) return Layout::kBritish;
  if (std::find(std::begin(kPostcodeFirst), std::end(kPostcodeFirst), code) != std::end(kPostcodeFirst))
    return Layout::kPostcodeFirst;
  return Layout::kLocalityFirst;
}

void Join(std::string& out, const std::string& part) {
  // Skipping empty parts avoids a stray blank when the town or region is missing.
  if (part.empty()) return;
  if (!out.empty()) out += ' ';
  out += part;
}

bool IsUsZip(std::string_view postcode) {
  // Only the number of digits counts, not where dashes and blanks stand. An empty postcode gives
  // false, so CardCannotHold tests for that first.
  std::string digits;
  for (char c : postcode) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c != '-' && c != ' ') return false;
  }
  return digits.size() == 5 || digits.size() == 9;
}

}  // namespace

std::string CountryCode(std::string_view country) {
  // "U.S.A." is reduced to "usa" and found as US.
  const std::string k = Key(Trim(country));
  if (k.empty()) return "US";
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"us", "US"}, {"usa", "US"}, {"unitedstates", "US"}, {"unitedstatesofamerica", "US"}, {"america", "US"},
      {"gb", "GB"}, {"uk", "GB"}, {"unitedkingdom", "GB"}, {"greatbritain", "GB"}, {"england", "GB"},
      {"scotland", "GB"}, {"wales", "GB"}, {"northernireland", "GB"}, {"ie", "IE"}, {"ireland", "IE"},
      {"ca", "CA"}, {"canada", "CA"}, {"au", "AU"}, {"australia", "AU"}, {"nz", "NZ"}, {"newzealand", "NZ"},
      {"de", "DE"}, {"germany", "DE"}, {"deutschland", "DE"}, {"fr", "FR"}, {"france", "FR"},
      {"es", "ES"}, {"spain", "ES"}, {"españa", "ES"}, {"espana", "ES"}, {"it", "IT"}, {"italy", "IT"},
      {"italia", "IT"}, {"nl", "NL"}, {"netherlands", "NL"}, {"thenetherlands", "NL"}, {"nederland", "NL"},
      {"holland", "NL"}, {"be", "BE"}, {"belgium", "BE"}, {"at", "AT"}, {"austria", "AT"}, {"österreich", "AT"},
      {"ch", "CH"}, {"switzerland", "CH"}, {"schweiz", "CH"}, {"suisse", "CH"}, {"dk", "DK"}, {"denmark", "DK"},
      {"se", "SE"}, {"sweden", "SE"}, {"sverige", "SE"}, {"no", "NO"}, {"norway", "NO"}, {"norge", "NO"},
      {"fi", "FI"}, {"finland", "FI"}, {"pl", "PL"}, {"poland", "PL"}, {"polska", "PL"}, {"pt", "PT"},
      {"portugal", "PT"}, {"gr", "GR"}, {"greece", "GR"}, {"ελλάδα", "GR"}, {"ru", "RU"}, {"russia", "RU"},
      {"россия", "RU"}, {"jp", "JP"}, {"japan", "JP"}, {"cn", "CN"}, {"china", "CN"}, {"mx", "MX"},
      {"mexico", "MX"}, {"méxico", "MX"}, {"br", "BR"}, {"brazil", "BR"}, {"brasil", "BR"}, {"in", "IN"},
      {"india", "IN"}, {"za", "ZA"}, {"southafrica", "ZA"}, {"cz", "CZ"}, {"czechia", "CZ"},
      {"czechrepublic", "CZ"}, {"hu", "HU"}, {"hungary", "HU"}, {"tr", "TR"}, {"turkey", "TR"}, {"il", "IL"},
      {"israel", "IL"}, {"kr", "KR"}, {"southkorea", "KR"}, {"korea", "KR"}, {"ar", "AR"}, {"argentina", "AR"}};
  for (const auto& [name, code] : kNames)
    if (k == name) return std::string(code);
  // Another two-letter text is taken to be a code already and only raised to capitals. The table
  // has to come first, because it turns "uk" into GB where this would return UK.
  if (k.size() == 2 && std::isalpha(static_cast<unsigned char>(k[0])) && std::isalpha(static_cast<unsigned char>(k[1])))
    return Upper(k);
  // An unknown name gives an empty string, which differs from the US that a blank country gives.
  return {};
}

std::string AddressOnOneLine(const ContactAddress& a) {
  std::string out;
  auto add = [&](std::string_view part, std::string_view separator) {
    const std::string t = Trim(part);
    if (t.empty()) return;
    if (!out.empty()) out += separator;
    out += t;
  };
  std::size_t start = 0;
  // The test is <= so that an empty street still runs once and ends; add drops the empty piece.
  // After the last line, start is one past the size and the loop stops.
  while (start <= a.street.size()) {
    std::size_t end = a.street.find('\n', start);
    if (end == std::string::npos) end = a.street.size();
    add(std::string_view(a.street).substr(start, end - start), ", ");
    start = end + 1;
  }
  add(a.extended, ", ");
  add(a.po_box, ", ");
  // Town, region and postcode are joined by blanks into one part, so that commas separate only the
  // larger parts: "12 Main St, Springfield IL 62701".
  std::string place;
  for (const std::string* part : {&a.locality, &a.region, &a.postcode})
    if (std::string t = Trim(*part); !t.empty()) place += (place.empty() ? "" : " ") + t;
  add(place, ", ");
  add(a.country, ", ");
  // The label is a fallback for an address with no structured parts, and is not mixed with them.
  if (out.empty()) out = Trim(a.label);
  // Runs last because the label, or a part other than the street, may still contain line breaks or
  // tabs.
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return out;
}

std::vector<std::string> PostalLines(const ContactAddress& a, std::string_view home_country) {
  std::vector<std::string> lines;
  std::string street = a.street;
  std::size_t start = 0;
  while (start <= street.size()) {
    std::size_t end = street.find('\n', start);
    if (end == std::string::npos) end = street.size();
    if (std::string line = Trim(std::string_view(street).substr(start, end - start)); !line.empty())
      lines.push_back(line);
    start = end + 1;
  }
  for (const std::string* part : {&a.extended, &a.po_box})
    if (std::string t = Trim(*part); !t.empty()) lines.push_back(t);
  const std::string code = CountryCode(a.country);
  const std::string locality = Trim(a.locality), region = Trim(a.region), postcode = Trim(a.postcode);
  std::string place;
  switch (LayoutOf(code)) {
    case Layout::kBritish:
      if (!locality.empty()) lines.push_back(Upper(locality));
      if (!region.empty()) lines.push_back(region);
      if (!postcode.empty()) lines.push_back(Upper(postcode));
      break;
    case Layout::kPostcodeFirst:
      Join(place, postcode);
      Join(place, locality);
      if (!place.empty()) lines.push_back(place);
      if (!region.empty()) lines.push_back(region);
      break;
    case Layout::kLocalityFirst:
      Join(place, locality);
      Join(place, region);
      // Two blanks separate the postcode from what precedes it, as in "Springfield IL  62701"; a
      // postcode alone gets none.
      if (!postcode.empty()) place += (place.empty() ? "" : "  ") + postcode;
      if (!place.empty()) lines.push_back(place);
      break;
  }
  const std::string home = CountryCode(home_country);
  // Codes are compared rather than names, so "Deutschland" with the home country "Germany" adds no
  // country line. An unrecognised country has an empty code and so is printed, unless the home
  // country is unrecognised too.
  if (!Trim(a.country).empty() && code != home) lines.push_back(Upper(Trim(a.country)));
  if (lines.empty() && !a.label.empty()) lines.push_back(a.label);
  return lines;
}

bool CardCannotHold(const Contact& contact, const ContactAddress& a) {
  // An unrecognised country also ends here, since its empty code is not US.
  if (CountryCode(a.country) != "US") return true;
  // A missing postcode is no obstacle; one that is present must have five or nine digits.
  if (!Trim(a.postcode).empty() && !IsUsZip(a.postcode)) return true;
  // One entry in originals under any of these five names is enough, even for a US address with a
  // proper zip code.
  for (std::string_view member : {"Address1", "Address2", "City", "State", "ZipCode"})
    if (contact.originals.count(std::string(member)) != 0) return true;
  return false;
}

std::optional<ContactAddress> PrintedAddress(const Contact& contact) {
  const int i = CardAddressIndex(contact);
  // The index must be tested before the cast below, which would turn a negative value into a huge
  // position.
  if (i < 0) return std::nullopt;
  const ContactAddress& a = contact.addresses[static_cast<std::size_t>(i)];
  // An empty result therefore has two meanings, no address for the card or one the card can hold;
  // callers can not tell them apart from the result.
  if (!CardCannotHold(contact, a)) return std::nullopt;
  // The address is copied into the result, so it stays valid apart from the contact.
  return a;
}

}  // namespace qb
