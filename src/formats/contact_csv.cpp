/*
 * Turns CSV records into contacts and contacts into CSV records, for this program's own layout and
 * for those of Google, Outlook and Thunderbird. For reading, FromHeader sorts the header's columns
 * into fields, a column map's entries ahead of the names Classify knows, and gathers the columns
 * that describe one e-mail, phone, address or event into a group; ContactOf then reads a record
 * through that table without changing it. For writing, ContactCsvHeader and ContactCsvLine take
 * their columns from one Layout, and a Write function sets a Row's fields by column name. Both
 * directions share the " ::: " separator and the type texts that TypeOf reads and OwnType and
 * GoogleLabel write, so a change on one side needs its match on the other. SetFree and
 * Row::LeftOut report a value for which Outlook's or Thunderbird's layout has no free column.
 */
#include "formats/contact_csv.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <unordered_map>

#include "formats/card_members.h"
#include "formats/contact_card.h"
#include "formats/csv_cards.h"
#include "formats/csv_reader.h"
#include "formats/csv_writer.h"
#include "formats/member_text.h"
#include "formats/phone_number.h"

namespace qb {
namespace {

using F = ContactColumns::Field;
using Column = ContactColumns::Column;

// Separates several values kept in one field, blanks included. Rest and Joined write it and
// ContactOf splits at it, so files already written are read back by this exact text.
constexpr std::string_view kJoin = " ::: ";

// Gives an owned copy, not a view, so callers may pass a temporary and keep the result. A text of
// blanks alone gives an empty string, which is how the reading code tests for "nothing given".
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of UTF-8 letters are where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Lower case, surrounding blanks dropped, inner runs of blanks as one.
std::string Normal(std::string_view s) {
  std::string out;
  for (char c : Trim(s)) {
    // Trim has already removed the ends, so this sees inner blanks alone: " E-mail  1 - Value"
    // becomes "e-mail 1 - value". A run of spaces shrinks to one; a tab inside the text stays as
    // it is.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::vector<std::string> SplitOn(std::string_view text, std::string_view sep) {
  std::vector<std::string> parts;
  // Gives at least one part: an empty text gives one empty part, and "a;" split at ";" gives "a"
  // and "". ContactOf relies on this, as it counts a column's values by its parts. `sep` must not
  // be empty, or `at` would stay where it is and the loop would not end.
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(sep, at);
    parts.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) break;
    at = next + sep.size();
  }
  return parts;
}

// Empty parts are kept between their separators, so SplitOn with the same separator gives back the
// same number of parts in the same places. An empty list and a list of one empty part both give an
// empty text.
std::string Joined(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Fills the members by position, so a change to the order of Column's members has to be made here
// too. By default a column may hold several values joined by kJoin, and its index is -1, which
// FieldAt reads as an empty field until FromHeader sets the place in the header.
Column Of(F field, std::string group = {}, std::string type = {}, int pref = 0) {
  return Column{field, std::move(group), std::move(type), pref, false, false, true, -1};
}

// A column of our layout's e-mails, phones and addresses: only the last of a kind joins the
// rest (and any further one a file has).
Column Ours(F field, const std::string& n, std::string_view kind, int last) {
  // The group name ties an item's columns together: "Email2" and "Email2Type" both get the group
  // "email 2", so ContactOf reads them as one e-mail and its type.
  Column c = Of(field, std::string(kind) + " " + n);
  c.ours = true;
  // With `last` 3, Email1 and Email2 are taken whole while Email3, and an Email4 should a file
  // have one, are split at kJoin. `n` comes from OwnNumbered, which lets at most two digits
  // through, so stoi cannot overflow.
  c.joined = std::stoi(n) >= last;
  return c;
}

Column CardOf(F field, std::string group = {}) {
  Column c = Of(field, std::move(group));
  c.card = true;
  // A card member holds one value, so its text is not split even if it contains the separator.
  c.joined = false;
  return c;
}

// "e-mail 12 - value" with prefix "e-mail " gives 12 and "value".
bool Numbered(std::string_view name, std::string_view prefix, std::string& n, std::string& rest) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  std::size_t d = prefix.size();
  while (d < name.size() && std::isdigit(static_cast<unsigned char>(name[d]))) ++d;
  // `name` must be in Normal's form, with single blanks around the dash. One to three digits are
  // accepted: "phone 2 - label" passes, "phone - label" and "phone 1234 - label" do not. The
  // outputs are written after this test, so they keep their old values when it fails.
  if (d == prefix.size() || d - prefix.size() > 3 || name.substr(d, 3) != " - ") return false;
  n = std::string(name.substr(prefix.size(), d - prefix.size()));
  rest = std::string(name.substr(d + 3));
  return true;
}

// This program's own further columns: "email2type" gives 2 and "type".
bool OwnNumbered(std::string_view name, std::string_view prefix, std::string& n, std::string& rest) {
  // The size test also guards name[d] below: a name that is just the prefix, such as "email", has
  // no character there.
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return false;
  std::size_t d = prefix.size();
  // A number may not begin with 0, so "email02" is not taken as another spelling of "email2", and
  // there is no column number 0.
  if (!std::isdigit(static_cast<unsigned char>(name[d])) || name[d] == '0') return false;
  while (d < name.size() && std::isdigit(static_cast<unsigned char>(name[d]))) ++d;
  if (d - prefix.size() > 2) return false;
  n = std::string(name.substr(prefix.size(), d - prefix.size()));
  rest = std::string(name.substr(d));
  return true;
}

// The parts of Outlook's and Thunderbird's addresses, after the kind of address ("Home ").
const std::map<std::string, F, std::less<>>& KindParts() {
  // The comparator std::less<> lets find take a string_view without making a string of it.
  // "address" counts as a street here; FromHeader turns it into the whole address as one text when
  // the same group has a street column as well.
  static const std::map<std::string, F, std::less<>> parts = {
      {"street", F::kStreet},       {"address", F::kStreet},           {"address 2", F::kStreet2},
      {"street 2", F::kStreet2},    {"street 3", F::kStreet3},         {"address po box", F::kPoBox},
      {"po box", F::kPoBox},        {"city", F::kCity},                {"state", F::kRegion},
      {"region", F::kRegion},       {"postal code", F::kPostcode},     {"zipcode", F::kPostcode},
      {"zip code", F::kPostcode},   {"country", F::kCountry},          {"country/region", F::kCountry}};
  return parts;
}

// Tries the names from the most exact to the loosest: card members, the fixed names, the numbered
// patterns, then a kind of address followed by a part. An empty result leaves the column unread.
// The column returned has no place in the header yet; FromHeader sets it.
std::optional<Column> Classify(std::string_view header) {
  const std::string name = Normal(header);
  if (name.empty()) return std::nullopt;
  // The card's members, as this program writes them or as the command line names them.
  if (auto m = MemberNamed(name)) {
    switch (*m) {
      case CardMember::FirstName: return CardOf(F::kGiven);
      case CardMember::LastName: return CardOf(F::kFamily);
      case CardMember::Company: return CardOf(F::kOrganization);
      // The card's address members share one group, and so does the plain "country" column in the
      // table below, so together they make a single address and not one for each column.
      case CardMember::Address1: return CardOf(F::kStreet, "card address");
      case CardMember::Address2: return CardOf(F::kStreet2, "card address");
      case CardMember::City: return CardOf(F::kCity, "card address");
      case CardMember::State: return CardOf(F::kRegion, "card address");
      case CardMember::ZipCode: return CardOf(F::kPostcode, "card address");
      case CardMember::Phone: return CardOf(F::kPhone, "card phone");
      case CardMember::Note1:
      case CardMember::Note2:
      case CardMember::Note3: return CardOf(F::kNoteLine);
      // The code is the card's own, so a contact gets nothing from this column.
      case CardMember::Code: return std::nullopt;
    }
  }
  // The keys must be in Normal's form, lower case with single blanks, or they are not found. After
  // the field come the group, the type and the preference; for kExtra the type is the vCard
  // property's name instead. Columns with different groups become separate phones or e-mails,
  // while names that share a group, such as "mobile" and "cell", stand for the same one.
  static const std::map<std::string, Column, std::less<>> kNamed = {
      // this program's further columns
      {"uid", Of(F::kUid)},
      {"fullname", Of(F::kFormattedName)},
      {"givenname", Of(F::kGiven)},
      {"middlename", Of(F::kAdditional)},
      {"familyname", Of(F::kFamily)},
      {"nameprefix", Of(F::kPrefix)},
      {"namesuffix", Of(F::kSuffix)},
      {"jobtitle", Of(F::kTitle)},
      {"webpages", Of(F::kUrl)},
      // shared by several programs
      {"nickname", Of(F::kNickname)},
      {"organization", Of(F::kOrganization)},
      {"department", Of(F::kDepartment)},
      {"birthday", Of(F::kBirthday)},
      {"anniversary", Of(F::kAnniversary)},
      {"notes", Of(F::kNotes)},
      {"categories", Of(F::kCategories)},
      {"job title", Of(F::kTitle)},
      {"middle name", Of(F::kAdditional)},
      {"first name", Of(F::kGiven)},
      {"last name", Of(F::kFamily)},
      // Google
      {"name", Of(F::kFormattedName)},
      {"given name", Of(F::kGiven)},
      {"additional name", Of(F::kAdditional)},
      {"family name", Of(F::kFamily)},
      {"name prefix", Of(F::kPrefix)},
      {"name suffix", Of(F::kSuffix)},
      {"organization name", Of(F::kOrganization)},
      {"organization title", Of(F::kTitle)},
      {"organization department", Of(F::kDepartment)},
      {"labels", Of(F::kCategories)},
      {"group membership", Of(F::kCategories)},
      // Outlook
      {"title", Of(F::kPrefix)},
      {"suffix", Of(F::kSuffix)},
      {"company", Of(F::kOrganization)},
      {"e-mail address", Of(F::kEmail, "outlook e-mail 1")},
      {"e-mail 2 address", Of(F::kEmail, "outlook e-mail 2")},
      {"e-mail 3 address", Of(F::kEmail, "outlook e-mail 3")},
      {"primary phone", Of(F::kPhone, "primary phone", "", 1)},
      {"business phone", Of(F::kPhone, "business phone", "work")},
      {"business phone 2", Of(F::kPhone, "business phone 2", "work")},
      {"company main phone", Of(F::kPhone, "company main phone", "work,main")},
      {"business fax", Of(F::kPhone, "business fax", "work,fax")},
      {"home phone 2", Of(F::kPhone, "home phone 2", "home")},
      {"home fax", Of(F::kPhone, "home fax", "home,fax")},
      {"mobile phone", Of(F::kPhone, "mobile phone", "cell")},
      {"pager", Of(F::kPhone, "pager", "pager")},
      {"other phone", Of(F::kPhone, "other phone", "other")},
      {"other fax", Of(F::kPhone, "other fax", "fax")},
      {"car phone", Of(F::kPhone, "car phone", "car")},
      {"isdn", Of(F::kPhone, "isdn", "isdn")},
      {"callback", Of(F::kPhone, "callback", "callback")},
      {"radio phone", Of(F::kPhone, "radio phone", "radio")},
      {"telex", Of(F::kPhone, "telex", "telex")},
      {"tty/tdd phone", Of(F::kPhone, "tty/tdd phone", "textphone")},
      {"assistant's phone", Of(F::kPhone, "assistant's phone", "assistant")},
      {"web page", Of(F::kUrl)},
      {"personal web page", Of(F::kUrl)},
      // Thunderbird (and Outlook's Home Phone)
      {"display name", Of(F::kFormattedName)},
      {"primary email", Of(F::kEmail, "primary email")},
      {"secondary email", Of(F::kEmail, "secondary email")},
      {"work phone", Of(F::kPhone, "work phone", "work")},
      {"home phone", Of(F::kPhone, "home phone", "home")},
      {"fax number", Of(F::kPhone, "fax number", "fax")},
      {"pager number", Of(F::kPhone, "pager number", "pager")},
      {"mobile number", Of(F::kPhone, "mobile number", "cell")},
      {"web page 1", Of(F::kUrl)},
      {"web page 2", Of(F::kUrl)},
      {"birth year", Of(F::kBirthYear)},
      {"birth month", Of(F::kBirthMonth)},
      {"birth day", Of(F::kBirthDay)},
      // vCard properties with no field of their own
      {"phonetic first name", Of(F::kExtra, "", "X-PHONETIC-FIRST-NAME")},
      {"phonetic middle name", Of(F::kExtra, "", "X-PHONETIC-MIDDLE-NAME")},
      {"phonetic last name", Of(F::kExtra, "", "X-PHONETIC-LAST-NAME")},
      {"given yomi", Of(F::kExtra, "", "X-PHONETIC-FIRST-NAME")},
      {"surname yomi", Of(F::kExtra, "", "X-PHONETIC-LAST-NAME")},
      {"company yomi", Of(F::kExtra, "", "X-PHONETIC-ORG")},
      {"photo", Of(F::kExtra, "", "PHOTO")},
      {"custom 1", Of(F::kExtra, "", "X-CUSTOM1")},
      {"custom 2", Of(F::kExtra, "", "X-CUSTOM2")},
      {"custom 3", Of(F::kExtra, "", "X-CUSTOM3")},
      {"custom 4", Of(F::kExtra, "", "X-CUSTOM4")},
      // plain names of a hand-made file
      {"email", Of(F::kEmail, "email")},
      {"e-mail", Of(F::kEmail, "email")},
      {"email address", Of(F::kEmail, "email")},
      {"mobile", Of(F::kPhone, "mobile", "cell")},
      {"cell", Of(F::kPhone, "mobile", "cell")},
      {"fax", Of(F::kPhone, "fax", "fax")},
      {"website", Of(F::kUrl)},
      {"url", Of(F::kUrl)},
      {"country", CardOf(F::kCountry, "card address")},
  };
  // Hands out a copy, so what FromHeader later sets in the column does not reach this shared
  // table.
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;

  std::string n, rest;
  // Google's numbered columns
  if (Numbered(name, "e-mail ", n, rest)) {
    if (rest == "value") return Of(F::kEmail, "google e-mail " + n);
    // "Label" and "Type" are two spellings of the same column in Google's files, and both are read
    // as the type.
    if (rest == "label" || rest == "type") return Of(F::kEmailType, "google e-mail " + n);
    return std::nullopt;
  }
  if (Numbered(name, "phone ", n, rest)) {
    if (rest == "value") return Of(F::kPhone, "google phone " + n);
    if (rest == "label" || rest == "type") return Of(F::kPhoneType, "google phone " + n);
    return std::nullopt;
  }
  if (Numbered(name, "address ", n, rest)) {
    static const std::map<std::string, F, std::less<>> kGoogleParts = {
        {"label", F::kAddressType}, {"type", F::kAddressType},   {"formatted", F::kAddressLabel},
        {"street", F::kStreet},     {"extended address", F::kExtended}, {"po box", F::kPoBox},
        {"city", F::kCity},         {"region", F::kRegion},       {"postal code", F::kPostcode},
        {"country", F::kCountry}};
    if (auto it = kGoogleParts.find(rest); it != kGoogleParts.end()) return Of(it->second, "google address " + n);
    return std::nullopt;
  }
  // A website needs no group: its label is not read, and ContactOf collects the values of the URL
  // columns one by one.
  if (Numbered(name, "website ", n, rest)) {
    if (rest == "value") return Of(F::kUrl);
    return std::nullopt;
  }
  if (Numbered(name, "event ", n, rest)) {
    if (rest == "value") return Of(F::kEventValue, "google event " + n);
    if (rest == "label" || rest == "type") return Of(F::kEventLabel, "google event " + n);
    return std::nullopt;
  }
  // A contact has one organization, title and department, so the first numbered organization is
  // read and a second one goes unread.
  if (Numbered(name, "organization ", n, rest) && n == "1") {
    if (rest == "name") return Of(F::kOrganization);
    if (rest == "title") return Of(F::kTitle);
    if (rest == "department") return Of(F::kDepartment);
    return std::nullopt;
  }
  // This program's numbered columns
  if (OwnNumbered(name, "email", n, rest)) {
    // The 3 is the highest number OwnColumns has and WriteOwn fills; raising it there means
    // raising it here, or the column with the joined rest would not be split.
    if (rest.empty()) return Ours(F::kEmail, n, "email", 3);
    if (rest == "type") return Ours(F::kEmailType, n, "email", 3);
    return std::nullopt;
  }
  if (OwnNumbered(name, "phone", n, rest)) {
    if (rest.empty()) return Ours(F::kPhone, n, "phone", 3);
    if (rest == "type") return Ours(F::kPhoneType, n, "phone", 3);
    return std::nullopt;
  }
  if (OwnNumbered(name, "postal", n, rest)) {
    static const std::map<std::string, F, std::less<>> kOwnParts = {
        {"type", F::kAddressType}, {"street", F::kStreet},   {"extended", F::kExtended},
        {"pobox", F::kPoBox},      {"city", F::kCity},       {"region", F::kRegion},
        {"code", F::kPostcode},    {"country", F::kCountry}, {"label", F::kAddressLabel}};
    // Addresses end at 2 where e-mails and phones end at 3, in step with the Postal columns of
    // OwnColumns and the loop in WriteOwn.
    if (auto it = kOwnParts.find(rest); it != kOwnParts.end()) return Ours(it->second, n, "postal", 2);
    return std::nullopt;
  }
  // Outlook's and Thunderbird's addresses: the kind, then the part.
  static const std::pair<std::string_view, std::string_view> kKinds[] = {
      {"business ", "work"}, {"work ", "work"}, {"home ", "home"}, {"other ", "other"}};
  // "home postal code" matches the kind "home ", leaves the part "postal code" and gives a
  // postcode in the group "home address" with the type "home". A name whose remainder is no
  // address part goes on to the next kind and ends unread.
  for (const auto& [kind, type] : kKinds) {
    if (name.compare(0, kind.size(), kind) != 0) continue;
    const std::string_view part = std::string_view(name).substr(kind.size());
    if (auto it = KindParts().find(part); it != KindParts().end())
      return Of(it->second, std::string(kind) + "address", std::string(type));
  }
  return std::nullopt;
}

// The map's names for a contact's fields.
struct MapName {
  std::string_view name;
  Column column;
};
// Names are stored in Normal's form because MapNameOf compares them so, and ContactMapNames lists
// them in this order. E-mails and phones have no group here, as FromHeader gives each entry its
// own; the country shares "map address" with the address members of MappedMember, so that they
// make one address.
const std::vector<MapName>& MapNames() {
  static const std::vector<MapName> names = {
      {"full-name", Of(F::kFormattedName)},  {"middle-name", Of(F::kAdditional)},
      {"name-prefix", Of(F::kPrefix)},       {"name-suffix", Of(F::kSuffix)},
      {"nickname", Of(F::kNickname)},        {"title", Of(F::kTitle)},
      {"department", Of(F::kDepartment)},    {"email", Of(F::kEmail)},
      {"email-home", Of(F::kEmail, "", "home")}, {"email-work", Of(F::kEmail, "", "work")},
      {"phone-home", Of(F::kPhone, "", "home")}, {"phone-work", Of(F::kPhone, "", "work")},
      {"mobile", Of(F::kPhone, "", "cell")}, {"fax", Of(F::kPhone, "", "fax")},
      {"pager", Of(F::kPhone, "", "pager")}, {"country", Of(F::kCountry, "map address")},
      {"birthday", Of(F::kBirthday)},        {"anniversary", Of(F::kAnniversary)},
      {"url", Of(F::kUrl)},                  {"categories", Of(F::kCategories)},
      {"uid", Of(F::kUid)},
  };
  return names;
}

// The pointer leads into a static list, so it stays valid for the rest of the program; it is null
// for a name that is not on the list.
const MapName* MapNameOf(std::string_view name) {
  const std::string n = Normal(name);
  for (const MapName& m : MapNames())
    if (m.name == n) return &m;
  return nullptr;
}

// The column a map entry for a card member gives the contact.
Column MappedMember(CardMember m) {
  // Built with Of and not CardOf: a column the user mapped to a card member is not marked as the
  // card's, so it keeps its place before the card columns, is read even in a record with a UID,
  // and may hold several joined values.
  switch (m) {
    case CardMember::FirstName: return Of(F::kGiven);
    case CardMember::LastName: return Of(F::kFamily);
    case CardMember::Company: return Of(F::kOrganization);
    case CardMember::Address1: return Of(F::kStreet, "map address");
    case CardMember::Address2: return Of(F::kStreet2, "map address");
    case CardMember::City: return Of(F::kCity, "map address");
    case CardMember::State: return Of(F::kRegion, "map address");
    case CardMember::ZipCode: return Of(F::kPostcode, "map address");
    case CardMember::Phone: return Of(F::kPhone);
    case CardMember::Note1:
    case CardMember::Note2:
    case CardMember::Note3: return Of(F::kNoteLine);
    case CardMember::Code: break;
  }
  // A placeholder for Code; FromHeader leaves such an entry before it uses the column.
  return Of(F::kUid, "none");
}

// A label or type as the contact's type and preference: "* Home" -> home, 1; "Mobile" -> cell;
// "work,fax,pref" -> work,fax, 1.
std::pair<std::string, int> TypeOf(std::string_view text) {
  // Labels that stand for one or two of the contact's type words. A word not listed here is kept
  // as it is, in lower case, so a label made up by the user survives as a type.
  static const std::map<std::string, std::string, std::less<>> kLabels = {
      {"mobile", "cell"},           {"home fax", "home,fax"},     {"work fax", "work,fax"},
      {"other fax", "fax"},         {"work mobile", "work,cell"}, {"work pager", "work,pager"},
      {"business", "work"},         {"personal", "home"},
  };
  std::string t = Trim(text);
  int pref = 0;
  // A star by itself is accepted too: GoogleLabel writes "* " for a preferred value without a
  // type, and Trim has cut that to "*". It gives an empty type with preference 1.
  if (t == "*" || t.rfind("* ", 0) == 0) {
    pref = 1;
    t = Trim(std::string_view(t).substr(1));
  }
  std::vector<std::string> words;
  for (std::string& word : SplitOn(Lower(t), ",")) {
    word = Trim(word);
    if (word.empty()) continue;
    if (word == "pref") {
      pref = 1;
      continue;
    }
    // Up to three digits are read, so "pref=2" gives 2 and stoi stays in range. Anything else
    // after the equals sign is no preference, and the whole word is then kept as a type.
    if (word.rfind("pref=", 0) == 0) {
      const std::string n = word.substr(5);
      if (!n.empty() && n.size() <= 3 && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        pref = std::stoi(n);
        continue;
      }
    }
    // One label may add two words, each added once: "Work Fax" gives "work,fax", and "Work
    // Fax,work" gives the same.
    const auto it = kLabels.find(word);
    for (const std::string& w : SplitOn(it == kLabels.end() ? word : it->second, ","))
      if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  }
  return {Joined(words, ","), pref};
}

// False for an empty text, so callers may use stoi after it, provided they also limit the length,
// which this does not.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Outlook's M/D/YYYY as YYYY-MM-DD ("0/0/00" is no date); other texts as given.
std::string DateOf(std::string_view text) {
  // "4/1/1980" is split into 4, 1 and 1980 and gives "1980-04-01". A text that is already in
  // another form, such as "1980-04-01", has no three parts at "/" and comes back trimmed.
  std::string t = Trim(text);
  const std::vector<std::string> p = SplitOn(t, "/");
  // Digits and lengths are tested before stoi below, which throws on a text without digits and on
  // a number too large.
  if (p.size() != 3 || !AllDigits(p[0]) || !AllDigits(p[1]) || !AllDigits(p[2]) || p[0].size() > 2 ||
      p[1].size() > 2 || p[2].size() > 4)
    return t;
  const int m = std::stoi(p[0]), d = std::stoi(p[1]), y = std::stoi(p[2]);
  if (m == 0 && d == 0) return {};
  // A year of two digits does not say its century, so "4/1/80" stays as given, and so does
  // "13/4/1980", whose first number is no month. The day is compared with 31 whatever the month.
  if (m < 1 || m > 12 || d < 1 || d > 31 || p[2].size() != 4) return t;
  return std::to_string(y) + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

// A date's year, month and day (0 for a part not given), from "1980-04-01", "19800401",
// "--0401", "--04-01"; false for other texts.
bool DateParts(std::string_view date, int& y, int& m, int& d) {
  std::string t;
  for (char c : Trim(date)) t += c;
  // Zero stands for "no year", which callers test after a true result. When the result is false,
  // `m` and `d` may not have been set, so they must not be read.
  y = 0;
  if (t.rfind("--", 0) == 0) {
    std::string md;
    for (char c : t.substr(2))
      if (c != '-') md += c;
    // The dashes are gone by now, so "--04-01" and "--0401" both arrive as "0401" and give month 4
    // and day 1.
    if (md.size() != 4 || !AllDigits(md)) return false;
    m = std::stoi(md.substr(0, 2));
    d = std::stoi(md.substr(2));
  } else {
    std::string ymd;
    // Ten characters are the length of a date with dashes: "1980-04-01T00:00:00" is cut to
    // "1980-04-01" and gives "19800401". The test below lets a longer text pass when the character
    // after the date is a T, so a date with a time is read and one with other text behind it is
    // not.
    for (char c : t.substr(0, 10))
      if (c != '-') ymd += c;
    if (ymd.size() != 8 || !AllDigits(ymd) || (t.size() > 10 && t[10] != 'T')) return false;
    y = std::stoi(ymd.substr(0, 4));
    m = std::stoi(ymd.substr(4, 2));
    d = std::stoi(ymd.substr(6));
  }
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// A vCard text value escaped: backslash, comma, semicolon, line break.
std::string EscapeText(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char ch = v[i];
    if (ch == '\\' || ch == ',' || ch == ';') {
      out += '\\';
      out += ch;
    } else if (ch == '\r' || ch == '\n') {
      out += "\\n";
      // A CR LF pair counts as one line break; without the skip it would be written as two.
      if (ch == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
    } else {
      out += ch;
    }
  }
  return out;
}

// The reverse of EscapeText: "\n" and "\N" become a line break, and another escaped character
// stands for itself. A backslash at the very end, with nothing after it, is kept.
std::string UnescapeText(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char next = v[++i];
      out += next == 'n' || next == 'N' ? '\n' : next;
    } else {
      out += v[i];
    }
  }
  return out;
}

// The value of the contact's first extra line of property `name` (letter case not minding, a
// group "item1." before it allowed), unescaped; a PHOTO's only when it is a URI.
std::optional<std::string> ExtraValue(const Contact& c, std::string_view name) {
  for (const std::string& line : c.extra) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view head = std::string_view(line).substr(0, colon);
    const std::size_t semi = head.find(';');
    std::string_view prop = head.substr(0, semi);
    // For the line "item1.X-CUSTOM1;TYPE=a:text" the head ends at the colon, the property at the
    // semicolon, and this removes "item1.", leaving "X-CUSTOM1" to compare.
    if (const std::size_t dot = prop.find('.'); dot != std::string_view::npos) prop.remove_prefix(dot + 1);
    if (Lower(prop) != Lower(name)) continue;
    const std::string_view value = std::string_view(line).substr(colon + 1);
    // A photo may also be held as encoded image data, which is no use in a CSV column. It counts
    // as a URI when its parameters say so or its value begins with "http"; otherwise the search
    // goes on to the next line. The URI is returned as it stands, because it is not an escaped
    // text.
    if (Lower(name) == "photo") {
      const std::string params = Lower(semi == std::string_view::npos ? "" : head.substr(semi));
      if (params.find("value=uri") == std::string::npos && Lower(value).rfind("http", 0) != 0) continue;
      return std::string(value);
    }
    return UnescapeText(value);
  }
  return std::nullopt;
}

