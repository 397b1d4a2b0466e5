// vCard text: a reader for versions 2.1, 3.0 and 4.0 and a writer for 3.0 and 4.0. The reader
// turns any bytes into cards made of properties and never fails: what it cannot read is skipped
// and named in a problem with its line number. Every value it returns is UTF-8 in the escaped text
// form of 3.0 (\\ \, \; \n), whatever version, transfer encoding and character set it came in,
// so a property read from any version can be written back into a 3.0 card unchanged.
//
// A content line (after unfolding):
//
//   [group "."] name *(";" param) ":" value
//   param = name "=" value ["," value ...] | bare type (2.1 only: "TEL;HOME;VOICE:...")
//
//   unfolding  3.0/4.0: a line break followed by one space or tab is removed with that one
//              character. 2.1: the line break alone is removed (its blank stays), and a
//              QUOTED-PRINTABLE value also goes on after a soft break ("=" at the line's end).
//   2.1        ENCODING=QUOTED-PRINTABLE (or a bare QUOTED-PRINTABLE) is decoded; CHARSET=UTF-8,
//              ISO-8859-1 (read as Windows-1252, which contains it) are converted to UTF-8, as is
//              a value with no CHARSET that is not valid UTF-8. ENCODING=BASE64 values run on
//              over the following lines up to an empty line; they are joined without blanks and
//              kept as ENCODING=b. ENCODING and CHARSET are dropped from the parameters of the
//              properties read (the value no longer needs them); bare types become TYPE=...
//   3.0/4.0    a line that is not valid UTF-8 is read as Windows-1252.
//
// In parameter values, quotes are removed and ^n ^' ^^ read as a line break, '"' and '^'.
//
// Line breaks may be CRLF, LF or CR. A UTF-8 byte-order mark at the start is skipped.
//
// Limits (formats/record_limits.h), for what an import reads: a content line longer than 4
// MiB after unfolding (a 2.1 base64 value with the lines it runs on over) is skipped, "longer
// than 4 MiB: line skipped", and the card keeps the rest; a vCard whose other lines, BEGIN to
// END, come to more than 4 MiB is skipped, "vCard longer than 4 MiB: card skipped" (named at
// its BEGIN line). So reading holds about 4 MiB of a card at most, however long its lines.
// ReadVCards, given bytes already in memory, takes no limits unless told.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/record_limits.h"

namespace qb {

struct VCardParameter {
  std::string name;   // upper case: "TYPE"
  std::string value;  // as written, quotes removed: "work,voice"
};

struct VCardProperty {
  std::string group;  // "item1" of "item1.EMAIL"; usually empty
  std::string name;   // upper case: "TEL"
  std::vector<VCardParameter> parameters;
  std::string value;  // UTF-8, escaped text form (see the top of this file)

  // The value of the first parameter of that name (upper case), or empty.
  std::string Parameter(std::string_view name) const;
  // Whether any TYPE parameter lists `type` (case-insensitive), as TYPE=a,b or TYPE=a;TYPE=b.
  bool HasType(std::string_view type) const;
  // The preference of this property among others of its name: PREF=n gives n, TYPE=pref 1,
  // neither 100 (the least preferred).
  int Preference() const;
};

struct VCard {
  std::string version;  // as the VERSION line gave it ("2.1", "3.0", "4.0"), empty if none
  std::vector<VCardProperty> properties;  // in file order, without BEGIN, VERSION and END
  int line = 0;  // the line of its BEGIN:VCARD, from 1

  // The first property of that name, or null.
  const VCardProperty* Find(std::string_view name) const;
};

struct VCardProblem {
  int line = 0;  // from 1
  std::string text;
};

struct VCardReadResult {
  std::vector<VCard> cards;
  std::vector<VCardProblem> problems;
};

// The cards of a stream, read one at a time. A card whose END is missing is kept (and named in
// a problem); lines outside BEGIN..END and lines with no colon are skipped and named. Empty
// input gives no cards and no problems.
class VCardReader {
 public:
  using ProblemSink = std::function<void(VCardProblem)>;

  // The problems met go to `problems` as they are met when it is given, else into problems().
  explicit VCardReader(std::istream& in, RecordLimits limits = {}, ProblemSink problems = nullptr)
      : in_(*in.rdbuf()), limits_(limits), sink_(std::move(problems)) {}

  // The next card; false at the end of the input.
  bool Next(VCard& card);
  std::vector<VCardProblem>& problems() { return problems_; }
  // The cards left out for their length so far.
  int skipped() const { return skipped_; }

 private:
  // One line as it stands in the input, of which at most the limit's length is kept.
  struct Physical {
    std::string text;     // its bytes, or the first of them when it is longer than the limit
    std::size_t length = 0;
    bool cut = false;     // longer than the limit
    bool blank = true;    // only blanks and tabs, or nothing
    bool colon = false;   // holds a ':'
    char last = 0;        // its last byte (0 for an empty line)
    // Its head (what comes before the first ':', or all of it) names QUOTED-PRINTABLE, however
    // long the line: a line cut at the limit is joined at its soft breaks as it would be whole.
    bool quoted_printable = false;
    std::string head_tail;  // the last letters of the head read, upper case, for that test
  };
  int Get();
  int Peek();
  bool Read(Physical& line);  // false at the end of the input
  bool HasNext();             // a line is waiting in next_
  Physical Take();            // the waiting line (REQUIRES: HasNext())
  void Problem(long line, std::string text);
  // Counts the last line's bytes into the card in progress; past the limit its properties go.
  void CountCardBytes();

