/*
 * Reads vCard text into cards and writes cards back as 3.0 or 4.0. Reading goes in stages: bytes
 * become physical lines, with one line of lookahead; these are joined to content lines; and a
 * content line either changes the state of the card in progress or becomes a property with its
 * value in UTF-8. Malformed input is reported with its line number and reading goes on. Limits
 * apply during reading, so an overlong line or card is dropped without being held whole. Writing
 * converts between versions where asked, then builds the lines and folds them.
 */
#include "formats/vcard.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>

#include "platform/utf8.h"

namespace qb {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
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
  // A declared Latin name is believed without a test: the bytes C3 A9 marked LATIN1 become "Ã©",
  // while unmarked they are valid UTF-8 and stay "é".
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
    // Two more characters must follow, so an "=" among the last two of the text is copied.
    // "=C3=A9" gives the two bytes of "é"; the character set is applied later by ToUtf8.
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
  // A bare ";" passes unchanged, as it parts components in both versions. "a;b\;c,d" becomes
  // "a;b\;c\,d", and "C:\x" becomes "C:\\x".
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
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
  std::size_t colon = std::string::npos;  // position of the value's ':'
};

// Finds the value's colon, then cuts the head into name and parameters, with quotes shielding both
// ':' and ';'. The line item1.tel;type="work,voice":123 gives group "item1", name "TEL" and a
// parameter TYPE with the value "work,voice". Without a colon the result is empty with colon at
// npos, which callers must test before using it.
Head ParseHead(std::string_view line) {
  Head head;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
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
  // Runs one step past the end so that the last part is pushed too; parts[0] therefore exists even
  // for a line starting with ':'.
  for (std::size_t k = 0; k <= h.size(); ++k) {
    if (k < h.size() && h[k] == '"') quoted = !quoted;
    if (k == h.size() || (h[k] == ';' && !quoted)) {
      parts.push_back(h.substr(start, k - start));
      start = k + 1;
    }
  }
  std::string_view name = Trim(parts[0]);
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
      if (up == "QUOTED-PRINTABLE" || up == "BASE64" || up == "8BIT" || up == "7BIT" || up == "B") {
        param.name = "ENCODING";
      } else {
        param.name = "TYPE";
      }
      param.value = std::string(p);
    } else {
      param.name = Upper(Trim(p.substr(0, eq)));
      std::string value;
      const std::string_view raw = Trim(p.substr(eq + 1));
      for (std::size_t j = 0; j < raw.size(); ++j) {
        const char c = raw[j];
        if (c == '"') continue;
        // The circumflex escapes of parameter values: ^n a line break, ^' a double quote, ^^ itself.
        if (c == '^' && j + 1 < raw.size() && (raw[j + 1] == 'n' || raw[j + 1] == 'N' || raw[j + 1] == '\'' || raw[j + 1] == '^')) {
          const char e = raw[++j];
          value += e == '^' ? '^' : e == '\'' ? '"' : '\n';
          continue;
        }
        value += c;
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
  for (const auto& p : head.parameters) {
    if (p.name == "ENCODING" && EqualNoCase(p.value, encoding)) return true;
  }
  return false;
}

bool IsBlankPrefix(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// The parameters a property keeps once its value is decoded: CHARSET goes, ENCODING stays as
// "b" for base64 and goes when the value was decoded.
std::vector<VCardParameter> KeptParameters(std::vector<VCardParameter>& parameters, bool base64, bool decoded) {
  // The kept entries are moved out of the argument, so PropertyOf reads the character set and the
  // encoding before it calls this.
  std::vector<VCardParameter> kept;
  for (auto& p : parameters) {
    if (p.name == "CHARSET") continue;
    if (p.name == "ENCODING" && base64) p.value = "b";
    else if (p.name == "ENCODING" && decoded) continue;
    kept.push_back(std::move(p));
  }
  return kept;
}

}  // namespace

std::string VCardProperty::Parameter(std::string_view param_name) const { return ParameterOf(parameters, param_name); }

bool VCardProperty::HasType(std::string_view type) const {
  for (const auto& p : parameters) {
    if (p.name != "TYPE") continue;
    std::string_view v = p.value;
    while (!v.empty()) {
      const std::size_t comma = v.find(',');
      if (EqualNoCase(Trim(v.substr(0, comma)), type)) return true;
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
  }
  return false;
}

// The rank from 1, most preferred, to 100: PREF=0 gives 1, while a PREF above 100 or with a
// character that is not a digit gives 100. Without a PREF value the older type "pref" stands for
// 1.
int VCardProperty::Preference() const {
  const std::string pref = Parameter("PREF");
  if (!pref.empty()) {
    int n = 0;
    for (char c : pref) {
      if (c < '0' || c > '9') return 100;
      n = n * 10 + (c - '0');
      // Stopping here also keeps n from overflowing on a long run of digits.
      if (n > 100) return 100;
    }
    return std::max(1, n);
  }
  return HasType("pref") ? 1 : 100;
}

// Names are compared exactly, and the reader stores them in capitals. The pointer goes into
// properties, so it lasts until that vector changes.
const VCardProperty* VCard::Find(std::string_view property_name) const {
  for (const auto& p : properties) {
    if (p.name == property_name) return &p;
  }
  return nullptr;
}

// Bytes put aside by Peek come first. Peek has to run before the first Get, as it does in Read,
// because the byte-order mark is dealt with there. A byte is returned as 0 to 255, so 0xFF is not
// confused with the -1 of the end.
int VCardReader::Get() {
  if (!pending_.empty()) {
    const int c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }
  const int c = in_.sbumpc();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

int VCardReader::Peek() {
  if (!started_) {
    started_ = true;
    // A byte-order mark at the start is skipped; what is not one is read again.
    for (int i = 0; i < 3; ++i) {
      const int c = in_.sbumpc();
      if (c == std::char_traits<char>::eof()) break;
      pending_ += static_cast<char>(c);
    }
    if (pending_ == "\xEF\xBB\xBF") pending_.clear();
  }
  if (!pending_.empty()) return static_cast<unsigned char>(pending_.front());
  const int c = in_.sgetc();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

// Measures the whole line but stores no more than the limit: length, last, blank and colon are
// still updated past it, so that Unfold and RunOn can tell where an overlong line's continuation
// ends.
bool VCardReader::Read(Physical& line) {
  if (Peek() < 0) return false;
  line = Physical{};
  // Split at CRLF, LF or CR.
  for (int c; (c = Get()) >= 0;) {
    if (c == '\n') break;
    if (c == '\r') {
      if (Peek() == '\n') Get();
      break;
    }
    ++line.length;
    line.last = static_cast<char>(c);
    line.blank = line.blank && (c == ' ' || c == '\t');
    // head_tail is a sliding window of the last 16 characters, the length of the word, in capitals
    // and up to the first colon. This finds a quoted-printable line even when the stored text is
    // cut before the word is reached.
    if (!line.colon && c != ':' && !line.quoted_printable) {
      constexpr std::string_view kWord = "QUOTED-PRINTABLE";
      line.head_tail += static_cast<char>(std::toupper(c));
      if (line.head_tail.size() > kWord.size()) line.head_tail.erase(0, 1);
      line.quoted_printable = line.head_tail == kWord;
    }
    line.colon = line.colon || c == ':';
    if (line.text.size() < limits_.longest) line.text += static_cast<char>(c);
    else line.cut = true;
  }
  return true;
}

bool VCardReader::HasNext() {
  if (!has_next_) has_next_ = Read(next_);
  return has_next_;
}

// HasNext must have returned true before. The line ending is counted as one byte, whichever form
// it had.
VCardReader::Physical VCardReader::Take() {
  has_next_ = false;
  ++taken_;
  consumed_ += next_.length + 1;
  return std::move(next_);
}

void VCardReader::Problem(long line, std::string text) {
  VCardProblem problem{static_cast<int>(line), std::move(text)};
  if (sink_) sink_(std::move(problem));
  else problems_.push_back(std::move(problem));
}

// Runs before the next line is read, and again in End and Finish, which close the card themselves.
// The difference of consumed_ and line_start_ includes the lines joined to the first one. Clearing
// line_counts_ makes a second call for the same line add nothing.
void VCardReader::CountCardBytes() {
  // The bytes of the lines read since the last count belong to the card in progress, unless
  // they were a line skipped for its length.
  if (in_card_ && line_counts_) card_bytes_ += consumed_ - line_start_;
  line_counts_ = false;
  if (!in_card_ || card_over_ || card_bytes_ <= limits_.longest) return;
  // Set once, so the problem is reported a single time; reading goes on to END:VCARD without
  // storing properties.
  card_over_ = true;
  card_.properties.clear();
  card_.properties.shrink_to_fit();
  ++skipped_;
  Problem(card_.line, "vCard longer than " + SizeText(limits_.longest) + ": card skipped");
}

// One content line as read: unfolded, and for quoted-printable also joined at soft breaks,
// with its head parsed. Past the limit only its start is kept, to tell what it was.
struct VCardReader::Logical {
  std::string text;
  bool over = false;    // longer than the limit: the rest was read over
  long first = 0;       // its first physical line, from 1
  bool v21 = false;     // read inside a 2.1 card
  Head head;
  bool base64 = false;  // its value is base64 data
};

// Goes on line by line until Handle has put a finished card in out. Progress is kept in the
// members, so the next call resumes after the last line taken, even with a new card already begun.
bool VCardReader::Next(VCard& out) {
  while (!ended_ && (CountCardBytes(), HasNext())) {
    // Each line taken counts toward the card in progress, unless Handle skips it for its
    // length (line_counts_ off).
    line_start_ = consumed_;
    line_counts_ = true;
    const Physical physical = Take();
    if (physical.blank) continue;
    Logical line;
    line.first = taken_;
    line.v21 = in_card_ && card_.version == "2.1";
    Unfold(physical, line);
    line.head = ParseHead(line.text);
    // "B" runs on over unfolded lines in 2.1 alone; elsewhere ENCODING=b is an ordinary value that
    // continues in folded lines.
    line.base64 = IsEncoding(line.head, "BASE64") || (line.v21 && IsEncoding(line.head, "B"));
    if (Handle(line, out)) return true;
  }
  return Finish(out);
}

// Joins the physical lines that belong to the first one. Both kinds of continuation are tried
// until neither applies, and lines are still taken after the limit is passed, so the rest of an
// overlong line is not mistaken for new lines.
void VCardReader::Unfold(const Physical& physical, Logical& line) {
  line.text = physical.text;
  line.over = physical.cut;
  char last = physical.last;
  const auto append = [&](std::string_view piece, bool cut) {
    if (!line.over && !cut && line.text.size() + piece.size() <= limits_.longest) line.text += piece;
    else line.over = true;
  };
  const bool qp = physical.quoted_printable;
  for (;;) {
    // A soft break: the "=" that ends the line is removed and the next line is joined as it
    // stands. "caf=C3=" and "=A9" give "caf=C3=A9".
    if (qp && last == '=' && (line.over || !line.text.empty()) && HasNext()) {
      if (!line.over) line.text.pop_back();
      const Physical more = Take();
      append(more.text, more.cut);
      last = !line.over ? (line.text.empty() ? 0 : line.text.back()) : more.length > 0 ? more.last : last;
      continue;
    }
    if (HasNext() && IsBlankPrefix(next_.text)) {
      const Physical more = Take();
      // 2.1 keeps the leading blank as part of the value, later versions drop that one character:
      // "Hel" and " lo" give "Hel lo" in 2.1 and "Hello" otherwise.
      append(line.v21 ? std::string_view(more.text) : std::string_view(more.text).substr(1), more.cut);
      last = !line.over ? (line.text.empty() ? 0 : line.text.back()) : more.last;
      continue;
    }
    break;
  }
}

// True when out has received a finished card. The order of the tests matters: BEGIN is looked for
// before the check that a card is open, and END, VERSION and nameless lines are sorted out before
// anything is stored as a property.
bool VCardReader::Handle(Logical& line, VCard& out) {
  const Head& head = line.head;
  if (line.over) {
    // The data lines after an overlong base64 line have no colon; unless they are read over here,
    // they would be reported as bad lines one by one.
    if (line.base64 && IsPropertyLine(line)) {
      std::string none;
      RunOn(line, false, none);
    }
    Problem(line.first, TooLong());
    // Takes the skipped line out of the card's size, so one overlong property does not cost the
    // whole card.
    line_counts_ = false;
    return false;
  }
  if (head.colon == std::string::npos) {
    Problem(line.first, "no colon: line skipped");
    return false;
  }
  std::string_view raw = std::string_view(line.text).substr(head.colon + 1);
  if (head.name == "BEGIN" && EqualNoCase(Trim(raw), "VCARD")) return Begin(line.first, out);
  if (!in_card_) {
    Problem(line.first, "outside BEGIN:VCARD and END:VCARD: line skipped");
    return false;
  }
  if (head.name == "END" && EqualNoCase(Trim(raw), "VCARD")) return End(out);
  if (head.name == "VERSION" && head.group.empty()) {
    card_.version = std::string(Trim(raw));
    return false;
  }
  if (head.name.empty()) {
    Problem(line.first, "no property name: line skipped");
    return false;
  }
  std::string data;
  // Comes before the test of card_over_, so a card being skipped still has its data lines
  // consumed.
  if (line.base64 && !RunOn(line, true, data)) {
    Problem(line.first, TooLong());
    line_counts_ = false;
    return false;
  }
  if (card_over_) return false;
  card_.properties.push_back(PropertyOf(line, raw, data));
  return false;
}

std::string VCardReader::TooLong() const { return "longer than " + SizeText(limits_.longest) + ": line skipped"; }

// Tells whether an overlong line would have become a property, by the same conditions that Handle
// tests step by step for a line within the limit.
bool VCardReader::IsPropertyLine(const Logical& line) const {
  const Head& head = line.head;
  const std::string_view value =
      Trim(std::string_view(line.text).substr(std::min(line.text.size(), head.colon + 1)));
  return head.colon != std::string::npos && in_card_ && !head.name.empty() &&
         !((head.name == "BEGIN" || head.name == "END") && EqualNoCase(value, "VCARD")) &&
         !(head.name == "VERSION" && head.group.empty());
}

// Such base64 may continue on lines without a leading blank. No base64 character is a colon, so a
// line with one starts the next property; a blank line ends the data as well. Once the limit is
// passed the lines are still taken, but data is emptied and the result is false.
bool VCardReader::RunOn(const Logical& line, bool keep, std::string& data) {
  if (keep) data = line.text.substr(line.head.colon + 1);
  while (HasNext() && !next_.blank && !next_.colon) {
    const Physical more = Take();
    if (keep && !more.cut && data.size() + more.text.size() <= limits_.longest) {
      data += more.text;
    } else {
      keep = false;
      data.clear();
      data.shrink_to_fit();
    }
  }
  if (HasNext() && next_.blank) Take();
  return keep;
}

// When the previous card lacks its END, that card goes to out and the new one is opened in the
// same call, so the result true speaks of the old card. A card skipped for its size is not given.
bool VCardReader::Begin(long first, VCard& out) {
  const bool had = in_card_ && !card_over_;
  if (in_card_) {
    Problem(first, "BEGIN:VCARD before the END of the card begun on line " + std::to_string(card_.line));
    if (had) Give(out);
  }
  card_ = VCard{};
  card_.line = static_cast<int>(first);
  card_bytes_ = 0;
  card_over_ = false;
  in_card_ = true;
  return had;
}

bool VCardReader::End(VCard& out) {
  // Must come while in_card_ is still set, or the END line would not count; it may also find the
  // card over the limit at this last moment.
  CountCardBytes();
  in_card_ = false;
  if (card_over_) {
    card_ = VCard{};
    return false;
  }
  Give(out);
  return true;
}

// At the end of the input a card still open is given out once; ended_ makes later calls return
// false.
bool VCardReader::Finish(VCard& out) {
  if (ended_) return false;
  ended_ = true;
  CountCardBytes();
  if (in_card_ && !card_over_) {
    in_card_ = false;
    Problem(taken_, "END:VCARD missing for the card begun on line " + std::to_string(card_.line) + ": card kept");
    Give(out);
    return true;
  }
  in_card_ = false;
  return false;
}

void VCardReader::Give(VCard& out) {
  out = std::move(card_);
  card_ = VCard{};
}

// Quoted-printable is undone first, since it hides bytes; then the character set is applied; then,
// for 2.1, the escapes of 3.0 are added. In 2.1 "caf=E9, bar" marked quoted-printable and
// ISO-8859-1 becomes "café\, bar".
VCardProperty VCardReader::PropertyOf(Logical& line, std::string_view raw, const std::string& data) const {
  Head& head = line.head;
  VCardProperty property;
  property.group = std::move(head.group);
  property.name = std::move(head.name);
  const bool quoted_printable = IsEncoding(head, "QUOTED-PRINTABLE");
  const std::string charset = ParameterOf(head.parameters, "CHARSET");
  // Character sets and transfer encodings other than base64 are decoded here (the value is
  // UTF-8 text from now on), so their parameters go.
  const bool decoded = card_.version == "2.1" || quoted_printable;
  property.parameters = KeptParameters(head.parameters, line.base64, decoded);
  if (line.base64) {
    std::string joined;
    // Data lines may be indented, and those blanks are no part of the data.
    for (char c : data) {
      if (c != ' ' && c != '\t') joined += c;
    }
    property.value = std::move(joined);
  } else if (card_.version == "2.1") {
    const std::string text = quoted_printable ? DecodeQuotedPrintable(raw) : std::string(raw);
    property.value = EscapeFrom21(ToUtf8(text, charset));
  } else if (quoted_printable) {
    property.value = ToUtf8(DecodeQuotedPrintable(raw), charset);
  } else {
    property.value = ToUtf8(raw, charset);
  }
  return property;
}

VCardReadResult ReadVCards(std::string_view bytes, RecordLimits limits) {
  VCardReadResult result;
  std::istringstream in{std::string(bytes)};
  VCardReader reader(in, limits);
  VCard card;
  while (reader.Next(card)) result.cards.push_back(std::move(card));
  result.problems = std::move(reader.problems());
  return result;
}

// Meant for plain text, once: text that is escaped already would have its backslashes doubled.
// "Smith, J; x" becomes "Smith\, J\; x".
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
    // A lone backslash at the end stays; otherwise the character after a backslash is taken
    // literally, except that n and N mean a line break.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    if (next == 'n' || next == 'N') out += '\n';
    else out += next;
  }
  return out;
}

// Cuts at the semicolons first and unescapes the pieces afterwards, since after unescaping "\;"
// would look like a separator. "a\;b;;c" gives "a;b", "" and "c"; an empty value gives one empty
// component.
std::vector<std::string> SplitComponents(std::string_view value) {
  std::vector<std::string> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\') {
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
    if (i > 0) out += ';';
    out += EscapeText(components[i]);
  }
  return out;
}

// Adds the value untouched, so it must be escaped already; the line is not folded and has no
// ending yet.
std::string ContentLine(const VCardProperty& property) {
  std::string line;
  if (!property.group.empty()) line += property.group + ".";
  line += property.name;
  for (const auto& p : property.parameters) {
    line += ';';
    line += p.name;
    line += '=';
    line += ParameterValue(p);
  }
  line += ':';
  line += property.value;
  return line;
}

std::string ParameterValue(const VCardParameter& parameter) {
  const std::string& v = parameter.value;
  // TYPE and PID are lists: their commas part the values.
  const bool list = parameter.name == "TYPE" || parameter.name == "PID";
  // A comma forces quotes except in a list, where quoting would make "work,voice" one value; ':'
  // and ';' force them in both cases because ParseHead cuts there.
  const bool quote = v.find_first_of(list ? ":;" : ":;,") != std::string::npos;
  std::string out;
  if (quote) out += '"';
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '\n') {
      out += "^n";
    } else if (c == '\r') {
      if (i + 1 < v.size() && v[i + 1] == '\n') continue;
      out += "^n";
    } else if (c == '"') {
      out += "^'";
    } else if (c == '^' && i + 1 < v.size() && (v[i + 1] == 'n' || v[i + 1] == 'N' || v[i + 1] == '\'' || v[i + 1] == '^')) {
      out += "^^";
    } else {
      out += c;
    }
  }
  if (quote) out += '"';
  return out;
}