// Google puts its contacts in a group of this name, which says nothing about the person. ContactOf
// has removed the leading "* " before it asks.
bool IsCategoryToSkip(const std::string& c) { return Lower(c) == "mycontacts"; }

// The record's field of a column, empty past its end.
const std::string& FieldAt(const std::vector<std::string>& fields, int col) {
  static const std::string kNone;
  // A record may have fewer fields than the header, and a column may still be at -1; both read as
  // empty. The reference returned is into `fields` or to the static empty string, so it must not
  // outlive the record.
  return col >= 0 && static_cast<std::size_t>(col) < fields.size() ? fields[static_cast<std::size_t>(col)] : kNone;
}

// The fields of which a contact has one. The three birth parts belong here although ScalarOf has
// no member for them: ContactOf collects them apart and makes the birthday from them. A new single
// field needs a case both here and in ScalarOf.
bool IsScalar(F f) {
  switch (f) {
    case F::kUid: case F::kFormattedName: case F::kGiven: case F::kAdditional: case F::kFamily: case F::kPrefix:
    case F::kSuffix: case F::kNickname: case F::kOrganization: case F::kDepartment: case F::kTitle:
    case F::kBirthday: case F::kBirthYear: case F::kBirthMonth: case F::kBirthDay: case F::kAnniversary:
    case F::kNotes: return true;
    default: return false;
  }
}

