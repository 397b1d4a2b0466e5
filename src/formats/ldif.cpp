/*
 * Turns LDIF text into contacts and a contact back into LDIF text, and guesses a file's format
 * from its first bytes. On reading, data flows from physical lines to unfolded entries to a list
 * of lower-case named, UTF-8 attributes, which ContactOf maps onto one Contact; LdifReader keeps
 * the stream position and line count between calls, so entries come strictly in file order. On
 * writing, WriteLdif picks a value for each attribute and hands it to Put, which chooses plain
 * text or base64 and folds the line. Attributes with no field of their own travel as X-LDIF-
 * extras, built by Extra and taken apart again by LdifExtra.
 */
#include "formats/ldif.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <sstream>

#include "formats/contact_vcard.h"
#include "formats/phone_number.h"
#include "formats/vcard.h"
#include "platform/utf8.h"

namespace qb {

namespace {

// Works byte by byte and keeps the length, so an offset found in the result also fits the
// original; MemberOf relies on this. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Base64 to bytes, blanks and line breaks ignored; false on any other character outside the
// alphabet, or '=' before the end.
bool DecodeBase64(std::string_view text, std::string& out) {
  out.clear();
  // Six bits go in per character and a byte comes out once eight are waiting; older bits shift off
  // the top or are masked away. For "TWE=": T (19) and W (22) give 1238 with 12 bits, 1238 >> 4 is
  // 77, 'M'; E (4) then gives 10 bits, and the byte above the last two is 97, 'a'.
  std::uint32_t bits = 0;
  int count = 0;
  bool padded = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    const std::size_t v = kBase64.find(c);
    // Once '=' has been seen, a further alphabet character fails the whole value. Bits left over
    // at the end are dropped, and the number of '=' is not checked, so "TWE" reads like "TWE=".
    if (v == std::string_view::npos || padded) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return true;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, since the unsigned subtraction would wrap
  // round for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kBase64[(n >> shift) & 63];
  }
  // The loop leaves zero, one or two bytes. One byte fills two characters and takes "==" ('M'
  // becomes "TQ=="), two bytes fill three and take one '='.
  if (i + 1 == bytes.size()) {
    const std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    out += kBase64[(n >> 18) & 63];
    out += kBase64[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    for (int shift : {18, 12, 6}) out += kBase64[(n >> shift) & 63];
    out += '=';
  }
  return out;
}

// A letter, then letters, digits and '-'.
bool IsAttributeName(std::string_view name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
}

// True for one to `most` digits; an empty string is false. A caller wanting an exact length has to
// check the size as well, as ContactOf does for the year.
bool AllDigits(std::string_view s, std::size_t most) {
  return !s.empty() && s.size() <= most &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The decision is made for the value as a whole: a single invalid sequence makes all of it be
// converted from Windows-1252.
std::string Utf8(std::string value) { return IsUtf8(value) ? value : Windows1252ToUtf8(value); }

// What an attribute of an entry gives; the address parts of the two kinds of address.
enum class Part { kStreet, kStreet2, kPostal, kLocality, kRegion, kPostcode, kCountry };

// `home` picks the slot in ContactOf's two-element arrays (0 work, 1 home), `part` the field
// filled there.
struct AddressAttribute {
  bool home;
  Part part;
};

// Keys must be lower case, because lookups use the name that LdifReader::Next has already lowered.
// A key with a capital would never match.
const std::map<std::string, AddressAttribute>& AddressAttributes() {
  static const std::map<std::string, AddressAttribute> kMap = {
      {"street", {false, Part::kStreet}},
      {"streetaddress", {false, Part::kStreet}},
      {"postaladdress", {false, Part::kPostal}},
      {"mozillaworkstreet2", {false, Part::kStreet2}},
      {"streetaddress2", {false, Part::kStreet2}},
      {"l", {false, Part::kLocality}},
      {"locality", {false, Part::kLocality}},
      {"st", {false, Part::kRegion}},
      {"postalcode", {false, Part::kPostcode}},
      {"zip", {false, Part::kPostcode}},
      {"c", {false, Part::kCountry}},
      {"countryname", {false, Part::kCountry}},
      {"mozillahomestreet", {true, Part::kStreet}},
      {"homepostaladdress", {true, Part::kPostal}},
      {"mozillahomestreet2", {true, Part::kStreet2}},
      {"mozillahomelocalityname", {true, Part::kLocality}},
      {"mozillahomestate", {true, Part::kRegion}},
      {"mozillahomepostalcode", {true, Part::kPostcode}},
      {"mozillahomecountryname", {true, Part::kCountry}},
  };
  return kMap;
}

// Maps a lower-case attribute name to the type given to the phone. WriteLdif looks for these same
// words with HasType, so a type renamed here must be renamed there too.
const std::map<std::string, std::string>& PhoneAttributes() {
  static const std::map<std::string, std::string> kMap = {
      {"telephonenumber", "work"}, {"homephone", "home"}, {"mobile", "cell"},          {"cellphone", "cell"},
      {"carphone", "cell"},        {"facsimiletelephonenumber", "fax"}, {"fax", "fax"}, {"pager", "pager"},
      {"pagerphone", "pager"}};
  return kMap;
}

// A changetype that gets this far is "add", as Next drops entries with another one before calling
// ContactOf.
bool ReadOver(const std::string& attr) {
  return attr == "dn" || attr == "objectclass" || attr == "modifytimestamp" || attr == "createtimestamp" ||
         attr == "mozillausehtmlmail" || attr == "xmozillausehtmlmail" || attr == "changetype";
}

struct Attribute {
  int line = 0;
  std::string name;  // lower case, without options
  std::string value;  // UTF-8
};

// The street lines an address attribute gives: postalAddress's "$" parts a line.
std::string StreetOf(const std::string& value, Part part) {
  if (part != Part::kPostal) return value;
  std::string out;
  for (char c : value) out += c == '$' ? '\n' : c;
  std::string trimmed;
  std::size_t start = 0;
  // The bound is <= so that a last piece ending at the end of the text is still handled; there
  // `end` becomes size() and `start` moves past it, which ends the loop. Blank pieces vanish: "1
  // Main St $ Suite 2$$Oslo" gives the lines "1 Main St", "Suite 2" and "Oslo".
  while (start <= out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string_view line = Trim(std::string_view(out).substr(start, end - start));
    if (!line.empty()) trimmed += (trimmed.empty() ? "" : "\n") + std::string(line);
    start = end + 1;
  }
  return trimmed;
}

// Pads a single character, so "4" becomes "04"; an empty or longer string is only trimmed.
std::string TwoDigits(std::string_view s) {
  const std::string t(Trim(s));
  return t.size() == 1 ? "0" + t : t;
}

// A member of a group: "mailto:" the address of a DN with mail=, else the DN.
std::string MemberOf(const std::string& dn) {
  const std::string lower = Lower(dn);
  // A match counts at the very start or after ',' or ' ', so that the tail of a longer attribute
  // name such as "xmail=" is not taken for the address.
  std::size_t at = lower.find("mail=");
  while (at != std::string::npos && at > 0 && lower[at - 1] != ',' && lower[at - 1] != ' ') at = lower.find("mail=", at + 1);
  if (at == std::string::npos) return dn;
  std::string mail;
  for (std::size_t i = at + 5; i < dn.size() && dn[i] != ',' && dn[i] != '+'; ++i) {
    // A backslash is dropped and the character after it taken literally, so an escaped ',' or '+'
    // does not end the address. This undoes the escapes that DnValue writes.
    if (dn[i] == '\\' && i + 1 < dn.size()) ++i;
    mail += dn[i];
  }
  return "mailto:" + std::string(Trim(mail));
}

// LdifExtra is the inverse: it cuts the prefix, lowers the name and unescapes the value. The
// prefix must stay the same in both.
std::string Extra(const std::string& name, const std::string& value) {
  return "X-LDIF-" + Upper(name) + ":" + EscapeText(value);
}

// The contact of an entry's attributes.
Contact ContactOf(const std::vector<Attribute>& attributes) {
  Contact c;
  // These flags need a pass of their own, because attributes may stand in any order: a member line
  // can come before the objectclass that makes the entry a group, and the address type depends on
  // whether any mozilla attribute occurs.
  bool thunderbird = false;
  for (const auto& a : attributes) {
    if (a.name.compare(0, 7, "mozilla") == 0) thunderbird = true;
    if (a.name == "objectclass" && Lower(a.value) == "mozillaabpersonalpha") thunderbird = true;
    if (a.name == "objectclass" && Lower(a.value) == "groupofnames") c.kind = "group";
  }
  std::array<ContactAddress, 2> addresses;  // the work (or only) address, the home address
  // Kept apart from the street until all attributes are read, since the second street line may
  // come before the first.
  std::array<std::string, 2> second_lines;
  std::string display_name;
  // Pointers into `attributes`, null where the part is absent. They stay valid because the vector
  // is not changed during this function.
  std::array<const Attribute*, 3> date{};  // the attributes of year, month and day
  // The first value wins the field; later ones become extras under their own attribute name, so
  // that they are kept and can be written back.
  auto single = [&c](std::string& field, const Attribute& a) {
    if (field.empty()) field = a.value;
    else c.extra.push_back(Extra(a.name, a.value));
  };
  for (const auto& a : attributes) {
    const std::string& n = a.name;
    // Dropping empty values here lets the tests for an empty field below mean "not set yet".
    if (ReadOver(n) || a.value.empty()) continue;
    if (n == "givenname") {
      single(c.given_name, a);
    } else if (n == "sn" || n == "surname") {
      single(c.family_name, a);
    } else if (n == "cn" || n == "commonname") {
      single(c.formatted_name, a);
    } else if (n == "displayname") {
      // Held aside because a cn may still follow; it is used after the loop only if formatted_name
      // is still empty.
      if (display_name.empty()) display_name = a.value;
    } else if (n == "mozillanickname" || n == "xmozillanickname" || n == "nickname") {
      single(c.nickname, a);
    } else if (n == "mail" || n == "mozillasecondemail" || n == "xmozillasecondemail") {
      c.emails.push_back({a.value, "", 0});
    } else if (auto phone = PhoneAttributes().find(n); phone != PhoneAttributes().end()) {
      c.phones.push_back({a.value, ReadPhone(a.value).international, phone->second, 0});
    } else if (auto part = AddressAttributes().find(n); part != AddressAttributes().end()) {
      const std::size_t k = part->second.home ? 1 : 0;
      ContactAddress& address = addresses[k];
      switch (part->second.part) {
        case Part::kStreet:
        case Part::kPostal:
          // The street and postal attributes share this slot: the first one read becomes the
          // street, the second the label, and further ones extras.
          if (address.street.empty()) address.street = StreetOf(a.value, part->second.part);
          else if (address.label.empty()) address.label = StreetOf(a.value, part->second.part);
          else c.extra.push_back(Extra(n, a.value));
          break;
        case Part::kStreet2: second_lines[k] += (second_lines[k].empty() ? "" : "\n") + a.value; break;
        case Part::kLocality: single(address.locality, a); break;
        case Part::kRegion: single(address.region, a); break;
        case Part::kPostcode: single(address.postcode, a); break;
        case Part::kCountry: single(address.country, a); break;
      }
    } else if (n == "o" || n == "company") {
      single(c.organization, a);
    } else if (n == "ou" || n == "department" || n == "orgunit") {
      single(c.department, a);
    } else if (n == "title") {
      single(c.title, a);
    } else if (n == "birthyear" || n == "birthmonth" || n == "birthday") {
      const std::size_t k = n == "birthyear" ? 0 : n == "birthmonth" ? 1 : 2;
      if (!date[k]) date[k] = &a;
      else c.extra.push_back(Extra(n, a.value));
    } else if (n == "anniversary") {
      single(c.anniversary, a);
    } else if (n == "mozillaworkurl" || n == "workurl" || n == "mozillahomeurl" || n == "homeurl") {
      c.urls.push_back(a.value);
    } else if (n == "description") {
      c.notes += (c.notes.empty() ? "" : "\n") + a.value;
    } else if ((n.size() == 14 && n.compare(0, 13, "mozillacustom") == 0 && n[13] >= '1' && n[13] <= '4') ||
               (n.size() == 7 && n.compare(0, 6, "custom") == 0 && n[6] >= '1' && n[6] <= '4')) {
      // Both spellings end in the digit, so "mozillacustom2" and "custom2" alike become X-CUSTOM2.
      c.extra.push_back("X-CUSTOM" + std::string(1, n.back()) + ":" + EscapeText(a.value));
    } else if (n == "member" && c.is_group()) {
      c.members.push_back(MemberOf(a.value));
    } else {
      c.extra.push_back(Extra(n, a.value));
    }
  }
  if (c.formatted_name.empty()) c.formatted_name = display_name;
  // Slot 0 goes first, so the work or untyped address stands before the home one whatever the
  // order in the entry.
  for (std::size_t k = 0; k < 2; ++k) {
    ContactAddress& address = addresses[k];
    if (!second_lines[k].empty()) address.street += (address.street.empty() ? "" : "\n") + second_lines[k];
    // This comparison has to come before the type is set; otherwise an unused home slot would
    // differ from a default address and be added.
    if (address == ContactAddress{}) continue;
    // Without any sign of Thunderbird the first address stays untyped, as plain "street" or "l"
    // does not say that it is a work address.
    address.type = k == 1 ? "home" : thunderbird ? "work" : "";
    c.addresses.push_back(std::move(address));
  }
  // A birthday of digits; parts that are not kept as they are.
  const bool dated = (date[0] || date[1] || date[2]) && (!date[0] || (AllDigits(date[0]->value, 4) && date[0]->value.size() == 4)) &&
                     (!date[1] || AllDigits(date[1]->value, 2)) && (!date[2] || AllDigits(date[2]->value, 2));
  // All or nothing: one part that is not digits of the right length sends every part given to the
  // extras. With no part at all this is false too, and the loop below adds nothing.
  if (dated) {
    const std::string y = date[0] ? date[0]->value : "";
    const std::string m = date[1] ? TwoDigits(date[1]->value) : "", d = date[2] ? TwoDigits(date[2]->value) : "";
    // With a year, "1980", "4" and "1" give "1980-04-01", and year and month alone "1980-04".
    // Without one, "4" and "1" give "--0401", a month alone "--04", and a day alone "---01", where
    // the extra '-' stands for the month.
    if (!y.empty()) c.birthday = y + (m.empty() ? "" : "-" + m + (d.empty() ? "" : "-" + d));
    else c.birthday = "--" + (m.empty() ? "-" : m) + d;
  } else {
    for (const Attribute* part : date)
      if (part) c.extra.push_back(Extra(part->name, part->value));
  }
  return c;
}

}  // namespace

// A problem goes to one place only: with a sink set, problems() stays empty.
void LdifReader::Problem(int line, std::string text) {
  LdifProblem p{line, std::move(text)};
  if (sink_) sink_(std::move(p));
  else problems_.push_back(std::move(p));
}

// Reads straight from the stream buffer. Characters beyond the limit are consumed but not stored,
// so memory stays bounded and the next call still begins at the next line.
bool LdifReader::Physical(std::string& text, bool& cut) {
  text.clear();
  cut = false;
  bool any = false;
  // `c` is an int so that a 0xFF byte in the data is not mistaken for the end of the input.
  for (int c = in_.sbumpc(); c != std::char_traits<char>::eof(); c = in_.sbumpc()) {
    any = true;
    if (c == '\n') break;
    if (text.size() < limits_.longest) text += static_cast<char>(c);
    else cut = true;
  }
  // `any` tells an empty line, which has at least its '\n', from the end of the input.
  if (!any) return false;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  ++taken_;
  // The byte-order mark is looked for in the first physical line alone; the same bytes later in
  // the input are data.
  if (!started_) {
    started_ = true;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  }
  return true;
}

// `first` is 0 until a line of the entry has been met and so also records whether an entry has
// begun. An entry over the limit is still read to its empty line and returned with `over` set and
// no lines, so that the caller can report it and carry on with the next.
bool LdifReader::Entry(std::vector<Line>& lines, int& first, bool& over) {
  lines.clear();
  over = false;
  first = 0;
  std::size_t bytes = 0;
  std::string text, more;
  bool cut = false, more_cut = false;
  while (Physical(text, cut)) {
    const int number = taken_;
    // The lines continuing this one.
    while (in_.sgetc() == ' ') {
      if (!Physical(more, more_cut)) break;
      cut = cut || more_cut;
      // The leading blank of a continuation is the fold mark and not data, hence the - 1 here and
      // the append from position 1. Text that would pass the limit is not appended, only noted in
      // `cut`.
      if (text.size() + more.size() - 1 > limits_.longest) cut = true;
      else text.append(more, 1);
    }
    // Empty lines before an entry are passed over; the first one after it ends it.
    if (text.empty()) {
      if (first != 0) return true;
      continue;
    }
    if (text[0] == '#') continue;
    if (first == 0) first = number;
    // The extra 1 counts the line break, so an entry of very many short lines reaches the limit
    // too.
    bytes += text.size() + 1;
    if (cut || bytes > limits_.longest) {
      over = true;
      lines.clear();
      // clear() alone would keep the storage; this asks for it back while the rest of the long
      // entry is read.
      lines.shrink_to_fit();
      continue;
    }
    if (!over) lines.push_back({number, std::move(text)});
    text.clear();
  }
  // The last entry need not be followed by an empty line; the end of the input closes it as well.
  return first != 0;
}

bool LdifReader::Next(Contact& contact) {
  std::vector<Line> lines;
  int first = 0;
  bool over = false;
  // Entries that give no contact are passed over inside this loop, so false means the end of the
  // input and not a bad entry. `contact` is left untouched in that case.
  while (Entry(lines, first, over)) {
    if (over) {
      ++skipped_;
      Problem(first, "LDIF entry longer than " + SizeText(limits_.longest) + ": entry skipped");
      continue;
    }
    std::vector<Attribute> attributes;
    bool change = false;
    for (auto& line : lines) {
      const std::size_t colon = line.text.find(':');
      if (colon == std::string::npos) {
        Problem(line.number, "no attribute name: line skipped");
        continue;
      }
      std::string name = Lower(Trim(std::string_view(line.text).substr(0, colon)));
      // Options must go before the name is checked, because IsAttributeName does not accept ';'.
      if (const std::size_t semi = name.find(';'); semi != std::string::npos) name.erase(semi);
      if (!IsAttributeName(name)) {
        Problem(line.number, "no attribute name: line skipped");
        continue;
      }
      std::string_view rest = std::string_view(line.text).substr(colon + 1);
      std::string value;
      if (!rest.empty() && rest[0] == ':') {
        // substr(1) steps over the second ':'; blanks after it need no trimming, as the decoder
        // ignores them. A value that fails costs its line, not the entry.
        if (!DecodeBase64(rest.substr(1), value)) {
          Problem(line.number, name + ": not base64: line skipped");
          continue;
        }
      } else if (!rest.empty() && rest[0] == '<') {
        Problem(line.number, name + ": a value by reference is not read: line skipped");
        continue;
      } else {
        while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
        value = std::string(rest);
      }
      // "version: 1" heads the file, not an entry.
      if (name == "version" && attributes.empty() && line.number == first) continue;
      // Only noted here; the entry is dropped once all its lines have been looked at. This must
      // run before the next statement, which moves `name` away.
      if (name == "changetype" && Lower(Trim(value)) != "add") change = true;
      attributes.push_back({line.number, std::move(name), Utf8(std::string(Trim(value)))});
    }
    if (change) {
      Problem(first, "an LDIF change, not an entry: entry skipped");
      continue;
    }
    // Nothing usable was read, as when "version: 1" stands alone above an empty line. No further
    // problem is reported; lines that failed have had theirs.
    if (attributes.empty()) continue;
    Contact c = ContactOf(attributes);
    // Reached, for example, by an entry with just a dn and a person's object classes, since
    // ContactOf reads over both and leaves the contact at its defaults.
    if (c == Contact{}) {
      Problem(first, "entry holds no contact: entry skipped");
      continue;
    }
    // Set only when a contact is returned, so line() keeps belonging to the last contact given
    // even after skipped entries.
    entry_line_ = first;
    contact = std::move(c);
    return true;
  }
  return false;
}

LdifReadResult ReadLdif(std::string_view bytes, RecordLimits limits) {
  std::istringstream in{std::string(bytes)};
  LdifReadResult result;
  LdifReader reader(in, limits);
  // One object serves every round: Next assigns a whole new contact before returning true, so
  // nothing depends on the moved-from state.
  Contact c;
  while (reader.Next(c)) result.contacts.push_back(std::move(c));
  result.problems = std::move(reader.problems());
  return result;
}

namespace {

// A value that LDIF holds as it stands: plain ASCII without control characters, not beginning
// with a blank, ':' or '<', not ending with a blank.
bool Safe(std::string_view value) {
  // Must come first, since front() and back() are undefined on an empty view.
  if (value.empty()) return true;
  if (value.front() == ' ' || value.front() == ':' || value.front() == '<' || value.back() == ' ') return false;
  return std::all_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Line breaks fail this test and so force base64; written plainly, a newline in a note would
    // start a new attribute or end the entry.
    return u >= 0x20 && u < 0x7F;
  });
}

// One attribute's line, folded at 76 octets.
void Put(std::string& out, std::string_view name, std::string_view value) {
  // Lets WriteLdif pass every field without testing it: an unset one produces no line.
  if (value.empty()) return;
  std::string line(name);
  if (Safe(value)) line += ": " + std::string(value);
  else line += ":: " + EncodeBase64(value);
  // Later pieces hold 75 octets because the blank that marks the continuation is the 76th. A line
  // of 200 octets is written as 76, 75 and 49. Values are ASCII by now, so a fold cannot split a
  // UTF-8 character of theirs.
  std::size_t limit = 76;
  std::string_view rest = line;
  while (rest.size() > limit) {
    out.append(rest.substr(0, limit));
    out += "\n ";
    rest.remove_prefix(limit);
    limit = 75;
  }
  out.append(rest);
  out += '\n';
}

// A value inside a DN, its special characters escaped.
std::string DnValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // '#' and a blank matter only at the start and a blank at the end, so those inside stay as
    // they are: "Doe, Jane" becomes "Doe\, Jane".
    if (c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' || c == '=' ||
        (i == 0 && (c == '#' || c == ' ')) || (i + 1 == value.size() && c == ' '))
      out += '\\';
    out += c;
  }
  return out;
}

