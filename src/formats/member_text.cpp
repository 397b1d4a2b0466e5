/*
 * Converts text between UTF-8 and the PC bytes of card members. Decode splits the input into
 * units, each with its PC bytes, its source text and the kind of change it went through; ToMember,
 * ToNotes and ToPc assemble their results from these units. ReportCharacters turns the kinds into
 * entries appended to the caller's list, while text lost to a field's length is reported
 * separately. MemberToUtf8 goes the other way and reports nothing.
 */
#include "formats/member_text.h"

#include <algorithm>
#include <cstdio>

#include "formats/printed_forms.h"
#include "platform/pc_charset.h"

namespace qb {

namespace {

// The characters of a value as given, and what the PC text gets for each.
struct Decoded {
  // Direct units are not reported. Break appears when Decode is asked to keep breaks, and marks
  // where ToNotes starts a new paragraph.
  enum class Kind { Direct, Transliterated, Replaced, LeftOut, Break };
  struct Unit {
    std::string pc;      // the PC bytes it becomes
    std::string source;  // the character as given (UTF-8), or its description
    char32_t ch = 0;     // the character; 0 for a byte that is not UTF-8
    Kind kind = Kind::Direct;
  };
  std::vector<Unit> units;
};

using Unit = Decoded::Unit;
using Kind = Decoded::Kind;

// Reads one UTF-8 character at text[at]; returns its length (at least 1) and sets ok when it is
// well formed (shortest form, no surrogates, at most U+10FFFF).
std::size_t NextChar(std::string_view text, std::size_t at, char32_t& ch, bool& ok) {
  // With ok false from the start, an early return below means one malformed byte, and the caller
  // goes on at the very next byte.
  const auto b0 = static_cast<unsigned char>(text[at]);
  ok = false;
  ch = b0;
  if (b0 < 0x80) {
    ok = true;
    return 1;
  }
  // Bytes 80 to C1 and F5 to FF cannot start a well-formed character and get length 0.
  std::size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0 || at + len > text.size()) return 1;
  // The lead byte gives its low bits and each following byte six more: C3 A9 gives 3, then 3 * 64
  // + 29 hex = E9, which is é.
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte forms need no test for being too long, because the smallest lead accepted above is
  // C2, which already gives 80.
  if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 1;
  ch = cp;
  ok = true;
  return len;
}

bool IsLineBreak(char32_t ch) { return ch == '\n' || ch == '\r' || ch == 0x85 || ch == 0x2028 || ch == 0x2029; }

// Characters that take no room in the text they are part of.
bool IsInvisible(char32_t ch) {
  return ch == 0xAD || (ch >= 0x200B && ch <= 0x200F) || ch == 0x2060 || ch == 0xFEFF;
}

// Works on PC bytes and changes a to z alone, so accented letters, whose codes are 80 and above,
// keep their case.
void Capitals(std::string& pc) {
  for (char& c : pc)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

// Adds s to list unless it is there already.
void AddOnce(std::vector<std::string>& list, std::string s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

// Collects the character changes of units (each kind once, each character once) and reports them.
void ReportCharacters(CardMember member, std::string_view original, const std::vector<Unit>& units,
                      std::vector<TextChange>& changes) {
  std::vector<std::string> translit, replaced, left_out;
  for (const Unit& u : units) {
    switch (u.kind) {
      case Kind::Transliterated: AddOnce(translit, u.source + " -> " + u.pc); break;
      // A blank is named in words, since it could not be seen in the report.
      case Kind::Replaced: AddOnce(replaced, u.source + " -> " + (u.pc == " " ? "blank" : u.pc)); break;
      case Kind::Break: AddOnce(replaced, u.source + " -> blank"); break;
      case Kind::LeftOut: AddOnce(left_out, u.source); break;
      case Kind::Direct: break;
    }
  }
  auto report = [&](TextChangeKind kind, const std::vector<std::string>& list) {
    if (!list.empty()) changes.push_back(TextChange{member, kind, std::string(original), Join(list)});
  };
  report(TextChangeKind::Transliterated, translit);
  report(TextChangeKind::Replaced, replaced);
  report(TextChangeKind::LeftOut, left_out);
}

std::string SourceOf(const std::vector<Unit>& units, std::size_t from) {
  std::string s;
  // Characters that were left out take no room in the member, so they are not listed as cut off.
  for (std::size_t i = from; i < units.size(); ++i) s += units[i].kind == Kind::LeftOut ? "" : units[i].source;
  return s;
}

bool IsDigit(char32_t ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::string_view KindName(TextChangeKind kind) {
  switch (kind) {
    case TextChangeKind::Shortened: return "shortened";
    case TextChangeKind::Replaced: return "replaced";
    case TextChangeKind::Transliterated: return "transliterated";
    case TextChangeKind::LeftOut: return "left out";
    case TextChangeKind::Abbreviated: break;
  }
  // Abbreviated leaves the switch and is named here, so the function has a return on every path.
  return "abbreviated";
}

std::string Describe(const TextChange& change) {
  std::string text = std::string(NameOf(change.member)) + ": " + std::string(KindName(change.kind)) + " \"" +
                     change.original + "\"";
  if (!change.detail.empty()) text += " (" + change.detail + ")";
  return text;
}

namespace {

Decoded Decode(Transliterator& translit, std::string_view given, bool keep_breaks) {
  // Accents written as separate marks are joined to their letters first.
  const std::string composed = IsUtf8(given) ? ComposedText(given) : std::string(given);
  // A value that is not valid UTF-8 as a whole skips the joining of accents; its well-formed
  // characters are still decoded below.
  const std::string_view utf8 = composed;
  Decoded d;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t ch = 0;
    bool ok = false;
    std::size_t len = NextChar(utf8, at, ch, ok);
    Unit u;
    u.source = std::string(utf8.substr(at, len));
    u.ch = ok ? ch : 0;
    // CR LF counts as one break, so it becomes one blank and not two.
    if (ok && ch == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
      ++len;
      u.source = "\r\n";
    }
    at += len;
    // The order of these tests matters: U+0085 is a line break and tab has its own name, yet both
    // would also pass the control code test. Sources that cannot be shown are replaced by a
    // description, so a stray FF is reported as "byte FF -> ?".
    if (!ok) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "byte %02X", static_cast<unsigned>(static_cast<unsigned char>(u.source[0])));
      u.source = hex;
      u.pc = "?";
      u.kind = Kind::Replaced;
    } else if (IsLineBreak(ch)) {
      u.source = "line break";
      u.pc = " ";
      u.kind = keep_breaks ? Kind::Break : Kind::Replaced;
    } else if (ch == '\t') {
      u.source = "tab";
      u.pc = " ";
      u.kind = Kind::Replaced;
    } else if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
      char hex[24];
      std::snprintf(hex, sizeof hex, "control code %02X", static_cast<unsigned>(ch));
      u.source = hex;
      u.pc = "?";
      u.kind = Kind::Replaced;
    } else if (ch < 0x80) {
      u.pc = std::string(1, static_cast<char>(ch));
    } else if (IsInvisible(ch)) {
      u.kind = Kind::LeftOut;
    } else if (auto code = UnicodeToPc(ch); code && *code >= 0x80) {
      // Codes below 80 were refused by the condition, because there they stand for the symbols of
      // control codes; such characters go on to the transliterator instead.
      u.pc = std::string(1, static_cast<char>(*code));
    } else if (auto spelled = translit.Spell(ch); spelled && !spelled->empty()) {
      u.pc = *spelled;
      u.kind = Kind::Transliterated;
    } else if (spelled) {
      u.kind = Kind::LeftOut;  // an accent on its own, spelled as nothing
    } else {
      u.pc = "?";
      u.kind = Kind::Replaced;
    }
    d.units.push_back(std::move(u));
  }
  return d;
}

}  // namespace