// The pointer leads into `c`, so it can be used to test and to set the member while that contact
// lives. Null means the field has no single text member.
std::string* ScalarOf(Contact& c, F f) {
  switch (f) {
    case F::kUid: return &c.uid;
    case F::kFormattedName: return &c.formatted_name;
    case F::kGiven: return &c.given_name;
    case F::kAdditional: return &c.additional_names;
    case F::kFamily: return &c.family_name;
    case F::kPrefix: return &c.honorific_prefix;
    case F::kSuffix: return &c.honorific_suffix;
    case F::kNickname: return &c.nickname;
    case F::kOrganization: return &c.organization;
    case F::kDepartment: return &c.department;
    case F::kTitle: return &c.title;
    case F::kBirthday: return &c.birthday;
    case F::kAnniversary: return &c.anniversary;
    case F::kNotes: return &c.notes;
    default: return nullptr;
  }
}

// What kind of list a group's columns give.
enum class Kind { kNone, kEmail, kPhone, kAddress, kEvent };
// Decides which columns FromHeader puts into groups. A field that gives kNone is read by
// ContactOf's earlier loops, so a new field of an e-mail, phone, address or event must be listed
// here to be read with its group.
Kind KindOf(F f) {
  switch (f) {
    case F::kEmail: case F::kEmailType: return Kind::kEmail;
    case F::kPhone: case F::kPhoneType: return Kind::kPhone;
    case F::kEventLabel: case F::kEventValue: return Kind::kEvent;
    case F::kAddressType: case F::kAddressLabel: case F::kStreet: case F::kStreet2: case F::kStreet3:
    case F::kExtended: case F::kPoBox: case F::kCity: case F::kRegion: case F::kPostcode:
    case F::kCountry: return Kind::kAddress;
    default: return Kind::kNone;
  }
}

}  // namespace