bool HasType(const std::string& types, std::string_view type) {
  // The commas put round both sides make whole items match: "home" is found in "home,fax" but not
  // in "homepage". Letter case counts.
  return ("," + types + ",").find("," + std::string(type) + ",") != std::string::npos;
}

// The street lines of an address: the first, and the rest with the extended address and the
// post office box as the second.
std::pair<std::string, std::string> Streets(const ContactAddress& a) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= a.street.size()) {
    std::size_t end = a.street.find('\n', start);
    if (end == std::string::npos) end = a.street.size();
    const std::string_view line = Trim(std::string_view(a.street).substr(start, end - start));
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  std::string second;
  // Street "1 Main St" and "Floor 2" with extended address "Suite 5" gives the pair "1 Main St"
  // and "Floor 2, Suite 5".
  for (std::size_t i = 1; i < lines.size(); ++i) second += (second.empty() ? "" : ", ") + lines[i];
  for (const std::string* part : {&a.extended, &a.po_box})
    if (!part->empty()) second += (second.empty() ? "" : ", ") + *part;
  return {lines.empty() ? std::string() : lines[0], second};
}

// Year, month and day of "1980-04-01", "19800401", "1980-04", "1980", "--0401", "--04-01", "--04",
// "---01".
std::array<std::string, 3> DateParts(std::string_view date) {
  std::string digits;
  const bool no_year = date.compare(0, 2, "--") == 0;
  // A time after 'T' is cut off. Any other character apart from digits and '-' makes all three
  // parts empty, and Put then writes no birthday lines.
  for (char c : date.substr(0, date.find('T'))) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c != '-') return {};
  }
  if (no_year && digits.size() == 4) return {"", digits.substr(0, 2), digits.substr(2, 2)};
  // Two digits without a year are ambiguous by count alone; a third leading '-' marks the day, so
  // "--04" is a month and "---01" a day.
  if (no_year && digits.size() == 2) return date.compare(0, 3, "---") == 0 ? std::array<std::string, 3>{"", "", digits}
                                                                            : std::array<std::string, 3>{"", digits, ""};
  // From here the number of digits decides, which is why "1980-04-01" and "19800401" give the same
  // parts. Any count not listed gives empty parts.
  if (!no_year && digits.size() == 8) return {digits.substr(0, 4), digits.substr(4, 2), digits.substr(6, 2)};
  if (!no_year && digits.size() == 6) return {digits.substr(0, 4), digits.substr(4, 2), ""};
  if (!no_year && digits.size() == 4) return {digits, "", ""};
  return {};
}

