/*
 * Reads vCard bytes into cards and writes cards back as text. ReadVCards splits the input into
 * physical lines, joins them into logical ones, parses the head of each, and then either changes
 * the state of the current card or adds a property to it. The version seen so far in the card
 * decides how lines are joined and values decoded, so the order of lines matters. Values are kept
 * escaped throughout; SplitComponents and UnescapeText turn them into plain text, and
 * JoinComponents and EscapeText go the other way. WriteVCard builds each content line before
 * folding it.
 */
#include "formats/vcard.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/utf8.h"

namespace qb {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  // toupper is undefined for negative values, which bytes from 0x80 up would be where char is
  // signed; hence the cast.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Windows-1252 agrees with ISO-8859-1 everywhere but 0x80-0x9F, where ISO-8859-1 has control
// codes that no vCard means: both are read as Windows-1252.
// Bytes of a value in the named character set as UTF-8. UTF-8 (named or not) that is not
// valid is read as Windows-1252, as is every Latin-1 name.
std::string ToUtf8(std::string_view bytes, std::string_view charset) {
  const std::string cs = Upper(charset);
  const bool latin = cs == "ISO-8859-1" || cs == "ISO8859-1" || cs == "LATIN1" || cs == "WINDOWS-1252" ||
                     cs == "CP1252" || cs == "ISO-8859-15";
  // A Latin name wins even if the bytes happen to be valid UTF-8. With any other name, known or
  // not, only the validity of the bytes decides.
  if (!latin && IsUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Quoted-printable to bytes; an "=" not followed by two hex digits is kept as it is.
std::string DecodeQuotedPrintable(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be inside the text, so an "=" among the last two characters is copied. The
    // result is bytes, not characters: "=C3=A9" gives the two bytes of "é", which is why the
    // character set is converted after this step.
    if (s[i] == '=' && i + 2 < s.size()) {
      const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A 2.1 value (decoded, UTF-8) in the escaped form of 3.0: 2.1 knows only "\;" as an escape,
// and holds line breaks as they are.
std::string EscapeFrom21(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // The pair is copied whole, so the semicolon stays escaped. A bare ";" falls to the last
    // branch and goes on separating components, while any other backslash is doubled: "C:\dir"
    // becomes "C:\\dir".
    if (c == '\\' && i + 1 < s.size() && s[i + 1] == ';') {
      out += "\\;";
      ++i;
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == ',') {
      out += "\\,";
    } else if (c == '\r') {
      out += "\\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// The head of a content line: everything before the first ':' outside double quotes.
struct Head {
  std::string group;
  std::string name;
  std::vector<VCardParameter> parameters;
  // Stays npos when the line has no colon outside quotes; the other fields are then empty and the
  // caller skips the line.
  std::size_t colon = std::string::npos;  // position of the value's ':'
};

Head ParseHead(std::string_view line) {
  Head head;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    // A quoted parameter value may hold a colon, so only one outside quotes ends the head. A quote
    // that is never closed hides every later colon, and the line counts as having none.
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) break;
  }
  if (i == line.size()) return head;
  head.colon = i;
  std::string_view h = line.substr(0, i);
  // Split the head at ';' outside quotes.
  std::vector<std::string_view> parts;
  quoted = false;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is stored too. This also means that there is
  // at least one part, even for an empty head, and parts[0] below is valid.
  for (std::size_t k = 0; k <= h.size(); ++k) {
    if (k < h.size() && h[k] == '"') quoted = !quoted;
    if (k == h.size() || (h[k] == ';' && !quoted)) {
      parts.push_back(h.substr(start, k - start));
      start = k + 1;
    }
  }
  std::string_view name = Trim(parts[0]);
  // "item1.EMAIL" gives the group "item1" and the name "EMAIL"; with several dots, the last one
  // divides.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    head.group = std::string(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  head.name = Upper(name);
  for (std::size_t k = 1; k < parts.size(); ++k) {
    std::string_view p = Trim(parts[k]);
    if (p.empty()) continue;
    const std::size_t eq = p.find('=');
    VCardParameter param;
    if (eq == std::string_view::npos) {
      // A bare type of 2.1 ("HOME"), or of a careless writer in a later version.
      const std::string up = Upper(p);
      // Sorting bare words here lets the rest of the reader test only named parameters: ";HOME"
      // reads like TYPE=HOME and ";BASE64" like ENCODING=BASE64.
      if (up == "QUOTED-PRINTABLE" || up == "BASE64" || up == "8BIT" || up == "7BIT" || up == "B") {
        param.name = "ENCODING";
      } else {
        param.name = "TYPE";
      }
      param.value = std::string(p);
    } else {
      param.name = Upper(Trim(p.substr(0, eq)));
      std::string value;
      bool q = false;
      for (char c : Trim(p.substr(eq + 1))) {
        // Quotes are dropped from the stored value; ContentLine puts them back where the value
        // needs them.
        if (c == '"') q = !q;
        else value += c;
      }
      param.value = value;
    }
    head.parameters.push_back(std::move(param));
  }
  return head;
}

std::string ParameterOf(const std::vector<VCardParameter>& params, std::string_view name) {
  for (const auto& p : params) {
    if (p.name == name) return p.value;
  }
  return {};
}

bool IsEncoding(const Head& head, std::string_view encoding) {
  // Looks at every ENCODING parameter, where ParameterOf would stop at the first.
  for (const auto& p : head.parameters) {
    if (p.name == "ENCODING" && EqualNoCase(p.value, encoding)) return true;
  }
  return false;
}

bool HasQuotedPrintable(std::string_view line) {
  // Cheap test before parsing: the word must be there.
  std::string up = Upper(line.substr(0, std::min<std::size_t>(line.find(':'), line.size())));
  return up.find("QUOTED-PRINTABLE") != std::string::npos;
}

// Physical lines: split at CRLF, LF or CR.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
  // The views point into the caller's bytes, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\r') {
      lines.push_back(bytes.substr(start, i - start));
      // Takes CRLF as one break; otherwise each would add an empty line, and an empty line ends
      // base64 data in ReadVCards.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

bool IsBlankPrefix(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

}  // namespace

std::string VCardProperty::Parameter(std::string_view param_name) const { return ParameterOf(parameters, param_name); }

bool VCardProperty::HasType(std::string_view type) const {
  for (const auto& p : parameters) {
    if (p.name != "TYPE") continue;
    std::string_view v = p.value;
    while (!v.empty()) {
      const std::size_t comma = v.find(',');
      // When there is no comma, substr with npos takes the whole rest, so a single type and the
      // last of a list go the same way.
      if (EqualNoCase(Trim(v.substr(0, comma)), type)) return true;
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
  }
  return false;
}

int VCardProperty::Preference() const {
  const std::string pref = Parameter("PREF");
  if (!pref.empty()) {
    int n = 0;
    for (char c : pref) {
      // Anything but digits counts as no preference. Stopping above 100 also keeps n from
      // overflowing on a long run of digits. PREF=0 is raised to 1, and a PREF parameter outweighs
      // TYPE=pref.
      if (c < '0' || c > '9') return 100;
      n = n * 10 + (c - '0');
      if (n > 100) return 100;
    }
    return std::max(1, n);
  }
  return HasType("pref") ? 1 : 100;
}

// The comparison is exact, so the name must be given in upper case. The pointer is into
// `properties` and does not survive a change to that vector.
const VCardProperty* VCard::Find(std::string_view property_name) const {
  for (const auto& p : properties) {
    if (p.name == property_name) return &p;
  }
  return nullptr;
}

VCardReadResult ReadVCards(std::string_view bytes) {
  VCardReadResult result;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  const std::vector<std::string_view> lines = SplitLines(bytes);
  // Takes an index into `lines`, from 0, and stores the line number from 1.
  const auto problem = [&](std::size_t line, std::string text) {
    result.problems.push_back({static_cast<int>(line + 1), std::move(text)});
  };

  bool in_card = false;
  VCard card;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::size_t first = i;
    std::string_view physical = lines[i++];
    if (Trim(physical).empty()) continue;
    // Becomes true only after the VERSION line has been read, so properties before it, and cards
    // without one, are unfolded by the rules of 3.0 and 4.0.
    const bool v21 = in_card && card.version == "2.1";

    // The logical line: unfolded, and for quoted-printable also joined at soft breaks.
    std::string line(physical);
    const bool qp = HasQuotedPrintable(line);
    for (;;) {
      // Tested before folding, so a continuation that begins with a blank keeps it: "one="
      // followed by " two" gives "one two". The loop then looks at the end of the added line, so
      // any number of soft breaks are joined. An "=" on the last line of the input stays.
      if (qp && !line.empty() && line.back() == '=' && i < lines.size()) {
        line.pop_back();
        line += lines[i++];
        continue;
      }
      if (i < lines.size() && IsBlankPrefix(lines[i])) {
        // "ab" followed by " cd" gives "ab cd" in 2.1 and "abcd" otherwise.
        line += v21 ? lines[i] : lines[i].substr(1);
        ++i;
        continue;
      }
      break;
    }

    Head head = ParseHead(line);
    if (head.colon == std::string::npos) {
      problem(first, "no colon: line skipped");
      continue;
    }
    // A view into `line`, which must not change while the value is being decoded.
    std::string_view raw = std::string_view(line).substr(head.colon + 1);

    if (head.name == "BEGIN" && EqualNoCase(Trim(raw), "VCARD")) {
      // The unfinished card is kept as it stands, and the new one starts empty.
      if (in_card) {
        problem(first, "BEGIN:VCARD before the END of the card begun on line " + std::to_string(card.line));
        result.cards.push_back(std::move(card));
      }
      card = VCard{};
      card.line = static_cast<int>(first + 1);
      in_card = true;
      continue;
    }
    if (!in_card) {
      problem(first, "outside BEGIN:VCARD and END:VCARD: line skipped");
      continue;
    }
    if (head.name == "END" && EqualNoCase(Trim(raw), "VCARD")) {
      result.cards.push_back(std::move(card));
      card = VCard{};
      in_card = false;
      continue;
    }
    // Kept apart from the properties, since WriteVCard writes a VERSION line of its own. One with
    // a group is stored like any other property.
    if (head.name == "VERSION" && head.group.empty()) {
      card.version = std::string(Trim(raw));
      continue;
    }
    if (head.name.empty()) {
      problem(first, "no property name: line skipped");
      continue;
    }

    VCardProperty property;
    // Only the group and the name are moved out here; the encoding and character set tests below
    // still read head.parameters.
    property.group = std::move(head.group);
    property.name = std::move(head.name);
    // Outside 2.1, ENCODING=b takes the plain path at the end: the folds are already undone, and
    // base64 is ASCII, so ToUtf8 returns it unchanged.
    const bool base64 = IsEncoding(head, "BASE64") || (v21 && IsEncoding(head, "B"));
    const bool quoted_printable = IsEncoding(head, "QUOTED-PRINTABLE");
    // Copied before the loop below drops the CHARSET parameter, because the conversion of the
    // value still needs it.
    const std::string charset = ParameterOf(head.parameters, "CHARSET");
    {
      // Character sets and transfer encodings other than base64 are decoded here (the value is
      // UTF-8 text from now on), so their parameters go.
      const bool decoded = card.version == "2.1" || quoted_printable;
      std::vector<VCardParameter> kept;
      for (auto& p : head.parameters) {
        if (p.name == "CHARSET") continue;
        // Both spellings become "b", the one that 3.0 uses, so the property can be written out as
        // it is.
        if (p.name == "ENCODING" && base64) p.value = "b";
        else if (p.name == "ENCODING" && decoded) continue;
        kept.push_back(std::move(p));
      }
      head.parameters = std::move(kept);
    }
    property.parameters = std::move(head.parameters);

    if (base64) {
      // The data may run on over lines of its own up to an empty line (2.1).
      std::string data(raw);
      // A colon cannot occur in base64, so a line that has one is taken as the next property even
      // if the empty line is missing.
      while (i < lines.size() && !Trim(lines[i]).empty() && lines[i].find(':') == std::string_view::npos) {
        data += lines[i++];
      }
      if (i < lines.size() && Trim(lines[i]).empty()) ++i;
      std::string joined;
      for (char c : data) {
        if (c != ' ' && c != '\t') joined += c;
      }
      property.value = std::move(joined);
    } else if (card.version == "2.1") {
      // The order matters: transfer encoding, then character set, then escaping. "Main
      // St=0D=0ATown" first gets a real CRLF, which EscapeFrom21 then turns into one "\n" escape;
      // escaping first would leave the line break raw in the value.
      const std::string decoded = quoted_printable ? DecodeQuotedPrintable(raw) : std::string(raw);
      property.value = EscapeFrom21(ToUtf8(decoded, charset));
    } else if (quoted_printable) {
      property.value = ToUtf8(DecodeQuotedPrintable(raw), charset);
    } else {
      property.value = ToUtf8(raw, charset);
    }
    card.properties.push_back(std::move(property));
  }
  if (in_card) {
    // Names the last line of the input, as that is where the END was missed.
    problem(lines.empty() ? 0 : lines.size() - 1,
            "END:VCARD missing for the card begun on line " + std::to_string(card.line) + ": card kept");
    result.cards.push_back(std::move(card));
  }
  return result;
}

std::string EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ',': out += "\\,"; break;
      case ';': out += "\\;"; break;
      case '\r':
        out += "\\n";
        // CRLF, CR and LF all become one "\n" escape, so UnescapeText gives back a plain LF
        // whichever it was.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    // "\n" and "\N" are the only escapes with a meaning of their own; for the others the character
    // after the backslash is the text itself.
    if (next == 'n' || next == 'N') out += '\n';
    else out += next;
  }
  return out;
}

// Splits before unescaping, since afterwards an escaped semicolon would look like a separator:
// "a\;b;c" gives "a;b" and "c". An empty value gives one empty component.
std::vector<std::string> SplitComponents(std::string_view value) {
  std::vector<std::string> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\') {
      // Together with the loop's own step this passes over the escaped character, so it cannot end
      // a component.
      ++i;
      continue;
    }
    if (i == value.size() || value[i] == ';') {
      components.push_back(UnescapeText(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  return components;
}

std::string JoinComponents(const std::vector<std::string>& components) {
  std::string out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    // The separator goes between components, even empty ones: "Doe", "John", "", "" gives
    // "Doe;John;;", which keeps each position in a structured value.
    if (i > 0) out += ';';
    out += EscapeText(components[i]);
  }
  return out;
}

std::string ContentLine(const VCardProperty& property) {
  std::string line;
  if (!property.group.empty()) line += property.group + ".";
  line += property.name;
  for (const auto& p : property.parameters) {
    line += ';';
    line += p.name;
    line += '=';
    // Without the quotes, ParseHead would end the parameter at the ";" or the head at the ":". A
    // comma alone brings no quotes, so "work,voice" is still written as a list.
    if (p.value.find_first_of(":;") != std::string::npos) line += "\"" + p.value + "\"";
    else line += p.value;
  }
  line += ':';
  // Written without escaping, so the value must already be in escaped form.
  line += property.value;
  return line;
}

std::string FoldContentLine(std::string_view line) {
  std::string out;
  std::size_t limit = 75;
  while (line.size() > limit) {
    // line[cut] is the first byte of the next piece and exists because the line is longer than the
    // limit. With 74 ASCII characters before an "é", line[75] is its second byte, so the cut moves
    // back to 74 and the whole letter goes to the next piece.
    std::size_t cut = limit;
    // Never inside a UTF-8 sequence: back off to the start of the character.
    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut));
    out += "\r\n ";
    line.remove_prefix(cut);
    limit = 74;  // the leading blank takes one octet of the 75
  }
  out.append(line);
  out += "\r\n";
  return out;
}

std::string WriteVCard(const VCard& card) {
  // The version is fixed, whatever card.version holds; this works because the values are kept in
  // the escaped form of 3.0.
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  for (const auto& p : card.properties) out += FoldContentLine(ContentLine(p));
  out += "END:VCARD\r\n";
  return out;
}

}  // namespace qb