std::string CardTextConverter::ToMember(CardMember member, std::string_view utf8, std::vector<TextChange>& changes) {
  const std::size_t length = InfoOf(member).form_length;
  Decoded d = Decode(translit_, utf8, false);
  std::vector<Unit>& units = d.units;
  std::string out;

  if (member == CardMember::ZipCode || member == CardMember::Phone) {
    const bool phone = member == CardMember::Phone;
    std::vector<Unit> taken;  // units whose characters are stored
    std::vector<std::string> left_out;
    std::size_t first = 0;
    // "(ABC) ...": the three area-code characters as typed.
    std::size_t lead = 0;
    while (lead < units.size() && units[lead].ch == ' ') ++lead;
    // Any three units between the brackets are accepted, letters included. Each gives exactly one
    // byte, a blank if it has none and the first if it has several, so the seven digits after them
    // keep their positions.
    if (phone && lead + 4 < units.size() && units[lead].ch == '(' && units[lead + 4].ch == ')') {
      for (std::size_t i = lead + 1; i < lead + 4; ++i) {
        taken.push_back(units[i]);
        out += units[i].pc.empty() ? " " : units[i].pc.substr(0, 1);
      }
      // A value other than 0 also records that the area code is already in out, which turns off
      // the country code and seven-digit cases below.
      first = lead + 5;
    }
    std::string digits;
    for (std::size_t i = first; i < units.size(); ++i) {
      const Unit& u = units[i];
      if (IsDigit(u.ch)) {
        digits += static_cast<char>(u.ch);
      } else if (u.ch == ' ' || u.ch == '-' || u.ch == '.' ||
                 (phone && (u.ch == '(' || u.ch == ')' || u.ch == '/' || u.ch == '+'))) {
        // the picture's punctuation
      } else if (u.kind != Kind::LeftOut || !u.source.empty()) {
        AddOnce(left_out, u.source);
      }
    }
    std::string dropped;
    // Without a bracketed area code the digit count decides: 12125550000 has 11 digits and loses
    // its leading 1, while 5550000 gets three blanks in front so that it lands in the last seven
    // positions. Other counts are stored from the first position.
    if (phone && first == 0) {
      if (digits.size() == 11 && digits[0] == '1') {
        changes.push_back(TextChange{member, TextChangeKind::Shortened, std::string(utf8), "country code 1"});
        digits.erase(0, 1);
      } else if (digits.size() == 7) {
        out = "   ";  // no area code
      }
    }
    out += digits;
    // With a length of 9, the digits 1234567890 are stored as 123456789 and "0" is reported as
    // shortened.
    if (out.size() > length) {
      dropped = out.substr(length);
      out.resize(length);
    }
    ReportCharacters(member, utf8, taken, changes);
    if (!left_out.empty())
      changes.push_back(TextChange{member, TextChangeKind::LeftOut, std::string(utf8), Join(left_out)});
    if (!dropped.empty()) changes.push_back(TextChange{member, TextChangeKind::Shortened, std::string(utf8), dropped});
    return out;
  }

  std::size_t kept = 0;  // units wholly or partly stored
  for (Unit& u : units) {
    // The unit itself is changed, so a transliteration is reported in the capitals that are
    // stored.
    Capitals(u.pc);
    // Units without bytes are still taken when the field is full, so an invisible character at the
    // end does not count as a cut.
    if (out.size() >= length && !u.pc.empty()) break;
    out += u.pc;
    ++kept;
  }
  // A cut can fall inside a unit. With a length of 2, "Aœ" gives AOE: both units are kept, AO is
  // stored and "E" is reported. Units not reached at all are added to the cut text as they were
  // given.
  const bool cut = kept < units.size() || out.size() > length;
  std::string cut_text = out.size() > length ? PcToUtf8(std::string_view(out).substr(length)) : std::string();
  cut_text += SourceOf(units, kept);
  if (out.size() > length) out.resize(length);
  // Characters that were not stored are reported as cut only, not as replaced or transliterated
  // too.
  units.resize(kept);
  ReportCharacters(member, utf8, units, changes);
  if (cut) changes.push_back(TextChange{member, TextChangeKind::Shortened, std::string(utf8), cut_text});
  return out;
}