// The LDIF name of an extra that came from LDIF, with its value; empty for any other extra.
std::pair<std::string, std::string> LdifExtra(const std::string& line) {
  const VCardProperty p = PropertyOfContentLine(line);
  if (p.name.size() == 9 && p.name.compare(0, 8, "X-CUSTOM") == 0 && p.name[8] >= '1' && p.name[8] <= '4')
    return {"mozillaCustom" + p.name.substr(8), UnescapeText(p.value)};
  if (p.name.size() > 7 && p.name.compare(0, 7, "X-LDIF-") == 0) return {Lower(p.name.substr(7)), UnescapeText(p.value)};
  return {};
}

}  // namespace

std::string WriteLdif(const Contact& contact, const CardRecord& card) {
  const Contact c = ContactFilledFromCard(contact, card);
  // The name falls back from the formatted name to given and family name, then the organization,
  // then the first e-mail. The result serves both the dn and the cn, so the two agree.
  std::string name = c.formatted_name;
  if (name.empty()) {
    for (const std::string* part : {&c.given_name, &c.family_name})
      if (!part->empty()) name += (name.empty() ? "" : " ") + *part;
  }
  if (name.empty()) name = c.organization;
  const std::vector<std::string> emails = c.EmailsInPreference();
  if (name.empty() && !emails.empty()) name = emails[0];
  std::string out;
  std::string dn = "cn=" + DnValue(name);
  if (!emails.empty() && !c.is_group()) dn += ",mail=" + DnValue(emails[0]);
  Put(out, "dn", dn);
  std::vector<std::pair<std::string, std::string>> custom, other;
  for (const std::string& line : c.extra) {
    auto [attr, value] = LdifExtra(line);
    // An empty name means the extra did not come from LDIF, so it has no attribute to be written
    // under. The capital C in the test below separates the two lists, as names from X-LDIF- extras
    // are lower case.
    if (attr.empty()) continue;
    (attr.compare(0, 13, "mozillaCustom") == 0 ? custom : other).emplace_back(std::move(attr), std::move(value));
  }
  // The names differ only in their last digit, so this puts custom fields 1 to 4 in order,
  // whatever their order among the extras.
  std::sort(custom.begin(), custom.end());
  if (c.is_group()) {
    out += "objectclass: top\nobjectclass: groupOfNames\n";
    Put(out, "cn", name);
    Put(out, "mozillaNickname", c.nickname);
    Put(out, "description", c.notes);
    for (const std::string& member : c.members) {
      // An address is written as "mail=", which MemberOf turns back into "mailto:". A member
      // containing '=' is taken for a finished DN and not escaped again; anything else becomes the
      // value of a uid.
      if (member.compare(0, 7, "mailto:") == 0) Put(out, "member", "mail=" + DnValue(member.substr(7)));
      else if (member.find('=') != std::string::npos) Put(out, "member", member);
      else Put(out, "member", "uid=" + DnValue(member));
    }
    for (const auto& [attr, value] : other) Put(out, attr, value);
    out += '\n';
    return out;
  }
  out += "objectclass: top\nobjectclass: person\nobjectclass: organizationalPerson\n"
         "objectclass: inetOrgPerson\nobjectclass: mozillaAbPersonAlpha\n";
  Put(out, "givenName", c.given_name);
  Put(out, "sn", c.family_name);
  Put(out, "cn", name);
  Put(out, "mozillaNickname", c.nickname);
  if (!emails.empty()) Put(out, "mail", emails[0]);
  if (emails.size() > 1) Put(out, "mozillaSecondEmail", emails[1]);

  // Thunderbird's five phones: work, home, fax, pager, mobile.
  enum { kWork, kHome, kFax, kPager, kMobile };
  std::array<std::string, 5> phones;
  std::vector<const ContactPhone*> more;
  for (const ContactPhone& p : c.phones) {
    // The order of the tests decides for phones with several types: "home,fax" is a fax, not a
    // home phone. A phone with none of these types counts as work.
    const int slot = HasType(p.type, "fax") ? kFax
                     : HasType(p.type, "pager") ? kPager
                     : (HasType(p.type, "cell") || HasType(p.type, "mobile")) ? kMobile
                     : HasType(p.type, "home") ? kHome : kWork;
    if (phones[slot].empty()) phones[slot] = p.text;
    else more.push_back(&p);
  }
  // Runs after every phone has had its chance at its own kind, so a spare cannot take a place that
  // a later phone belongs in. Three home phones end up as home, work and mobile; a fourth finds no
  // place and is left out. Fax and pager are not filled this way, as that would mislabel the
  // number.
  for (const ContactPhone* p : more) {
    for (int slot : {kWork, kHome, kMobile}) {
      if (phones[slot].empty()) {
        phones[slot] = p->text;
        break;
      }
    }
  }
  Put(out, "telephoneNumber", phones[kWork]);
  Put(out, "homePhone", phones[kHome]);
  Put(out, "facsimileTelephoneNumber", phones[kFax]);
  Put(out, "pager", phones[kPager]);
  Put(out, "mobile", phones[kMobile]);

  const ContactAddress* home = nullptr;
  const ContactAddress* work = nullptr;
  for (const ContactAddress& a : c.addresses) {
    // Two addresses of the same type still both get a place: a second home address takes the work
    // place if that is free, and a second other address the home place.
    if (!home && HasType(a.type, "home")) home = &a;
    else if (!work) work = &a;
    else if (!home) home = &a;
  }
  if (home) {
    const auto [first, second] = Streets(*home);
    Put(out, "mozillaHomeStreet", first);
    Put(out, "mozillaHomeStreet2", second);
    Put(out, "mozillaHomeLocalityName", home->locality);
    Put(out, "mozillaHomeState", home->region);
    Put(out, "mozillaHomePostalCode", home->postcode);
    Put(out, "mozillaHomeCountryName", home->country);
  }
  if (work) {
    const auto [first, second] = Streets(*work);
    Put(out, "street", first);
    Put(out, "mozillaWorkStreet2", second);
    Put(out, "l", work->locality);
    Put(out, "st", work->region);
    Put(out, "postalCode", work->postcode);
    Put(out, "c", work->country);
  }
  Put(out, "title", c.title);
  Put(out, "ou", c.department);
  Put(out, "o", c.organization);
  if (!c.urls.empty()) Put(out, "mozillaWorkUrl", c.urls[0]);
  if (c.urls.size() > 1) Put(out, "mozillaHomeUrl", c.urls[1]);
  const auto date = DateParts(c.birthday);
  Put(out, "birthyear", date[0]);
  Put(out, "birthmonth", date[1]);
  Put(out, "birthday", date[2]);
  Put(out, "anniversary", c.anniversary);
  for (const auto& [attr, value] : custom) Put(out, attr, value);
  Put(out, "description", c.notes);
  for (const auto& [attr, value] : other) Put(out, attr, value);
  // The empty line ends the entry, so the results for several contacts can be joined as they are.
  out += '\n';
  return out;
}