bool IsContactMapName(std::string_view name) { return MapNameOf(name) != nullptr; }

std::string ContactMapNames() {
  std::string out;
  for (const MapName& m : MapNames()) out += (out.empty() ? "" : ", ") + std::string(m.name);
  return out;
}

bool IsOwnContactColumn(std::string_view header) {
  // Taken once from the program's own header by reading it back, so the list follows OwnColumns
  // without a second copy. The card members come first in that header and are passed over. Names
  // are compared exactly, letter case included, unlike in Classify.
  static const std::vector<std::string> kColumns = [] {
    std::vector<std::string> names;
    std::vector<CsvRecord> records;
    if (ParseCsv(ContactCsvHeader(CsvLayout::kOwn), records).ok() && !records.empty())
      for (std::size_t i = kCardMembers.size(); i < records[0].fields.size(); ++i) names.push_back(records[0].fields[i]);
    return names;
  }();
  return std::find(kColumns.begin(), kColumns.end(), header) != kColumns.end();
}

// Classify also knows the card members' names, so those are taken out again here: the answer is
// true for a column that gives a contact something beyond the card's own columns.
bool IsContactColumn(std::string_view header) { return Classify(header) && !MemberNamed(Normal(header)); }

// The UID and the extra properties do not count: a contact that has nothing else is treated as
// empty, and ContactCsvLine then writes the card in its place for the other programs. The single
// texts count when they hold more than blanks.
bool HasContactData(const Contact& c) {
  for (const std::string* s : {&c.formatted_name, &c.given_name, &c.family_name, &c.additional_names,
                               &c.honorific_prefix, &c.honorific_suffix, &c.nickname, &c.organization,
                               &c.department, &c.title, &c.birthday, &c.anniversary, &c.notes})
    if (!Trim(*s).empty()) return true;
  return !c.emails.empty() || !c.phones.empty() || !c.addresses.empty() || !c.urls.empty() || !c.categories.empty() ||
         !c.members.empty();
}

// Works in a fixed order: mapped columns, then known header names, then the change of "address"
// columns to whole addresses, then card columns to the end, and the groups last. The groups hold
// indexes into columns_, so columns_ must have its final order before they are made. A map entry
// whose column the header lacks ends the work with an error that names the map's line.
Result<ContactColumns> ContactColumns::FromHeader(const std::vector<std::string>& header,
                                                  const std::vector<ColumnMapEntry>& map) {
  ContactColumns cc;
  cc.taken_.assign(header.size(), false);
  // The map's entries first: they have the first word.
  int mapped = 0;
  for (const ColumnMapEntry& e : map) {
    int col = -1;
    // Names are compared in Normal's form, so letter case and extra blanks do not matter. When the
    // header has the same name twice, the first one is taken.
    for (std::size_t i = 0; i < header.size() && col < 0; ++i)
      if (Normal(header[i]) == Normal(e.column)) col = static_cast<int>(i);
    if (col < 0)
      return Status(Status::Kind::kBadData,
                    "map line " + std::to_string(e.line) + ": the header has no column \"" + e.column + "\"");
    Column c;
    if (const MapName* m = MapNameOf(e.member)) {
      c = m->column;
    } else if (auto member = MemberNamed(e.member)) {
      c = MappedMember(*member);
      // Leaves before the column is marked as taken, so the header pass below may still recognize
      // it by its own name.
      if (*member == CardMember::Code) continue;
    } else if (const std::string n = Normal(e.member); n == "notes" || n == "note") {
      c = Of(F::kNotes);
    } else {
      // A member name that means nothing to a contact is passed over without an error, and its
      // column too stays open to the header pass.
      continue;
    }
    // Each e-mail or phone a map names is one of its own.
    if ((c.field == F::kEmail || c.field == F::kPhone) && c.group.empty()) c.group = "map " + std::to_string(++mapped);
    c.column = col;
    cc.columns_.push_back(c);
    // Keeps the header pass from reading a mapped column a second time under its own name. Map
    // entries do not look at this mark, so two entries may use the same column.
    cc.taken_[static_cast<std::size_t>(col)] = true;
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (cc.taken_[i]) continue;
    std::optional<Column> c = Classify(header[i]);
    if (!c) continue;
    c->column = static_cast<int>(i);
    // Set from a column with the header name UID, the first if there are several. A column that a
    // map entry sends to "uid" fills the contact's UID but does not set this, so it does not make
    // ContactOf pass over the card columns.
    if (c->field == F::kUid && cc.uid_column_ < 0) cc.uid_column_ = c->column;
    cc.columns_.push_back(*c);
    cc.taken_[i] = true;
  }
  // Outlook's "Home Address" beside a "Home Street" is the whole address as one text.
  for (Column& a : cc.columns_)
    if (a.field == F::kStreet && Normal(header[static_cast<std::size_t>(a.column)]).ends_with(" address"))
      for (const Column& b : cc.columns_)
        if (&a != &b && b.group == a.group && b.field == F::kStreet) a.field = F::kAddressLabel;
  // A card member's columns come last: a field's last resort.
  std::stable_partition(cc.columns_.begin(), cc.columns_.end(), [](const Column& c) { return !c.card; });
  // The columns of each e-mail, phone, address and event, in the order of their first.
  std::vector<std::string> names;
  // names[g] is the name of groups_[g]; both grow together when a group name is first met. The
  // stored `k` is a place in columns_, not in the header, so columns_ must not be reordered after
  // this loop.
  for (std::size_t k = 0; k < cc.columns_.size(); ++k) {
    const Column& col = cc.columns_[k];
    if (KindOf(col.field) == Kind::kNone) continue;
    const std::size_t g = static_cast<std::size_t>(std::find(names.begin(), names.end(), col.group) - names.begin());
    if (g == names.size()) {
      names.push_back(col.group);
      cc.groups_.emplace_back();
    }
    cc.groups_[g].push_back(k);
  }
  // In the order of the header.
  std::stable_sort(cc.groups_.begin(), cc.groups_.end(), [&](const auto& a, const auto& b) {
    // A group gets its first column as soon as it is made, so front() is there. Mapped columns
    // stand before the others in columns_ whatever their place in the file, which is why the
    // groups are sorted by header place here.
    return cc.columns_[a.front()].column < cc.columns_[b.front()].column;
  });
  return cc;
}

