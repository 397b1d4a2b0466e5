// UTF-8 encoding and checking, and Windows-1252 read as UTF-8: the few byte-level text
// operations the exchange formats and the card file's messages share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

// Appends ch (at most U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);
// ch as UTF-8.
std::string Utf8Of(char32_t ch);
// The length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF), or 0 when there is none. REQUIRES: i < s.size().
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i);
// True when text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// IsUtf8 of a text given in pieces cut anywhere, for text too long to hold whole: the pieces
// are added in order, and Valid() is IsUtf8 of them joined.
class Utf8Check {
 public:
  void Add(std::string_view piece);
  // True when what was added is well-formed UTF-8 (a sequence left incomplete is not).
  bool Valid() const { return valid_ && held_.empty(); }
  // False once what was added cannot become well-formed, whatever follows.
  bool still_valid() const { return valid_; }

 private:
  bool valid_ = true;
  std::string held_;  // the start of a sequence cut at the end of the last piece
};

// Text as it may be written to a terminal: the control codes (U+0000-U+001F, U+007F and the
// C1 controls U+0080-U+009F) and bytes that are not UTF-8 become \xNN (a C1 control as the
// bytes of its UTF-8), a backslash stays itself; everything else is kept.
std::string EscapeControls(std::string_view text);
// Windows-1252 text (what spreadsheet programs write as "ANSI") as UTF-8; the five codes the
// code page leaves unassigned stay the C1 controls of the same number.
std::string Windows1252ToUtf8(std::string_view text);

}  // namespace qb
