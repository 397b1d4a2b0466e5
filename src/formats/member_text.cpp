/*
 * Converts between UTF-8 text and the PC-set bytes a card member stores, recording what was
 * altered on the way in. Decode first splits a value into units, each pairing the character as
 * given with the PC bytes it becomes and how it got there. ToMember, ToNotes and ToPc then build
 * their output from those units, so one decision per character serves both the stored bytes and
 * the report. An imported value first passes through ImportedValue, which may replace it with a
 * state code or drop it. Changes are appended to the caller's list, and existing entries there
 * come from earlier calls.
 */
#include "formats/member_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>

#include "formats/phone_number.h"
#include "formats/printed_forms.h"
#include "formats/state_names.h"
#include "platform/pc_charset.h"

namespace qb {

namespace {

// The characters of a value as given, and what the PC text gets for each.
struct Decoded {
  // Direct units go in without a report; the other kinds are what ReportCharacters turns into
  // changes. Break is given out only when the reading keeps line breaks, and ToNotes splits on it.
  enum class Kind { Direct, Transliterated, Replaced, LeftOut, Break };
  struct Unit {
    // May be empty, as for LeftOut, or several bytes long, as for € spelled EUR, so counting units
    // does not give the stored length.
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
  // The caller must pass at < text.size(), since the first byte is read unchecked.
  const auto b0 = static_cast<unsigned char>(text[at]);
  ok = false;
  // On failure ch holds the raw byte and the length is 1, so the caller steps over one bad byte
  // and tries again at the next.
  ch = b0;
  if (b0 < 0x80) {
    ok = true;
    return 1;
  }
  // Lead bytes C0, C1 and F5 upward get length 0, as they could start only overlong forms or
  // values past U+10FFFF.
  std::size_t len = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 && b0 < 0xF0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
  if (len == 0 || at + len > text.size()) return 1;
  // The mask keeps the payload bits of the lead byte, and each following byte adds six more. For €
  // the bytes E2 82 AC give 2, then 0x82, then 0x20AC.
  char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if ((b & 0xC0) != 0x80) return 1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Two-byte forms need no test for overlong spelling here, because lead bytes below C2 were
  // refused above.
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

// Only ASCII a-z is touched. PC codes from 0x80 up fall outside the range whether char is signed
// or not, so accented letters keep their case here.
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
  // The search is linear, which keeps the list in order of first appearance in the text.
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

// Collects the character changes of units (each kind once, each character once) and reports them.
void ReportCharacters(CardMember member, std::string_view original, const std::vector<Unit>& units,
                      std::vector<TextChange>& changes) {
  std::vector<std::string> translit, replaced, left_out;
  for (const Unit& u : units) {
    switch (u.kind) {
      case Kind::Transliterated: AddOnce(translit, u.source + " -> " + u.pc); break;
      case Kind::Replaced: AddOnce(replaced, u.source + " -> " + (u.pc == " " ? "blank" : u.pc)); break;
      // ToNotes looks for the exact wording "line break -> blank" in the finished detail, so this
      // text, the source set in Decode and that constant must change together.
      case Kind::Break: AddOnce(replaced, u.source + " -> blank"); break;
      case Kind::LeftOut: AddOnce(left_out, u.source); break;
      case Kind::Direct: break;
    }
  }
  auto report = [&](TextChangeKind kind, const std::vector<std::string>& list) {
    // An empty list adds no entry, so a value stored as given leaves changes untouched.
    if (!list.empty()) changes.push_back(TextChange{member, kind, std::string(original), Join(list)});
  };
  report(TextChangeKind::Transliterated, translit);
  report(TextChangeKind::Replaced, replaced);
  report(TextChangeKind::LeftOut, left_out);
}

// Gives the text of the units that did not fit. Characters that would have been left out anyway
// are skipped, and controls appear by description, such as "tab".
std::string SourceOf(const std::vector<Unit>& units, std::size_t from) {
  std::string s;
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
  // Abbreviated leaves the switch to reach this return, so that the function ends in a return for
  // every path.
  return "abbreviated";
}

std::string Describe(const TextChange& change) {
  std::string text = std::string(NameOf(change.member)) + ": " + std::string(KindName(change.kind)) + " \"" +
                     change.original + "\"";
  if (!change.detail.empty()) text += " (" + change.detail + ")";
  return text;
}

namespace {

// How a text is decoded: with its line breaks (notes), and what an imported text adds to typing.
struct Reading {
  // When false, a line break is Replaced by a blank just as a tab is.
  bool keep_breaks = false;
  bool script_words = false;  // Greek and Cyrillic words transliterated whole
  bool capitals = false;      // lower-case letters raised to the PC set's capitals
};

bool IsMark(char32_t ch) { return ch >= 0x0300 && ch <= 0x036F; }

// The end of the word of Greek or Cyrillic letters (and their marks) that starts at `at`.
std::size_t ScriptWordEnd(std::string_view utf8, std::size_t at) {
  // Stops at the first malformed byte or foreign character, and returns `at` unchanged if there is
  // no letter to take. Marks are included so that an accent left separate does not split a word.
  while (at < utf8.size()) {
    char32_t ch = 0;
    bool ok = false;
    const std::size_t len = NextChar(utf8, at, ch, ok);
    if (!ok || !(IsGreekOrCyrillic(ch) || IsMark(ch))) break;
    at += len;
  }
  return at;
}

// A Latin lower-case letter outside ASCII raised to its capital: the PC code of the capital
// when the set has it (Direct), else the capital's plain spelling (Transliterated); false when
// ch has no capital.
bool Raise(Transliterator& translit, char32_t ch, Unit& u) {
  // Each return of false happens before u is modified, so Decode can go on to its next test with
  // the unit as it was.
  if (!u_islower(static_cast<UChar32>(ch))) return false;
  UErrorCode status = U_ZERO_ERROR;
  if (uscript_getScript(static_cast<UChar32>(ch), &status) != USCRIPT_LATIN || U_FAILURE(status)) return false;
  icu::UnicodeString text(static_cast<UChar32>(ch));
  // The root locale keeps the result independent of the user's language; under Turkish rules i
  // would not become I. The mapping may yield more than one character, as ß gives SS.
  text.toUpper(icu::Locale::getRoot());
  // Some lower-case letters have no capital and come back unchanged.
  if (text == icu::UnicodeString(static_cast<UChar32>(ch))) return false;
  // Only a single capital can be one PC code. ü becomes Ü, which the set has, and stays Direct; á
  // becomes Á, which it lacks, and goes on to be spelled as A.
  if (text.countChar32() == 1) {
    if (auto code = UnicodeToPc(static_cast<char32_t>(text.char32At(0))); code && *code >= 0x80) {
      u.pc = std::string(1, static_cast<char>(*code));
      u.kind = Kind::Direct;
      return true;
    }
  }
  // The capital is spelled piece by piece, all or nothing: one piece without a spelling gives up
  // the whole letter rather than storing half of it.
  std::string spelled;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const auto c = static_cast<char32_t>(text.char32At(i));
    if (c < 0x80) {
      spelled += static_cast<char>(c);
    } else if (auto plain = translit.Spell(c); plain && !plain->empty()) {
      spelled += *plain;
    } else {
      return false;
    }
  }
  u.pc = spelled;
  u.kind = Kind::Transliterated;
  return true;
}

Decoded Decode(Transliterator& translit, std::string_view given, Reading reading) {
  const bool keep_breaks = reading.keep_breaks;
  // Accents written as separate marks are joined to their letters first.
  const std::string composed = IsUtf8(given) ? ComposedText(given) : std::string(given);
  const std::string_view utf8 = composed;
  Decoded d;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t ch = 0;
    bool ok = false;
    std::size_t len = NextChar(utf8, at, ch, ok);
    Unit u;
    u.source = std::string(utf8.substr(at, len));
    u.ch = ok ? ch : 0;
    // CR LF is taken as one unit, otherwise it would give two blanks, or two breaks in a notes
    // text.
    if (ok && ch == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
      ++len;
      u.source = "\r\n";
    }
    if (ok && reading.script_words && IsGreekOrCyrillic(ch)) {
      const std::size_t end = ScriptWordEnd(utf8, at);
      const std::string word(utf8.substr(at, end - at));
      // If the word has no spelling, `at` has not moved and only this character goes through the
      // tests below. The next letter then tries the rest of the word again.
      if (auto spelled = translit.SpellWord(word)) {
        u.source = word;
        u.pc = *spelled;
        u.kind = Kind::Transliterated;
        d.units.push_back(std::move(u));
        at = end;
        continue;
      }
    }
    at += len;
    // The order of these tests matters. Line breaks and tabs lie inside the control ranges, so
    // they must be caught before the control code test would turn them into "?". Raising to
    // capitals comes before the PC lookup, because ü has a code of its own and would otherwise be
    // stored in lower case.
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
    } else if (reading.capitals && Raise(translit, ch, u)) {
      // raised to a capital
    } else if (auto code = UnicodeToPc(ch); code && *code >= 0x80) {
      // Codes below 0x80 were refused by the condition, as for a non-ASCII character they would be
      // the set's symbols for control codes.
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

// The result is a view into the caller's text and lives no longer than that. CR is stripped only
// at the end, where splitting CR LF text at the line feed leaves it.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  // True for an empty text, so IsUsZip settles the length before asking.
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Five digits, or nine with a dash or blank after the fifth or none.
bool IsUsZip(std::string_view zip) {
  if (zip.size() == 5 || zip.size() == 9) return AllDigits(zip);
  return zip.size() == 10 && (zip[5] == '-' || zip[5] == ' ') && AllDigits(zip.substr(0, 5)) &&
         AllDigits(zip.substr(6));
}

std::size_t CharCount(std::string_view utf8) {
  std::size_t n = 0;
  // Counts the bytes that are not UTF-8 continuation bytes, one per character: É is two bytes but
  // counts as 1.
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::optional<std::string> CardTextConverter::ImportedValue(CardMember member, std::string_view utf8,
                                                            std::vector<TextChange>& changes) {
  // The tests use the trimmed value, while the reports quote the text untrimmed as it was given.
  const std::string_view value = Trimmed(utf8);
  auto left_out = [&](std::string why) {
    changes.push_back(TextChange{member, TextChangeKind::LeftOut, std::string(utf8), std::move(why)});
    return std::string();
  };
  switch (member) {
    case CardMember::State: {
      if (auto code = StateAbbreviation(value)) {
        changes.push_back(TextChange{member, TextChangeKind::Abbreviated, std::string(utf8),
                                     std::string(utf8) + " -> " + std::string(*code)});
        return std::string(*code);
      }
      // Counted in characters, not bytes. One or two characters are converted as typed, whatever
      // they are, and an empty state reports nothing.
      if (CharCount(value) <= 2) return std::nullopt;
      // "N.Y." is a code with the dots of an abbreviation.
      std::string letters;
      for (char c : value)
        if (c != '.' && c != ' ') letters += c;
      // The size is in bytes, so the letter test is needed to keep a single two-byte character
      // from passing as a code.
      if (letters.size() == 2 && std::all_of(letters.begin(), letters.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
          })) {
        changes.push_back(
            TextChange{member, TextChangeKind::Abbreviated, std::string(utf8), std::string(utf8) + " -> " + letters});
        // The letters keep the case they were given in; the second pass through ToMember raises
        // them.
        return letters;
      }
      return left_out("not a state code");
    }
    case CardMember::ZipCode:
      // An empty value is converted as typed, so a missing zip code is not reported as left out.
      if (value.empty() || IsUsZip(value)) return std::nullopt;
      return left_out("not a US zip code");
    case CardMember::Phone:
      if (value.empty() || !ReadPhone(value).north_american.empty()) return std::nullopt;
      return left_out("not a North American number");
    default: return std::nullopt;
  }
}

std::string CardTextConverter::ToMember(CardMember member, std::string_view utf8, std::vector<TextChange>& changes) {
  if (source_ == TextSource::kImported) {
    if (std::optional<std::string> value = ImportedValue(member, utf8, changes)) {
      // The replacement is converted by a second call whose own changes are discarded, since
      // ImportedValue has already reported the step from the given text. That call runs
      // ImportedValue again, so the recursion ends only if a state code is not itself answered
      // with a code.
      std::vector<TextChange> none;
      return value->empty() ? std::string() : ToMember(member, *value, none);
    }
  }
  const std::size_t length = InfoOf(member).form_length;
  // Line breaks are not kept here: a member is one line, so each becomes a blank.
  Decoded d = Decode(translit_, utf8, Reading{false, imported(), imported()});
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
    // The size test comes first because it makes units[lead + 4] valid. Exactly three characters
    // must stand between the brackets.
    if (phone && lead + 4 < units.size() && units[lead].ch == '(' && units[lead + 4].ch == ')') {
      for (std::size_t i = lead + 1; i < lead + 4; ++i) {
        taken.push_back(units[i]);
        // Each of the three units gives exactly one byte, so the seven digits after them keep
        // their positions: an empty one gives a blank, a longer spelling only its first character.
        out += units[i].pc.empty() ? " " : units[i].pc.substr(0, 1);
      }
      // A nonzero first also records that the area code is already in `out`, which turns off the
      // country code and seven-digit handling below.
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
        // Brackets, slash and plus are punctuation only in a phone; in a zip code they end up here
        // and are reported.
        AddOnce(left_out, u.source);
      }
    }
    std::string dropped;
    if (phone && first == 0) {
      // "+1 212 555 0000" arrives as the eleven digits 12125550000 and goes on as 2125550000. This
      // must precede the cut to length, which would otherwise drop the last digit instead of the
      // 1.
      if (digits.size() == 11 && digits[0] == '1') {
        changes.push_back(TextChange{member, TextChangeKind::Shortened, std::string(utf8), "country code 1"});
        digits.erase(0, 1);
      } else if (digits.size() == 7) {
        // Three blanks stand in for the area code, so 5550000 is stored as ten characters with the
        // digits in the last seven.
        out = "   ";  // no area code
      }
    }
    out += digits;
    if (out.size() > length) {
      // The surplus is copied before the resize discards it, and is reported below as shortened.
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
    Capitals(u.pc);
    // Only a unit with bytes to store ends the loop. An invisible character after a full field
    // still counts as kept, so it does not make the value look cut.
    if (out.size() >= length && !u.pc.empty()) break;
    out += u.pc;
    ++kept;
  }
  // Two cases count as a cut: units not reached, or a last unit whose spelling runs over the end.
  // With a length of 4, ABC€ gives ABCEUR, stores ABCE and reports UR.
  const bool cut = kept < units.size() || out.size() > length;
  std::string cut_text = out.size() > length ? PcToUtf8(std::string_view(out).substr(length)) : std::string();
  cut_text += SourceOf(units, kept);
  if (out.size() > length) out.resize(length);
  // Units past the cut are dropped before the report, so a character that was not stored is not
  // also listed as replaced or transliterated.
  units.resize(kept);
  ReportCharacters(member, utf8, units, changes);
  if (cut) changes.push_back(TextChange{member, TextChangeKind::Shortened, std::string(utf8), cut_text});
  return out;
}

std::array<std::string, 3> CardTextConverter::ToNotes(std::string_view utf8, std::vector<TextChange>& changes) {
  // The width of the first note line is applied to all three.
  const std::size_t width = InfoOf(CardMember::Note1).form_length;
  Decoded d = Decode(translit_, utf8, Reading{true, imported(), imported()});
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
      // One character beyond the width is searched, so a blank just after a full line counts. With
      // a width of 10, "ABCDEFGHIJ KLM" breaks after J and loses no room.
      std::size_t cut = rest.substr(0, width + 1).rfind(' ');
      // A blank at position 0 does not count as a break, as it would give an empty line; the text
      // is cut at the width instead.
      if (cut == std::string_view::npos || cut == 0) {
        lines.emplace_back(rest.substr(0, width));
        rest.remove_prefix(width);
      } else {
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut + 1);  // the blank where the line breaks
      }
    }
  }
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
    // These lines are already PC text in capitals, so the report shows them converted back rather
    // than as they were typed.
    for (std::size_t i = 3; i < lines.size(); ++i) rest += (i > 3 ? " " : "") + PcToUtf8(lines[i]);
    changes.push_back(TextChange{CardMember::Note3, TextChangeKind::Shortened, std::string(utf8), rest});
  }
  return notes;
}

