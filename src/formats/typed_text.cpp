/*
 * Converts UTF-8 text to what a field would hold, along one of two paths chosen by the kind. Zip
 * codes and phone numbers are reduced to their digits and returned early. Other text is decoded
 * one code point at a time, looked up in the PC character set, then in the transliteration table,
 * and written as "?" when both fail. Both paths cut to the limit last, so it applies to the
 * converted text and not to the input.
 */
#include "formats/typed_text.h"

#include <algorithm>

#include "platform/pc_charset.h"

namespace qb {

namespace {

// The next code point of valid UTF-8 at s[i] (advancing i), or U+FFFD for a bad byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  // The caller must make sure that i is inside s; at least this one byte is consumed, so a loop
  // over the text moves forward.
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  std::size_t n = 0;
  char32_t cp = 0;
  // The lead byte gives the number of continuation bytes and the top bits. For C3 A9, n is 1 and
  // cp is 3; the loop then makes (3 << 6) | 0x29 = 0xE9, "é".
  if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
  else return 0xFFFD;
  if (i + n > s.size()) {
    i = s.size();
    return 0xFFFD;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // i stays on the offending byte, which is read next as the start of a character: C3 41 gives
    // U+FFFD and then "A".
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Base letters of U+00C0..U+017F; "" where the PC set has the letter itself (it is looked up
// first) or no sensible base exists.
constexpr const char* kLatin[] = {
    // U+00C0
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "x", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "/", "o", "u", "u", "u", "u", "y", "th", "y",
    // U+0100
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};

// Transliteration indexes the table by code point without another check, so a lost or added entry
// must stop the build.
static_assert(sizeof(kLatin) / sizeof(kLatin[0]) == 0x180 - 0xC0);

const char* Transliteration(char32_t c) {
  // For example U+0153 is entry 0x93, "oe", which the caller then types as "OE".
  if (c >= 0xC0 && c <= 0x17F) return kLatin[c - 0xC0];
  switch (c) {
    case 0x20AC: return "EUR";
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
    case 0x2026: return "...";
    case 0x2022: return "*";
    case 0x2122: return "TM";
    case 0x00A9: return "(C)";
    case 0x00AE: return "(R)";
    case 0x2002: case 0x2003: case 0x2009: case 0x202F: return " ";
    default: return "";
  }
}

std::uint8_t UpperAscii(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

std::string Plural(std::size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

TypedText TypedTextOf(std::string_view utf8, std::size_t capacity, TypedTextKind kind) {
  TypedText out;
  if (kind != TypedTextKind::Upper) {
    std::string digits;
    std::size_t others = 0;
    bool written_form = true;  // only digits and the marks of a written number
    for (char c : utf8) {
      if (c >= '0' && c <= '9') digits += c;
      else if (c == ' ' || c == '-' || c == '.' || c == '(' || c == ')' || c == '+' || c == '/') continue;
      else {
        ++others;
        written_form = false;
      }
    }
    // "+1 (212) 555-0123" gives the 11 digits 12125550123 and becomes 2125550123. With any other
    // character in the text the leading 1 stays and the digits are cut at the end instead.
    if (kind == TypedTextKind::Phone && written_form && digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
    if (others > 0) out.changes.push_back(": " + Plural(others, "character") + " left out (not digits)");
    // The picture's input positions: 9 of "#####-####", 10 of "(***) ###-####".
    const std::size_t limit = std::min<std::size_t>(capacity, kind == TypedTextKind::Phone ? 10 : 9);
    if (digits.size() > limit) {
      out.changes.push_back(": shortened to " + Plural(limit, "digit"));
      digits.resize(limit);
    }
    out.text = std::move(digits);
    return out;
  }
  std::size_t replaced = 0, transliterated = 0;
  std::string text;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = NextCodePoint(utf8, i);
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (c < 0x20 || c == 0x7F) continue;  // control codes are never typed
    // An ASCII code counts as found only if its PC byte has the same number; from 0x80 up,
    // whatever byte the set gives is taken. UpperAscii changes only a-z, so accented letters of
    // the PC set keep their case.
    if (const auto pc = UnicodeToPc(c); pc && (c >= 0x80 || *pc == c)) {
      text += static_cast<char>(UpperAscii(*pc));
      continue;
    }
    const char* t = Transliteration(c);
    if (*t) {
      for (const char* p = t; *p; ++p) text += static_cast<char>(UpperAscii(static_cast<std::uint8_t>(*p)));
      // Counts input characters, not letters written: one "€" adds three letters to the text and
      // one to the count.
      ++transliterated;
    } else {
      text += '?';
      ++replaced;
    }
  }
  if (transliterated > 0) out.changes.push_back(": " + Plural(transliterated, "character") + " transliterated");
  if (replaced > 0) out.changes.push_back(": " + Plural(replaced, "character") + " replaced by \"?\"");
  // Each character is one byte by now, so the size is the number of characters, and the cut cannot
  // split one. It may leave only part of a transliteration, such as "EU" of "EUR".
  if (text.size() > capacity) {
    out.changes.push_back(": shortened to " + Plural(capacity, "character"));
    text.resize(capacity);
  }
  out.text = std::move(text);
  return out;
}

}  // namespace qb