// Where several columns could fill the same single field, the one standing first in columns_ wins:
// a mapped column, then one known by its name, then the card's member. The columns hold the same
// plan for any record of the file, so one object serves them all.
Contact ContactColumns::ContactOf(const std::vector<std::string>& fields) const {
  Contact c;
  // A record with a UID was written by this program: its further columns are the contact.
  const bool whole = uid_column_ >= 0 && !Trim(FieldAt(fields, uid_column_)).empty();
  // Trimmed, for the fields where surrounding blanks mean nothing.
  auto value = [&](const Column& col) { return Trim(FieldAt(fields, col.column)); };

  // Fields of their own: the first column that gives one.
  std::string year, month, day;
  std::vector<std::string> note_lines;
  bool notes_given = false;
  for (const Column& col : columns_) {
    if (col.card && whole) continue;
    if (col.field == F::kNoteLine) {
      // Taken untrimmed and even when empty, so that an empty line between two notes is kept: "a",
      // "", "c" gives "a", an empty line and "c". Empty lines at the end are removed below, and a
      // filled notes column makes these lines unused.
      note_lines.push_back(FieldAt(fields, col.column));
      continue;
    }
    if (!IsScalar(col.field)) continue;
    // Notes keep their line breaks and inner blanks; the rest is trimmed.
    std::string v = col.field == F::kNotes ? FieldAt(fields, col.column) : value(col);
    // A blank column does not claim its field, so a later column can still give the value.
    if (Trim(v).empty()) continue;
    if (col.field == F::kBirthYear) year = year.empty() ? v : year;
    else if (col.field == F::kBirthMonth) month = month.empty() ? v : month;
    else if (col.field == F::kBirthDay) day = day.empty() ? v : day;
    else if (std::string* s = ScalarOf(c, col.field); s && s->empty()) {
      // DateOf gives an empty text for "0/0/00", which leaves the field open for the next column.
      if (col.field == F::kBirthday || col.field == F::kAnniversary) v = DateOf(v);
      *s = v;
      if (col.field == F::kNotes) notes_given = true;
    }
  }
  if (!notes_given && !note_lines.empty()) {
    while (!note_lines.empty() && Trim(note_lines.back()).empty()) note_lines.pop_back();
    c.notes = Joined(note_lines, "\n");
  }
  // A birthday given as one text wins over its parts. The length tests keep stoi in range, and
  // month and day are both needed.
  if (c.birthday.empty() && AllDigits(month) && AllDigits(day) && month.size() <= 2 && day.size() <= 2) {
    const int m = std::stoi(month), d = std::stoi(day);
    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) {
      // Year 1980, month 4 and day 1 give "1980-04-01"; without a year of four digits the same day
      // gives "--0401", the vCard form for a date without a year, which DateParts reads with year
      // 0.
      if (AllDigits(year) && year.size() == 4) c.birthday = year + "-" + TwoDigits(m) + "-" + TwoDigits(d);
      else c.birthday = "--" + TwoDigits(m) + TwoDigits(d);
    }
  }

  // Properties with no field: one line each, the first column of a property giving it.
  for (const Column& col : columns_) {
    if (col.field != F::kExtra) continue;
    const std::string v = value(col);
    // Two headers may stand for the same property, as "given yomi" and "phonetic first name" do.
    // ExtraValue finds the line an earlier column added, and the later one is then dropped.
    if (v.empty() || ExtraValue(c, col.type)) continue;
    if (col.type == "PHOTO") {
      // A line break in the value would split the property's line, so such a photo is not taken.
      // VALUE=uri is what lets ExtraValue give the photo back when the contact is written.
      if (v.find_first_of("\r\n") == std::string::npos) c.extra.push_back("PHOTO;VALUE=uri:" + v);
    } else {
      // Escaping turns line breaks into "\n", so the property stays on one line; ExtraValue undoes
      // it.
      c.extra.push_back(col.type + ":" + EscapeText(v));
    }
  }

  // URLs and categories: every column's values.
  for (const Column& col : columns_) {
    if (col.field == F::kUrl) {
      for (const std::string& u : SplitOn(FieldAt(fields, col.column), kJoin))
        if (!Trim(u).empty()) c.urls.push_back(Trim(u));
    } else if (col.field == F::kCategories) {
      // Split at kJoin and then at semicolons, so both ways of listing categories work: "*
      // myContacts ::: Friends;Work" gives Friends and Work. A category met twice is kept once, at
      // its first place.
      for (const std::string& part : SplitOn(FieldAt(fields, col.column), kJoin))
        for (std::string cat : SplitOn(part, ";")) {
          cat = Trim(cat);
          if (cat.rfind("* ", 0) == 0) cat = Trim(cat.substr(2));
          if (cat.empty() || IsCategoryToSkip(cat)) continue;
          if (std::find(c.categories.begin(), c.categories.end(), cat) == c.categories.end())
            c.categories.push_back(cat);
        }
    }
  }

  // E-mails, phones, addresses and events: the columns of one group together, the groups in
  // the order of their first column. In our layout the card's phone and address are the
  // contact's first ones again: they count only when the contact's columns give none.
  bool ours[5] = {};  // by kind: our layout's own columns give one
  // A type by itself does not count: a record with "home" in Phone1Type and no number there still
  // takes the card's phone. The array is indexed by Kind, so a new kind needs one more place in
  // it.
  for (const std::vector<std::size_t>& group : groups_)
    for (std::size_t k : group)
      if (columns_[k].ours && columns_[k].field != F::kEmailType && columns_[k].field != F::kPhoneType &&
          columns_[k].field != F::kAddressType && !Trim(FieldAt(fields, columns_[k].column)).empty())
        ours[static_cast<int>(KindOf(columns_[k].field))] = true;
  for (const std::vector<std::size_t>& group : groups_) {
    std::vector<const Column*> cols;
    for (std::size_t k : group) cols.push_back(&columns_[k]);
    const Column* first = cols.front();
    const bool card = first->card;
    const Kind kind = KindOf(first->field);
    // The flag of the first column holds for the whole group, because card columns have group
    // names of their own. Without this test a contact written by this program would get its first
    // phone and address twice, the second time in the card's shortened form.
    if (card && (whole || ours[static_cast<int>(kind)])) continue;
    // Each column's values, split where several are joined.
    std::size_t n = 0;
    std::vector<std::pair<const Column*, std::vector<std::string>>> values;
    std::vector<std::string> types;
    for (const Column* col : cols) {
      const std::string& raw = FieldAt(fields, col->column);
      // "A ::: B" in a joined column gives two values, which become two items of the group; in
      // other columns it stays one text.
      std::vector<std::string> parts = col->joined ? SplitOn(raw, kJoin) : std::vector<std::string>{raw};
      if (col->field == F::kEmailType || col->field == F::kPhoneType || col->field == F::kAddressType ||
          col->field == F::kEventLabel) {
        types = parts;
        continue;
      }
      // The column with the most values decides how many items the group gives. A group with type
      // columns alone keeps `n` at 0 and gives none.
      n = std::max(n, parts.size());
      values.emplace_back(col, std::move(parts));
    }
    for (std::size_t i = 0; i < n; ++i) {
      // The i-th value of the first column with that field. It is empty when the group lacks the
      // field or that column has fewer values, so a short column leaves its part of the later
      // items blank.
      auto part = [&](F f) -> std::string {
        for (const auto& [col, parts] : values)
          if (col->field == f && i < parts.size()) return Trim(parts[i]);
        return {};
      };
      // With as many types as values they are matched by place, which is how WriteOwn writes its
      // last columns. Otherwise the first type serves every value: "A ::: B" under the label "*
      // Home" gives two home items, and the next test leaves A as the preferred one.
      std::string type_text = types.size() == n ? types[i] : (types.empty() ? std::string() : types[0]);
      auto [type, pref] = TypeOf(type_text);
      // One label for several values: the first of them is the preferred one.
      if (types.size() != n && i > 0) pref = 0;
      // A type written in the record goes before the one the column's name implies. Thus "Business
      // Phone", which has no type column, gives "work" from its name.
      if (type.empty()) type = first->type;
      for (const auto& [col, parts] : values)
        if (!col->type.empty() && type.empty()) type = col->type;
      if (pref == 0)
        for (const auto& [col, parts] : values) pref = std::max(pref, col->pref);
      switch (kind) {
        case Kind::kEmail: {
          std::string address = part(F::kEmail);
          if (address.empty()) break;
          c.emails.push_back(ContactEmail{address, type, pref});
          break;
        }
        case Kind::kPhone: {
          std::string text = part(F::kPhone);
          if (text.empty()) break;
          // The number is read before the next line moves `text` away; in the other order it would
          // read an emptied string.
          std::string international = ReadPhone(text).international;
          c.phones.push_back(ContactPhone{std::move(text), std::move(international), type, pref});
          break;
        }
        case Kind::kAddress: {
          ContactAddress a;
          a.type = type;
          a.pref = pref;
          std::vector<std::string> lines;
          for (F f : {F::kStreet, F::kStreet2, F::kStreet3}) {
            std::string line = part(f);
            if (!line.empty()) lines.push_back(line);
          }
          // Street lines are joined by line breaks and blank ones are left out, so "1 Main St", ""
          // and "Rear" make two lines. StreetLines splits them again when they are written for
          // Outlook or Thunderbird.
          a.street = Joined(lines, "\n");
          a.extended = part(F::kExtended);
          a.po_box = part(F::kPoBox);
          a.locality = part(F::kCity);
          a.region = part(F::kRegion);
          a.postcode = part(F::kPostcode);
          a.country = part(F::kCountry);
          a.label = part(F::kAddressLabel);
          // A type by itself makes no address. The break leaves the switch, and the loop goes on
          // with the group's next value.
          if (a.street.empty() && a.extended.empty() && a.po_box.empty() && a.locality.empty() &&
              a.region.empty() && a.postcode.empty() && a.country.empty() && a.label.empty())
            break;
          c.addresses.push_back(std::move(a));
          break;
        }
        case Kind::kEvent: {
          const std::string date = part(F::kEventValue);
          // The label's own text is used here rather than TypeOf's result. Anniversaries and
          // birthdays have a place in the contact and are taken when no earlier column or event
          // gave one; events with another label are not kept.
          const std::string label = Lower(Trim(types.size() == n ? types[i] : (types.empty() ? "" : types[0])));
          if (date.empty()) break;
          if (label == "anniversary" && c.anniversary.empty()) c.anniversary = DateOf(date);
          else if (label == "birthday" && c.birthday.empty()) c.birthday = DateOf(date);
          break;
        }
        case Kind::kNone: break;
      }
    }
  }
  return c;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// A layout's columns, found by name.
struct Layout {
  // Both members hold views, so the names must outlive the layout; the tables below are made of
  // string literals, which do. If a name came twice, emplace would keep the first place.
  explicit Layout(std::vector<std::string_view> names) : columns(std::move(names)) {
    for (std::size_t i = 0; i < columns.size(); ++i) index.emplace(columns[i], i);
  }
  std::vector<std::string_view> columns;
  std::unordered_map<std::string_view, std::size_t> index;
};

// A record of a layout, its fields set by column name.
class Row {
 public:
  // Keeps references to the layout and the caller's list, so a Row must not outlive them. The
  // record starts with an empty field for each column of the layout, which keeps its length right
  // whatever the Write function sets.
  Row(const Layout& layout, std::string_view program, std::vector<std::string>* left_out)
      : layout_(layout), program_(program), left_out_(left_out), fields_(layout.columns.size()) {}
  // A name the layout lacks is passed over without a message. A column name in a Write function
  // must therefore match the layout's table letter for letter, or its value does not reach the
  // file.
  void Set(std::string_view column, std::string value) {
    if (auto it = layout_.index.find(column); it != layout_.index.end()) fields_[it->second] = std::move(value);
  }
  // Whether the column holds a value; true for a column the layout lacks (nothing goes there).
  bool IsSet(std::string_view column) const {
    // The true answer for a missing column makes FreeOf pass over it, so a value is not sent where
    // Set would drop it.
    auto it = layout_.index.find(column);
    return it == layout_.index.end() || !fields_[it->second].empty();
  }
  // Open to change, because WriteThunderbird clears its placeholders through it before the line is
  // made.
  std::vector<std::string>& fields() { return fields_; }
  // A value the layout has no column (left) for: `what` is "the e-mail \"ann@example.org\"".
  void LeftOut(const std::string& what) {
    // The list may be null, when the caller does not want the messages.
    if (left_out_) left_out_->push_back(what + " not written: " + std::string(program_) + "'s file has no column for it");
  }

 private:
  const Layout& layout_;
  std::string_view program_;
  std::vector<std::string>* left_out_;
  std::vector<std::string> fields_;
};