namespace {

// The lines of a file's head, a byte-order mark taken off, each without its line break.
std::vector<std::string_view> HeadLines(std::string_view head) {
  // The lines returned are views into the caller's bytes and live no longer than those. The last
  // one may be cut short where the head ends.
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!head.empty()) {
    const std::size_t end = head.find_first_of("\r\n");
    lines.push_back(head.substr(0, end));
    // Must leave before the step below: npos + 1 wraps to 0, nothing would be removed and the loop
    // would not end.
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

bool LooksLikeVCard(std::string_view head) {
  for (std::string_view line : HeadLines(head)) {
    line = Trim(line);
    if (line.empty()) continue;
    // The first line that is not blank settles the answer. Eleven is the length of "BEGIN:VCARD";
    // a shorter line simply compares unequal.
    return Upper(line.substr(0, 11)) == "BEGIN:VCARD";
  }
  return false;
}

bool LooksLikeLdif(std::string_view head) {
  bool version = false;
  bool comment = false;
  for (std::string_view line : HeadLines(head)) {
    if (comment && !line.empty() && line[0] == ' ') continue;  // a comment's continued line
    comment = false;
    if (Trim(line).empty()) continue;
    if (line[0] == '#') {
      comment = true;
      continue;
    }
    const std::string lower = Lower(line.substr(0, 8));
    // Eight characters were kept because that is the length of "version:". One such line is passed
    // over; a second falls through to the dn test and gives false.
    if (!version && lower.compare(0, 8, "version:") == 0) {
      version = true;
      continue;
    }
    return lower.compare(0, 3, "dn:") == 0;
  }
  // Reached when the head holds no deciding line, for instance when it ends within the opening
  // comments.
  return false;
}

}  // namespace qb