std::array<std::string, 3> CardTextConverter::ToNotes(std::string_view utf8, std::vector<TextChange>& changes) {
  const std::size_t width = InfoOf(CardMember::Note1).form_length;
  Decoded d = Decode(translit_, utf8, true);
  // The paragraphs in PC text, each line break ending one; empty ones take no line.
  std::vector<std::string> paragraphs(1);
  for (Unit& u : d.units) {
    if (u.kind == Kind::Break) {
      paragraphs.emplace_back();
      continue;
    }
    Capitals(u.pc);
    paragraphs.back() += u.pc;
  }
  std::vector<std::string> lines;
  for (std::string& p : paragraphs) {
    std::string_view rest = p;
    while (!rest.empty()) {
      if (rest.size() <= width) {
        lines.emplace_back(rest);
        break;
      }
      // The search looks one character past the width, so a word ending exactly at the edge stays
      // whole: with a width of 5, "HELLO WORLD" breaks at index 5 into HELLO and WORLD.
      std::size_t cut = rest.substr(0, width + 1).rfind(' ');
      // A blank at index 0 is no use as a break, as it would give an empty line; the text is then
      // cut at the full width.
      if (cut == std::string_view::npos || cut == 0) {
        lines.emplace_back(rest.substr(0, width));
        rest.remove_prefix(width);
      } else {
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);  // the blank where the line breaks
      }
    }
  }
  // The units of the whole text are passed, so changes in lines past the third are reported as
  // well.
  ReportCharacters(CardMember::Note1, utf8, d.units, changes);
  // Breaks are the flow's own: they are not reported as replaced.
  if (!changes.empty() && changes.back().member == CardMember::Note1 &&
      changes.back().kind == TextChangeKind::Replaced) {
    std::string& detail = changes.back().detail;
    const std::string own = "line break -> blank";
    if (detail == own) changes.pop_back();
    else if (auto at = detail.find(", " + own); at != std::string::npos) detail.erase(at, own.size() + 2);
    else if (detail.rfind(own + ", ", 0) == 0) detail.erase(0, own.size() + 2);
  }
  std::array<std::string, 3> notes;
  for (std::size_t i = 0; i < lines.size() && i < 3; ++i) notes[i] = lines[i];
  if (lines.size() > 3) {
    std::string rest;
    // Wrapping removed the blank at each break, so one is put back between the lines; the text
    // appears as converted, in capitals.
    for (std::size_t i = 3; i < lines.size(); ++i) rest += (i > 3 ? " " : "") + PcToUtf8(lines[i]);
    changes.push_back(TextChange{CardMember::Note3, TextChangeKind::Shortened, std::string(utf8), rest});
  }
  return notes;
}

std::string CardTextConverter::ToPc(std::string_view utf8) {
  std::string out;
  // A left-out unit adds nothing, and a line break adds a blank because breaks are not kept here.
  for (const Unit& u : Decode(translit_, utf8, false).units) out += u.pc;
  return out;
}

std::string MemberToUtf8(const CardRecord& card, CardMember member) {
  // The punctuation goes in before the conversion, because its positions count PC bytes and one
  // such byte can become several in UTF-8.
  std::string bytes = MemberBytes(card, member);
  if (member == CardMember::ZipCode) bytes = PrintedZipCode(bytes, InfoOf(member).capacity);
  if (member == CardMember::Phone) bytes = PrintedPhone(bytes, InfoOf(member).capacity);
  return PcToUtf8(bytes);
}

}  // namespace qb