std::array<std::string, 3> CardTextConverter::ToNoteLines(std::string_view utf8, std::vector<TextChange>& changes) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = utf8.find('\n', start);
    // Trimming also removes the CR of CR LF text, which would otherwise be converted to a blank.
    parts.emplace_back(Trimmed(utf8.substr(start, end == std::string_view::npos ? end : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  // Changes are gathered apart from the caller's list, so that when one line does not fit they can
  // be dropped and ToNotes can report the whole text afresh.
  std::vector<TextChange> line_changes;
  std::array<std::string, 3> lines;
  // Trailing empty lines were removed first, so they do not count towards the three; empty lines
  // in between do, and keep their place.
  bool fits = parts.size() <= 3;
  static constexpr CardMember kNotes[] = {CardMember::Note1, CardMember::Note2, CardMember::Note3};
  for (std::size_t i = 0; fits && i < parts.size(); ++i) {
    lines[i] = ToMember(kNotes[i], parts[i], line_changes);
    for (const auto& change : line_changes) fits = fits && change.kind != TextChangeKind::Shortened;
  }
  if (!fits) return ToNotes(utf8, changes);
  changes.insert(changes.end(), line_changes.begin(), line_changes.end());
  return lines;
}

std::string CardTextConverter::ToPc(std::string_view utf8) {
  std::string out;
  // The loop binds to a member of the temporary Decoded, which keeps the whole temporary alive
  // until the loop ends.
  for (const Unit& u : Decode(translit_, utf8, Reading{false, imported(), imported()}).units) out += u.pc;
  return out;
}

std::string MemberToUtf8(const CardRecord& card, CardMember member) {
  // The printed forms are applied to the PC bytes, and the conversion to UTF-8 comes last.
  std::string bytes = MemberBytes(card, member);
  if (member == CardMember::ZipCode) bytes = PrintedZipCode(bytes, InfoOf(member).capacity);
  if (member == CardMember::Phone) bytes = PrintedPhone(bytes, InfoOf(member).capacity);
  return PcToUtf8(bytes);
}

}  // namespace qb
