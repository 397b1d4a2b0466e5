/*
 * Encodes, checks and converts UTF-8 text. Utf8SequenceAt is the one judge of what a valid
 * sequence is: IsUtf8, Utf8Check and EscapeControls step through text by the length it returns,
 * and 0 means invalid. Utf8Check does this for text that comes in pieces, carrying a sequence cut
 * at the end of a piece over to the next.
 */
#include "platform/utf8.h"

#include <algorithm>

namespace qb {

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// The value is not checked, so it must be a valid Unicode character.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Utf8Of(char32_t ch) {
  std::string s;
  AppendUtf8(s, ch);
  return s;
}

// REQUIRES: i < s.size(), as the first byte is read at once.
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects characters written longer than needed (C0 80 for U+0000), values past U+10FFFF and
  // surrogates (ED A0 80 gives U+D800).
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

namespace {

// The length a sequence starting with byte c claims (1 to 4); Utf8SequenceAt checks the rest.
std::size_t ClaimedLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;  // no sequence: Utf8SequenceAt rejects it
}

}  // namespace

// With E2 82 at the end of one piece, both bytes wait in held_; the next piece gives AC and the
// three are checked together. Bytes still in held_ after the last piece are an unfinished
// sequence, which valid_ alone does not show.
void Utf8Check::Add(std::string_view piece) {
  if (!valid_) return;
  if (!held_.empty()) {
    const std::size_t want = ClaimedLength(static_cast<unsigned char>(held_[0]));
    const std::size_t take = std::min(want - held_.size(), piece.size());
    held_.append(piece.substr(0, take));
    piece.remove_prefix(take);
    if (held_.size() < want) return;
    valid_ = Utf8SequenceAt(held_, 0) == want;
    held_.clear();
    if (!valid_) return;
  }
  for (std::size_t i = 0; i < piece.size();) {
    if (static_cast<unsigned char>(piece[i]) < 0x80) {
      ++i;
      continue;
    }
    // Only a sequence that runs past the piece is held, so held_ is always shorter than its
    // claimed length and the subtraction above cannot wrap.
    if (i + ClaimedLength(static_cast<unsigned char>(piece[i])) > piece.size()) {
      held_ = std::string(piece.substr(i));
      return;
    }
    const std::size_t n = Utf8SequenceAt(piece, i);
    if (n == 0) {
      valid_ = false;
      return;
    }
    i += n;
  }
}

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char b) {
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8SequenceAt(text, i);
    // An invalid byte is escaped alone and reading resumes at the next one, so valid text after it
    // is kept. Line breaks and tabs are escaped too.
    if (n == 0 || b < 0x20 || b == 0x7F) {
      escape(b);
      // U+0080 to U+009F are control characters as well, encoded as C2 and a byte below A0; both
      // bytes are escaped.
      ++i;
    } else if (n == 2 && b == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      escape(b);
      escape(static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::string Windows1252ToUtf8(std::string_view text) {
  // 0x80-0x9F of Windows-1252; 0 where the code page leaves the code unassigned.
  static constexpr char32_t kHigh[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    char32_t ch = b;
    // 0x80 becomes U+20AC, while an unassigned code such as 0x81 keeps its own value as U+0081, so
    // no byte is dropped.
    if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) ch = kHigh[b - 0x80];
    AppendUtf8(out, ch);
  }
  return out;
}

}  // namespace qb