const Layout& OwnColumns() {
  // The order here is the order in the file, for the header and the records alike. A new name must
  // also be known to Classify in lower case, as "Postal1POBox" is through the prefix "postal" and
  // the part "pobox"; otherwise the program would not read what it writes.
  static const Layout columns({
      "UID", "FullName", "GivenName", "MiddleName", "FamilyName", "NamePrefix", "NameSuffix", "Nickname",
      "Organization", "Department", "JobTitle", "Email1", "Email1Type", "Email2", "Email2Type", "Email3",
      "Email3Type", "Phone1", "Phone1Type", "Phone2", "Phone2Type", "Phone3", "Phone3Type", "Postal1Type",
      "Postal1Street", "Postal1Extended", "Postal1POBox", "Postal1City", "Postal1Region", "Postal1Code",
      "Postal1Country", "Postal1Label", "Postal2Type", "Postal2Street", "Postal2Extended", "Postal2POBox",
      "Postal2City", "Postal2Region", "Postal2Code", "Postal2Country", "Postal2Label", "Birthday", "Anniversary",
      "WebPages", "Categories", "Notes"});
  return columns;
}

const Layout& GoogleColumns() {
  // The numbers of e-mails, phones and addresses here are the limits of the loops in WriteGoogle.
  // "File As" and "Website 1 - Label" are not filled and stand empty to keep the layout whole.
  static const Layout columns({
      "First Name", "Middle Name", "Last Name", "Phonetic First Name", "Phonetic Middle Name",
      "Phonetic Last Name", "Name Prefix", "Name Suffix", "Nickname", "File As", "Organization Name",
      "Organization Title", "Organization Department", "Birthday", "Notes", "Photo", "Labels",
      "E-mail 1 - Label", "E-mail 1 - Value", "E-mail 2 - Label", "E-mail 2 - Value", "E-mail 3 - Label",
      "E-mail 3 - Value", "Phone 1 - Label", "Phone 1 - Value", "Phone 2 - Label", "Phone 2 - Value",
      "Phone 3 - Label", "Phone 3 - Value", "Address 1 - Label", "Address 1 - Formatted", "Address 1 - Street",
      "Address 1 - City", "Address 1 - PO Box", "Address 1 - Region", "Address 1 - Postal Code",
      "Address 1 - Country", "Address 1 - Extended Address", "Address 2 - Label", "Address 2 - Formatted",
      "Address 2 - Street", "Address 2 - City", "Address 2 - PO Box", "Address 2 - Region",
      "Address 2 - Postal Code", "Address 2 - Country", "Address 2 - Extended Address", "Website 1 - Label",
      "Website 1 - Value", "Event 1 - Label", "Event 1 - Value"});
  return columns;
}

const Layout& OutlookColumns() {
  // Some columns, such as "Spouse", "Hobby" and "Office Location", have no counterpart in
  // WriteOutlook and stay empty; they are listed so that the file has its full set of columns.
  static const Layout columns({
      "First Name", "Middle Name", "Last Name", "Title", "Suffix", "Nickname", "Given Yomi", "Surname Yomi",
      "E-mail Address", "E-mail 2 Address", "E-mail 3 Address", "Home Phone", "Home Phone 2", "Business Phone",
      "Business Phone 2", "Mobile Phone", "Car Phone", "Other Phone", "Primary Phone", "Pager", "Business Fax",
      "Home Fax", "Other Fax", "Company Main Phone", "Callback", "Radio Phone", "Telex", "TTY/TDD Phone",
      "IMAddress", "Job Title", "Department", "Company", "Office Location", "Manager's Name", "Assistant's Name",
      "Assistant's Phone", "Company Yomi", "Business Street", "Business City", "Business State",
      "Business Postal Code", "Business Country/Region", "Home Street", "Home City", "Home State",
      "Home Postal Code", "Home Country/Region", "Other Street", "Other City", "Other State", "Other Postal Code",
      "Other Country/Region", "Personal Web Page", "Spouse", "Schools", "Hobby", "Location", "Web Page",
      "Birthday", "Anniversary", "Notes"});
  return columns;
}

// Thunderbird ends its header and each record with a comma: an empty last column.
const Layout& ThunderbirdColumns() {
  static const Layout columns({
      "First Name", "Last Name", "Display Name", "Nickname", "Primary Email", "Secondary Email", "Screen Name",
      "Work Phone", "Home Phone", "Fax Number", "Pager Number", "Mobile Number", "Home Address", "Home Address 2",
      "Home City", "Home State", "Home ZipCode", "Home Country", "Work Address", "Work Address 2", "Work City",
      "Work State", "Work ZipCode", "Work Country", "Job Title", "Department", "Organization", "Web Page 1",
      "Web Page 2", "Birth Year", "Birth Month", "Birth Day", "Custom 1", "Custom 2", "Custom 3", "Custom 4",
      "Notes", ""});
  return columns;
}

const Layout& ColumnsOf(CsvLayout layout) {
  switch (layout) {
    case CsvLayout::kOwn: return OwnColumns();
    case CsvLayout::kGoogle: return GoogleColumns();
    case CsvLayout::kOutlook: return OutlookColumns();
    case CsvLayout::kThunderbird: break;
  }
  return ThunderbirdColumns();
}

// The type as single words for Has: "Work, Fax" gives "work" and "fax". Blanks and empty parts are
// dropped, so an empty type gives an empty list.
std::vector<std::string> Words(std::string_view type) {
  std::vector<std::string> out;
  for (std::string w : SplitOn(Lower(type), ",")) {
    w = Trim(w);
    if (!w.empty()) out.push_back(w);
  }
  return out;
}