// Takes an unfolded line and decodes nothing in the value; a line without a colon gives a property
// with an empty name.
VCardProperty PropertyOfContentLine(std::string_view line) {
  const Head head = ParseHead(line);
  if (head.colon == std::string::npos) return {};
  return {head.group, head.name, head.parameters, std::string(line.substr(head.colon + 1))};
}

// A line of 160 ASCII octets becomes pieces of 75, 74 and 11, the later ones after a blank. The
// line ending does not count toward the 75.
std::string FoldContentLine(std::string_view line) {
  std::string out;
  std::size_t limit = 75;
  while (line.size() > limit) {
    // The back-off stops at 1, so the loop goes forward even on text made of stray continuation
    // bytes.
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

// Writes the properties as they stand under VERSION:3.0, whatever card.version says; the overload
// with a version converts them first.
std::string WriteVCard(const VCard& card) {
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  for (const auto& p : card.properties) out += FoldContentLine(ContentLine(p));
  out += "END:VCARD\r\n";
  return out;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void EraseParameter(std::vector<VCardParameter>& params, std::string_view name) {
  params.erase(std::remove_if(params.begin(), params.end(), [&](const VCardParameter& p) { return p.name == name; }),
               params.end());
}

// Takes `type` out of every TYPE list (dropping a list left empty); true when it was there.
bool TakeType(std::vector<VCardParameter>& params, std::string_view type) {
  bool found = false;
  for (auto& p : params) {
    if (p.name != "TYPE") continue;
    std::string kept;
    std::string_view v = p.value;
    while (true) {
      const std::size_t comma = v.find(',');
      const std::string_view item = v.substr(0, comma);
      if (EqualNoCase(Trim(item), type)) {
        found = true;
      } else if (!Trim(item).empty()) {
        kept += (kept.empty() ? "" : ",") + std::string(item);
      }
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
    p.value = kept;
  }
  // "HOME,pref" without "pref" is "HOME"; a list of "pref" alone is left empty here, and its
  // parameter goes.
  if (found) {
    params.erase(std::remove_if(params.begin(), params.end(),
                                [](const VCardParameter& p) { return p.name == "TYPE" && p.value.empty(); }),
                 params.end());
  }
  return found;
}

void AddType(std::vector<VCardParameter>& params, std::string_view type) {
  for (auto& p : params) {
    if (p.name == "TYPE") {
      p.value += (p.value.empty() ? "" : ",") + std::string(type);
      return;
    }
  }
  params.push_back({"TYPE", std::string(type)});
}

// "+44 20 7946 0958": a plus, then digits with the blanks, dashes, dots and brackets a number
// is written with, at least one digit.
bool IsGlobalNumber(std::string_view text) {
  // A letter makes it no global number, so "+1 555 0100 x12" stays text in To40.
  if (text.size() < 2 || text[0] != '+') return false;
  bool digit = false;
  for (char c : text.substr(1)) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')') return false;
  }
  return digit;
}

bool IsBinary(const std::string& name) { return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY"; }

std::string MediaKind(const std::string& name) {
  if (name == "SOUND") return "audio/";
  if (name == "KEY") return "application/";
  return "image/";
}

// 3.0 forms into 4.0 forms, for one property.
void To40(VCardProperty& p) {
  if (p.name == "X-ANNIVERSARY") p.name = "ANNIVERSARY";
  else if (p.name == "X-ADDRESSBOOKSERVER-KIND") p.name = "KIND", p.value = Lower(p.value);
  else if (p.name == "X-ADDRESSBOOKSERVER-MEMBER") p.name = "MEMBER";
  // TakeType stands first so that "pref" leaves the list even when a PREF is there already; that
  // PREF is then kept as it is.
  if (TakeType(p.parameters, "pref") && p.Parameter("PREF").empty()) p.parameters.push_back({"PREF", "1"});
  if (p.name == "TEL" && p.Parameter("VALUE").empty()) {
    // Trim returns a view into the temporary of UnescapeText, so the copy has to be made in this
    // same expression.
    const std::string text(Trim(UnescapeText(p.value)));
    if (IsGlobalNumber(text)) {
      std::string uri = "tel:";
      // A URI holds no blanks: "+44 20 7946 0958" becomes "tel:+44-20-7946-0958".
      for (char c : text) uri += c == ' ' ? '-' : c;
      p.parameters.push_back({"VALUE", "uri"});
      p.value = uri;
    }
  }
  if (IsBinary(p.name) && EqualNoCase(p.Parameter("ENCODING"), "b")) {
    // The first TYPE value names the format: PHOTO with "JPEG" gives "data:image/jpeg;base64,", a
    // value with '/' is used whole, and none gives application/octet-stream.
    std::string type = Lower(p.Parameter("TYPE"));
    const std::size_t comma = type.find(',');
    if (comma != std::string::npos) type.erase(comma);
    const std::string media = type.empty() ? "application/octet-stream"
                              : type.find('/') != std::string::npos ? type : MediaKind(p.name) + type;
    EraseParameter(p.parameters, "ENCODING");
    if (!type.empty()) TakeType(p.parameters, type);
    p.value = "data:" + media + ";base64," + p.value;
  }
}

// 4.0 forms into 3.0 forms, for one property.
void To30(VCardProperty& p) {
  if (p.name == "ANNIVERSARY") p.name = "X-ANNIVERSARY";
  else if (p.name == "KIND") p.name = "X-ADDRESSBOOKSERVER-KIND";
  else if (p.name == "MEMBER") p.name = "X-ADDRESSBOOKSERVER-MEMBER";
  // PREF=1 becomes the type "pref"; another rank stays as the parameter PREF.
  if (p.Parameter("PREF") == "1") {
    EraseParameter(p.parameters, "PREF");
    AddType(p.parameters, "pref");
  }
  if (p.name == "TEL" && EqualNoCase(p.Parameter("VALUE"), "uri") && p.value.size() > 4 &&
      EqualNoCase(std::string_view(p.value).substr(0, 4), "tel:")) {
    std::string number = p.value.substr(4);
    const std::size_t semi = number.find(';');
    std::string ext;
    if (semi != std::string::npos) {
      const std::string rest = Lower(number.substr(semi));
      const std::size_t at = rest.find(";ext=");
      // For "tel:+1-555-0100;ext=12" semi is 11 and at is 0, so the text from 16 on is taken,
      // "12", and the result reads "+1-555-0100 ext. 12". When no further ';' follows, npos less a
      // few is still large enough for substr to run to the end.
      if (at != std::string::npos) ext = number.substr(semi + at + 5, rest.find(';', at + 1) - at - 5);
      number.erase(semi);
    }
    if (!ext.empty()) number += " ext. " + ext;
    EraseParameter(p.parameters, "VALUE");
    p.value = EscapeText(number);
  }
  if (IsBinary(p.name) && p.value.size() > 5 && EqualNoCase(std::string_view(p.value).substr(0, 5), "data:")) {
    const std::size_t comma = p.value.find(',');
    const std::string head = p.value.substr(5, comma == std::string::npos ? std::string::npos : comma - 5);
    const std::size_t base64 = Lower(head).rfind(";base64");
    // ";base64" must end the part before the comma, or the URI stays as it is. In
    // "image/jpeg;base64" it is found at 10, and 10 + 7 is the whole length of 17.
    if (comma != std::string::npos && base64 != std::string::npos && base64 + 7 == head.size()) {
      std::string media = head.substr(0, base64);
      const std::size_t slash = media.find('/');
      std::string type = slash == std::string::npos ? media : media.substr(slash + 1);
      EraseParameter(p.parameters, "VALUE");
      p.parameters.push_back({"ENCODING", "b"});
      // image/jpeg gives TYPE=JPEG; octet-stream is what To40 writes when no type is known, so it
      // gives no TYPE.
      if (!type.empty() && type != "octet-stream") p.parameters.push_back({"TYPE", Upper(type)});
      p.value = p.value.substr(comma + 1);
    }
  }
}

}  // namespace

void ToVersion(VCard& card, VCardVersion version) {
  card.version = version == VCardVersion::k40 ? "4.0" : "3.0";
  for (auto& p : card.properties) {
    if (version == VCardVersion::k40) To40(p);
    else To30(p);
  }
}

std::string WriteVCard(const VCard& card, VCardVersion version) {
  // Converts a copy, so the caller's card keeps its version and its properties.
  VCard v = card;
  ToVersion(v, version);
  std::string out = version == VCardVersion::k40 ? "BEGIN:VCARD\r\nVERSION:4.0\r\n" : "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  for (const auto& p : v.properties) out += FoldContentLine(ContentLine(p));
  out += "END:VCARD\r\n";
  return out;
}

}  // namespace qb
