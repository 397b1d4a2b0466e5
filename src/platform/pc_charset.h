// The PC character set (code page 437) as Unicode: every one of the 256 codes has one character
// to draw it with, codes 1-31 and 127 as their graphic symbols rather than as control codes.
// The reverse lookup turns a typed Unicode character back into its PC code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb {

// The character that shows PC code `code`. Code 0 shows as a blank (U+0020), 255 as a
// no-break space (U+00A0).
char32_t PcToUnicode(std::uint8_t code);

// The PC code of Unicode character `ch`, or nothing when the set has no such character.
// ASCII maps onto itself (U+0000-U+001F and U+007F onto the same control codes); the graphic
// symbols of codes 1-31 and 127 give those codes; a few look-alike letters are accepted for
// the Greek and mathematical signs of the set (U+03B2 for 225, U+2126 for 234, ...).
std::optional<std::uint8_t> UnicodeToPc(char32_t ch);

// PC bytes as UTF-8, one character per byte (code 0 as a blank).
std::string PcToUtf8(std::string_view pc);

}  // namespace qb