bool Has(const std::vector<std::string>& words, std::string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

// The type with its preference, as this program's type columns write it.
std::string OwnType(const std::string& type, int pref) {
  // TypeOf reads these texts back: "home" with preference 1 gives "home,pref", an empty type with
  // preference 2 gives "pref=2", and preference 0 adds nothing.
  if (pref == 0) return type;
  return type + (type.empty() ? "" : ",") + (pref == 1 ? std::string("pref") : "pref=" + std::to_string(pref));
}

// Google's label of a type ("work,fax" -> "Work Fax"), "* " before the preferred one.
std::string GoogleLabel(const std::string& type, int pref) {
  // The kind of device is tested before the place, so "work,cell" becomes "Work Mobile" and not
  // "Work". With preference 1 that is "* Work Mobile", which TypeOf turns back into "work,cell"
  // and 1.
  const std::vector<std::string> w = Words(type);
  std::string label;
  const bool home = Has(w, "home"), work = Has(w, "work");
  if (Has(w, "fax")) label = home ? "Home Fax" : work ? "Work Fax" : "Other Fax";
  else if (Has(w, "cell")) label = work ? "Work Mobile" : "Mobile";
  else if (Has(w, "pager")) label = work ? "Work Pager" : "Pager";
  else if (Has(w, "main")) label = "Main";
  else if (home) label = "Home";
  else if (work) label = "Work";
  else if (Has(w, "other")) label = "Other";
  else {
    // "voice" and "internet" are vCard's general words for a phone and an e-mail and tell the user
    // nothing, so the first other word becomes the label: "voice,car" gives "Car". With no other
    // word the label stays empty.
    for (const std::string& word : w)
      if (word != "voice" && word != "internet") {
        label = word;
        break;
      }
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
  }
  return pref == 1 ? "* " + label : label;
}

// Google's and Thunderbird's date: YYYY-MM-DD, --MM-DD without a year; other texts as given.
std::string IsoDate(const std::string& date, bool google) {
  int y, m, d;
  // "19800401" gives "1980-04-01". For "--0401", where DateParts sets the year to 0, Google gets
  // "--04-01" and the other form is "--0401". `m` and `d` are read after a true result only, since
  // they are not set before.
  if (!DateParts(date, y, m, d)) return date;
  if (y == 0) return google ? "--" + TwoDigits(m) + "-" + TwoDigits(d) : "--" + TwoDigits(m) + TwoDigits(d);
  return std::to_string(y) + "-" + TwoDigits(m) + "-" + TwoDigits(d);
}

// Outlook's M/D/YYYY; empty for a date without a year or one not read.
std::string OutlookDate(const std::string& date) {
  int y, m, d;
  // "1980-04-01" gives "4/1/1980", which DateOf turns back on reading. The empty result is what
  // tells WriteOutlook to report the date as not written.
  if (!DateParts(date, y, m, d) || y == 0) return {};
  return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

// The values from `from` on joined, for the last column of a kind.
template <typename T, typename Fn>
std::string Rest(const std::vector<T>& list, std::size_t from, Fn&& fn) {
  // Gives one part for each item, empty ones included. Columns made from the same list therefore
  // have the same number of parts, which ContactOf needs to match a value with its type or an
  // address with its city.
  std::vector<std::string> parts;
  for (std::size_t i = from; i < list.size(); ++i) parts.push_back(fn(list[i]));
  return Joined(parts, kJoin);
}

// The contact's e-mails, the preferred first.
std::vector<ContactEmail> EmailsInPreference(const Contact& c) {
  // Sorts a copy, so the contact keeps its own order.
  std::vector<ContactEmail> out = c.emails;
  std::stable_sort(out.begin(), out.end(), [](const ContactEmail& a, const ContactEmail& b) {
    // Preference 0 means none was given, so it counts as 1000 and goes behind the given ones, of
    // which TypeOf reads at most 999. The stable sort leaves equal preferences in the contact's
    // order.
    return (a.pref == 0 ? 1000 : a.pref) < (b.pref == 0 ? 1000 : b.pref);
  });
  return out;
}

void WriteOwn(Row& row, const Contact& c) {
  row.Set("UID", c.uid);
  row.Set("FullName", c.formatted_name);
  row.Set("GivenName", c.given_name);
  row.Set("MiddleName", c.additional_names);
  row.Set("FamilyName", c.family_name);
  row.Set("NamePrefix", c.honorific_prefix);
  row.Set("NameSuffix", c.honorific_suffix);
  row.Set("Nickname", c.nickname);
  row.Set("Organization", c.organization);
  row.Set("Department", c.department);
  row.Set("JobTitle", c.title);
  // Four e-mails A, B, C and D are written as Email1 "A", Email2 "B" and Email3 "C ::: D".
  // Email3Type joins the types of C and D in the same order.
  for (std::size_t i = 0; i < 3 && i < c.emails.size(); ++i) {
    const std::string n = "Email" + std::to_string(i + 1);
    const bool last = i == 2;
    row.Set(n, last ? Rest(c.emails, i, [](const ContactEmail& e) { return e.address; }) : c.emails[i].address);
    row.Set(n + "Type", last ? Rest(c.emails, i, [](const ContactEmail& e) { return OwnType(e.type, e.pref); })
                             : OwnType(c.emails[i].type, c.emails[i].pref));
  }
  for (std::size_t i = 0; i < 3 && i < c.phones.size(); ++i) {
    const std::string n = "Phone" + std::to_string(i + 1);
    const bool last = i == 2;
    row.Set(n, last ? Rest(c.phones, i, [](const ContactPhone& p) { return p.text; }) : c.phones[i].text);
    row.Set(n + "Type", last ? Rest(c.phones, i, [](const ContactPhone& p) { return OwnType(p.type, p.pref); })
                             : OwnType(c.phones[i].type, c.phones[i].pref));
  }
  using Part = std::string ContactAddress::*;
  // The names follow "Postal1" or "Postal2" in OwnColumns and are what Classify looks up in lower
  // case. Pointers to members let one loop write the eight parts, alone or joined.
  static const std::pair<std::string_view, Part> kParts[] = {
      {"Street", &ContactAddress::street},     {"Extended", &ContactAddress::extended},
      {"POBox", &ContactAddress::po_box},      {"City", &ContactAddress::locality},
      {"Region", &ContactAddress::region},     {"Code", &ContactAddress::postcode},
      {"Country", &ContactAddress::country},   {"Label", &ContactAddress::label}};
  for (std::size_t i = 0; i < 2 && i < c.addresses.size(); ++i) {
    const std::string n = "Postal" + std::to_string(i + 1);
    const bool last = i == 1;
    // The second address column of a part takes that part of the second address and of those after
    // it. An address without a city still leaves an empty place in "Postal2City", so the next
    // one's city is not read as its own.
    row.Set(n + "Type", last ? Rest(c.addresses, i, [](const ContactAddress& a) { return OwnType(a.type, a.pref); })
                             : OwnType(c.addresses[i].type, c.addresses[i].pref));
    for (const auto& [name, part] : kParts)
      row.Set(n + std::string(name),
              last ? Rest(c.addresses, i, [p = part](const ContactAddress& a) { return a.*p; }) : c.addresses[i].*part);
  }
  row.Set("Birthday", c.birthday);
  row.Set("Anniversary", c.anniversary);
  row.Set("WebPages", Joined(c.urls, kJoin));
  row.Set("Categories", Joined(c.categories, kJoin));
  row.Set("Notes", c.notes);
}

// The extra line's value in a column, when the contact has one.
void SetExtra(Row& row, std::string_view column, const Contact& c, std::string_view property) {
  if (std::optional<std::string> v = ExtraValue(c, property)) row.Set(column, *v);
}

void WriteGoogle(Row& row, const Contact& c) {
  SetExtra(row, "Phonetic First Name", c, "X-PHONETIC-FIRST-NAME");
  SetExtra(row, "Phonetic Middle Name", c, "X-PHONETIC-MIDDLE-NAME");
  SetExtra(row, "Phonetic Last Name", c, "X-PHONETIC-LAST-NAME");
  SetExtra(row, "Photo", c, "PHOTO");
  // This layout has no column for the full name, so a contact with neither a given nor a family
  // name puts its formatted name here and does not appear nameless.
  row.Set("First Name", c.given_name.empty() && c.family_name.empty() ? c.formatted_name : c.given_name);
  row.Set("Middle Name", c.additional_names);
  row.Set("Last Name", c.family_name);
  row.Set("Name Prefix", c.honorific_prefix);
  row.Set("Name Suffix", c.honorific_suffix);
  row.Set("Nickname", c.nickname);
  row.Set("Organization Name", c.organization);
  row.Set("Organization Title", c.title);
  row.Set("Organization Department", c.department);
  row.Set("Birthday", IsoDate(c.birthday, true));
  row.Set("Notes", c.notes);
  row.Set("Labels", Joined(c.categories, kJoin));
  for (std::size_t i = 0; i < 3 && i < c.emails.size(); ++i) {
    const std::string n = "E-mail " + std::to_string(i + 1) + " - ";
    // The last column takes the rest, under its label.
    row.Set(n + "Label", GoogleLabel(c.emails[i].type, c.emails[i].pref));
    // The third and later e-mails share this field, but there is one label for them, that of the
    // third. ContactOf then gives its type to each of them on reading.
    row.Set(n + "Value", i == 2 ? Rest(c.emails, i, [](const ContactEmail& e) { return e.address; })
                                : c.emails[i].address);
  }
  for (std::size_t i = 0; i < 3 && i < c.phones.size(); ++i) {
    const std::string n = "Phone " + std::to_string(i + 1) + " - ";
    row.Set(n + "Label", GoogleLabel(c.phones[i].type, c.phones[i].pref));
    row.Set(n + "Value", i == 2 ? Rest(c.phones, i, [](const ContactPhone& p) { return p.text; }) : c.phones[i].text);
  }
  for (std::size_t i = 0; i < 2 && i < c.addresses.size(); ++i) {
    const ContactAddress& a = c.addresses[i];
    const std::string n = "Address " + std::to_string(i + 1) + " - ";
    row.Set(n + "Label", GoogleLabel(a.type, a.pref));
    row.Set(n + "Formatted", a.label);
    row.Set(n + "Street", a.street);
    row.Set(n + "City", a.locality);
    row.Set(n + "PO Box", a.po_box);
    row.Set(n + "Region", a.region);
    row.Set(n + "Postal Code", a.postcode);
    row.Set(n + "Country", a.country);
    row.Set(n + "Extended Address", a.extended);
  }
  // The layout has one website, so the addresses are joined in it; ContactOf splits URL columns at
  // the same separator.
  row.Set("Website 1 - Value", Joined(c.urls, kJoin));
  // Google's layout has no column for an anniversary, so it is written as an event, whose label
  // ContactOf recognizes whatever its letter case.
  if (!c.anniversary.empty()) {
    row.Set("Event 1 - Label", "Anniversary");
    row.Set("Event 1 - Value", IsoDate(c.anniversary, true));
  }
}

// The first of the columns not yet set; empty when all are.
std::string FreeOf(const Row& row, std::initializer_list<std::string_view> columns) {
  // The order of `columns` is the order of choice. A column counts as taken once it holds a text,
  // so an empty value set earlier leaves it free.
  for (std::string_view c : columns)
    if (!row.IsSet(c)) return std::string(c);
  return {};
}

void SetFree(Row& row, std::initializer_list<std::string_view> columns, const std::string& value, std::string_view what) {
  // Places one value at a time, so calling it for a list fills the columns in turn and reports
  // what is left. The third mobile number for Outlook, after "Mobile Phone" and "Other Phone" are
  // filled, goes into a message.
  const std::string column = FreeOf(row, columns);
  if (!column.empty()) row.Set(column, value);
  else row.LeftOut("the " + std::string(what) + " \"" + value + "\"");
}

std::string Quoted(std::string_view what, const std::string& value) { return std::string(what) + " \"" + value + "\""; }

// The address as one line, for a message.
std::string OneLine(const ContactAddress& a) {
  // The label is not included, and line breaks in the street become blanks, so that the message
  // stays on one line.
  std::vector<std::string> parts;
  for (const std::string* p : {&a.street, &a.extended, &a.po_box, &a.locality, &a.region, &a.postcode, &a.country})
    if (!Trim(*p).empty()) parts.push_back(Trim(*p));
  std::string line = Joined(parts, ", ");
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

// The street lines, then the extended address and PO box, as lines.
std::vector<std::string> StreetLines(const ContactAddress& a) {
  // Outlook's and Thunderbird's layouts have no columns for the extended address and the PO box,
  // so these follow the street as further lines and are not lost.
  std::vector<std::string> lines;
  for (const std::string& line : SplitOn(a.street, "\n"))
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  if (!a.extended.empty()) lines.push_back(a.extended);
  if (!a.po_box.empty()) lines.push_back(a.po_box);
  return lines;
}

void WriteOutlook(Row& row, const Contact& c) {
  SetExtra(row, "Given Yomi", c, "X-PHONETIC-FIRST-NAME");
  SetExtra(row, "Surname Yomi", c, "X-PHONETIC-LAST-NAME");
  SetExtra(row, "Company Yomi", c, "X-PHONETIC-ORG");
  row.Set("First Name", c.given_name.empty() && c.family_name.empty() ? c.formatted_name : c.given_name);
  row.Set("Middle Name", c.additional_names);
  row.Set("Last Name", c.family_name);
  row.Set("Title", c.honorific_prefix);
  row.Set("Suffix", c.honorific_suffix);
  row.Set("Nickname", c.nickname);
  row.Set("Job Title", c.title);
  row.Set("Department", c.department);
  row.Set("Company", c.organization);
  const std::vector<ContactEmail> emails = EmailsInPreference(c);
  // Taken in order of preference, so the preferred e-mail lands in "E-mail Address", the first of
  // the three columns.
  for (const ContactEmail& e : emails) SetFree(row, {"E-mail Address", "E-mail 2 Address", "E-mail 3 Address"}, e.address, "e-mail");
  for (const ContactPhone& p : c.phones) {
    const std::vector<std::string> w = Words(p.type);
    const bool home = Has(w, "home"), work = Has(w, "work");
    // The order of the tests matters: "work,fax" also contains "work" and must become a fax, not a
    // "Business Phone". Each list names the best column and then its substitutes; a fax falls back
    // to "Other Fax" alone, so it does not end up among the voice numbers.
    if (Has(w, "fax")) SetFree(row, {home ? "Home Fax" : work ? "Business Fax" : "Other Fax", "Other Fax"}, p.text, "phone");
    else if (Has(w, "cell")) SetFree(row, {"Mobile Phone", "Other Phone"}, p.text, "phone");
    else if (Has(w, "pager")) SetFree(row, {"Pager", "Other Phone"}, p.text, "phone");
    else if (Has(w, "car")) SetFree(row, {"Car Phone", "Other Phone"}, p.text, "phone");
    else if (Has(w, "callback")) SetFree(row, {"Callback", "Other Phone"}, p.text, "phone");
    else if (Has(w, "radio")) SetFree(row, {"Radio Phone", "Other Phone"}, p.text, "phone");
    else if (Has(w, "telex")) SetFree(row, {"Telex", "Other Phone"}, p.text, "phone");
    else if (Has(w, "textphone")) SetFree(row, {"TTY/TDD Phone", "Other Phone"}, p.text, "phone");
    else if (Has(w, "assistant")) SetFree(row, {"Assistant's Phone", "Other Phone"}, p.text, "phone");
    else if (Has(w, "main")) SetFree(row, {"Company Main Phone", "Business Phone", "Business Phone 2"}, p.text, "phone");
    else if (work) SetFree(row, {"Business Phone", "Business Phone 2", "Other Phone"}, p.text, "phone");
    else if (home) SetFree(row, {"Home Phone", "Home Phone 2", "Other Phone"}, p.text, "phone");
    else if (p.pref == 1 && !Has(w, "other")) SetFree(row, {"Primary Phone", "Other Phone"}, p.text, "phone");
    else SetFree(row, {"Other Phone", "Primary Phone"}, p.text, "phone");
  }
  for (const ContactAddress& a : c.addresses) {
    const std::vector<std::string> w = Words(a.type);
    // A work or home address tries its own columns and then the "Other" ones; an address of
    // neither type begins with "Other". An empty name means that no street column is free, and the
    // address goes into a message.
    std::string kind = Has(w, "work") ? FreeOf(row, {"Business Street", "Other Street"})
                       : Has(w, "home") ? FreeOf(row, {"Home Street", "Other Street"})
                                        : FreeOf(row, {"Other Street", "Home Street", "Business Street"});
    if (kind.empty()) {
      row.LeftOut(Quoted("the address", OneLine(a)));
      continue;
    }
    // Cuts "Business Street" to "Business", to which the names of the other parts are added. This
    // works because each name offered above ends in " Street".
    kind.resize(kind.size() - std::string_view(" Street").size());
    row.Set(kind + " Street", Joined(StreetLines(a), "\n"));
    row.Set(kind + " City", a.locality);
    row.Set(kind + " State", a.region);
    row.Set(kind + " Postal Code", a.postcode);
    row.Set(kind + " Country/Region", a.country);
  }
  for (const std::string& url : c.urls) SetFree(row, {"Web Page", "Personal Web Page"}, url, "web page");
  row.Set("Birthday", OutlookDate(c.birthday));
  row.Set("Anniversary", OutlookDate(c.anniversary));
  // Has to follow the two Set calls above: a field still empty there means that OutlookDate could
  // not write the date, as for "--0401", which has no year.
  if (!c.birthday.empty() && !row.IsSet("Birthday")) row.LeftOut(Quoted("the birthday", c.birthday));
  if (!c.anniversary.empty() && !row.IsSet("Anniversary")) row.LeftOut(Quoted("the anniversary", c.anniversary));
  if (!c.categories.empty()) row.LeftOut(Quoted("the categories", Joined(c.categories, ", ")));
  row.Set("Notes", c.notes);
}

void WriteThunderbird(Row& row, const Contact& c) {
  for (int i = 1; i <= 4; ++i)
    SetExtra(row, "Custom " + std::to_string(i), c, "X-CUSTOM" + std::to_string(i));
  row.Set("First Name", c.given_name);
  row.Set("Last Name", c.family_name);
  row.Set("Display Name", c.formatted_name);
  row.Set("Nickname", c.nickname);
  const std::vector<ContactEmail> emails = EmailsInPreference(c);
  for (const ContactEmail& e : emails) SetFree(row, {"Primary Email", "Secondary Email"}, e.address, "e-mail");
  for (const ContactPhone& p : c.phones) {
    const std::vector<std::string> w = Words(p.type);
    // Most types have one column here, so a second mobile number is reported and not put under
    // another kind. A phone without a known type may take the home, work or mobile column, the
    // first that is free.
    if (Has(w, "fax")) SetFree(row, {"Fax Number"}, p.text, "phone");
    else if (Has(w, "cell")) SetFree(row, {"Mobile Number"}, p.text, "phone");
    else if (Has(w, "pager")) SetFree(row, {"Pager Number"}, p.text, "phone");
    else if (Has(w, "work")) SetFree(row, {"Work Phone"}, p.text, "phone");
    else if (Has(w, "home")) SetFree(row, {"Home Phone"}, p.text, "phone");
    else SetFree(row, {"Home Phone", "Work Phone", "Mobile Number"}, p.text, "phone");
  }
  for (const ContactAddress& a : c.addresses) {
    const std::vector<std::string> w = Words(a.type);
    std::string kind = Has(w, "work")   ? FreeOf(row, {"Work City"})
                       : Has(w, "home") ? FreeOf(row, {"Home City"})
                                        : FreeOf(row, {"Home City", "Work City"});
    // A kind is taken once any of its parts is: its city marks it, so that a city-less
    // address still holds its place.
    if (kind.empty()) {
      row.LeftOut(Quoted("the address", OneLine(a)));
      continue;
    }
    kind.resize(kind.size() - std::string_view(" City").size());
    const std::vector<std::string> lines = StreetLines(a);
    // The first street line goes here and the others into "Address 2": the street lines "1 Main
    // St" and "Suite 4" with the PO box "Box 9" give "1 Main St" and "Suite 4, Box 9".
    row.Set(kind + " Address", lines.empty() ? std::string() : lines[0]);
    row.Set(kind + " Address 2",
            lines.size() < 2 ? std::string() : Joined(std::vector<std::string>(lines.begin() + 1, lines.end()), ", "));
    row.Set(kind + " City", a.locality.empty() ? std::string(" ") : a.locality);
    row.Set(kind + " State", a.region);
    row.Set(kind + " ZipCode", a.postcode);
    row.Set(kind + " Country", a.country);
  }
  row.Set("Job Title", c.title);
  row.Set("Department", c.department);
  row.Set("Organization", c.organization);
  for (const std::string& url : c.urls) SetFree(row, {"Web Page 1", "Web Page 2"}, url, "web page");
  // Parts of the contact that this layout has no column for at all, so each one that is filled is
  // reported.
  for (const auto& [what, value] : {std::pair<std::string_view, const std::string*>{"the name prefix", &c.honorific_prefix},
                                    {"the middle name", &c.additional_names},
                                    {"the name suffix", &c.honorific_suffix},
                                    {"the anniversary", &c.anniversary}})
    if (!value->empty()) row.LeftOut(Quoted(what, *value));
  if (!c.categories.empty()) row.LeftOut(Quoted("the categories", Joined(c.categories, ", ")));
  int y, m, d;
  // The date goes into three columns without leading zeros: "1980-04-01" gives 1980, 4 and 1. For
  // "--0401" the year column stays empty, and ContactOf makes "--0401" again from the month and
  // day.
  if (DateParts(c.birthday, y, m, d)) {
    if (y) row.Set("Birth Year", std::to_string(y));
    row.Set("Birth Month", std::to_string(m));
    row.Set("Birth Day", std::to_string(d));
  } else if (!c.birthday.empty()) {
    row.LeftOut(Quoted("the birthday", c.birthday));
  }
  row.Set("Notes", c.notes);
  // The city's placeholder blank marked a kind taken; it is no value.
  for (std::string& f : row.fields())
    if (f == " ") f.clear();
}

}  // namespace

std::optional<CsvLayout> CsvPresetNamed(std::string_view name) {
  // The program's own layout is no preset, so there is no name for it here, and an unknown name
  // gives an empty result. CsvPresetNames repeats these names as text and must be kept in step.
  const std::string n = Lower(Trim(name));
  if (n == "google") return CsvLayout::kGoogle;
  if (n == "outlook") return CsvLayout::kOutlook;
  if (n == "thunderbird") return CsvLayout::kThunderbird;
  return std::nullopt;
}

std::string CsvPresetNames() { return "google, outlook, thunderbird"; }

std::string ContactCsvHeader(CsvLayout layout) {
  std::vector<std::string> names;
  // The own layout begins with the card's members and goes on with OwnColumns. ContactCsvLine puts
  // its records together in the same order, and the two must agree.
  if (layout == CsvLayout::kOwn)
    for (const CardMemberInfo& info : kCardMembers) names.emplace_back(info.name);
  for (std::string_view c : ColumnsOf(layout).columns) names.emplace_back(c);
  // Outlook reads a CSV file as the system's code page unless a byte-order mark says UTF-8.
  return (layout == CsvLayout::kOutlook ? "\xEF\xBB\xBF" : "") + CsvLine(names);
}

std::string ContactCsvLine(CsvLayout layout, const Contact& contact, const CardRecord& card,
                           std::vector<std::string>* left_out) {
  // Indexed by the value of the layout, so the names must stand in the order of CsvLayout's
  // enumerators, with one for each.
  static constexpr std::string_view kPrograms[] = {"this program", "Google", "Outlook", "Thunderbird"};
  Row row(ColumnsOf(layout), kPrograms[static_cast<int>(layout)], left_out);
  switch (layout) {
    case CsvLayout::kOwn: {
      WriteOwn(row, contact);
      std::string line = CardCsvLine(card);
      // Without its line end the card's line can be continued: the comma and the contact's fields
      // follow, and CsvLine ends the joined record.
      line.resize(line.size() - 2);  // its CR LF
      return line + "," + CsvLine(row.fields());
    }
    // A contact without data of its own is replaced by one made from the card, so a card typed in
    // the program is exported too. That contact is a temporary, which lives until the Write call
    // has returned.
    case CsvLayout::kGoogle: WriteGoogle(row, HasContactData(contact) ? contact : ContactOfCard(card)); break;
    case CsvLayout::kOutlook: WriteOutlook(row, HasContactData(contact) ? contact : ContactOfCard(card)); break;
    case CsvLayout::kThunderbird: WriteThunderbird(row, HasContactData(contact) ? contact : ContactOfCard(card)); break;
  }
  return CsvLine(row.fields());
}

}  // namespace qb