  // The steps of Next, for one logical line and at the end of the input.
  struct Logical;
  void Unfold(const Physical& physical, Logical& line);  // the rest of the line taken in
  bool Handle(Logical& line, VCard& out);  // what the line does; true when it completes a card
  std::string TooLong() const;  // the problem of a line skipped for its length
  bool IsPropertyLine(const Logical& line) const;  // a property of a card, as far as its start tells
  // The base64 data running on over lines of its own up to an empty line (2.1) read into
  // `data` when `keep`; false when it runs past the limit (it is then read over, not kept).
  bool RunOn(const Logical& line, bool keep, std::string& data);
  bool Begin(long first, VCard& out);  // a BEGIN:VCARD; true when it ends a card without END
  bool End(VCard& out);                // an END:VCARD; true when the card is given
  bool Finish(VCard& out);             // the end of the input; true for a card without END
  void Give(VCard& out);               // the card in progress handed out, a new one begun
  // The property of a line inside a card, its value decoded to UTF-8 (base64 data as `data`).
  VCardProperty PropertyOf(Logical& line, std::string_view raw, const std::string& data) const;

  std::streambuf& in_;
  RecordLimits limits_;
  ProblemSink sink_;
  bool started_ = false;
  std::string pending_;  // bytes read ahead at the start
  bool has_next_ = false;
  Physical next_;
  long taken_ = 0;           // lines taken so far
  std::size_t consumed_ = 0; // bytes taken so far, line ends counted as one
  bool in_card_ = false;
  VCard card_;
  std::size_t line_start_ = 0;  // consumed_ where the last line began
  bool line_counts_ = false;    // the last line is part of the card in progress
  std::size_t card_bytes_ = 0;  // of the card in progress, its lines skipped not counted
  bool card_over_ = false;
  bool ended_ = false;
  int skipped_ = 0;
  std::vector<VCardProblem> problems_;
};

// Reads every card in `bytes`, as VCardReader does (with no limits unless given). Suitable as
// a fuzz target: any bytes, any length.
VCardReadResult ReadVCards(std::string_view bytes, RecordLimits limits = RecordLimits::None());

// One card as vCard 3.0: BEGIN:VCARD, VERSION:3.0, the properties in order, END:VCARD; CRLF
// line ends, every line folded at 75 octets.
std::string WriteVCard(const VCard& card);

enum class VCardVersion { k30, k40 };

// The properties of a card put in the forms of `version` (and its version set):
//
//   4.0                              3.0
//   PREF=1                           TYPE=pref
//   TEL;VALUE=uri:tel:+44-20-7946    TEL:+44 20 7946 (a number beginning with "+"; ";ext=" as " ext. ")
//   PHOTO:data:image/jpeg;base64,..  PHOTO;ENCODING=b;TYPE=JPEG:... (LOGO, SOUND, KEY alike)
//   KIND, MEMBER, ANNIVERSARY        X-ADDRESSBOOKSERVER-KIND, X-ADDRESSBOOKSERVER-MEMBER, X-ANNIVERSARY
//
// Everything else is kept as it is. Putting a card in the version it has changes nothing.
void ToVersion(VCard& card, VCardVersion version);
// One card in the forms of `version`, written as WriteVCard(card) writes 3.0, with VERSION:4.0
// for 4.0.
std::string WriteVCard(const VCard& card, VCardVersion version);

// One content line (without its line break) folded: pieces of at most 75 octets, each after the
// first starting with one space, never cutting a UTF-8 sequence; every piece ends in CRLF.
std::string FoldContentLine(std::string_view line);

// The content line of a property, unfolded: group, name, parameters (ParameterValue), ':' and
// the value.
std::string ContentLine(const VCardProperty& property);
// A parameter's value as written: in double quotes when it holds ':' ';' or ',' (a ',' of TYPE
// or PID parts their list and is not quoted); a line break as ^n, a double quote as ^' and a
// '^' that would read as one of these as ^^.
std::string ParameterValue(const VCardParameter& parameter);
// The property of one unfolded content line as ContentLine writes it (the value kept as it
// stands); a line with no ':' gives an empty property.
VCardProperty PropertyOfContentLine(std::string_view line);

// Text values: EscapeText turns \ , ; and line breaks into \\ \, \; \n; UnescapeText undoes
// that (\N too; a backslash before any other character is dropped, a lone one at the end kept).
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view value);

// The components of a structured value (N, ADR, ORG), split at unescaped ';' and unescaped.
std::vector<std::string> SplitComponents(std::string_view value);
// The components escaped and joined with ';'; empty components at the end are kept.
std::string JoinComponents(const std::vector<std::string>& components);

}  // namespace qb
