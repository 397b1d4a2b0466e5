// What typing a UTF-8 text into a field of the card form would store: the PC character set,
// ASCII letters upper case where the field's picture converts them, the zip code and phone as
// the digits their pictures take, cut to the member's length. Nothing is changed silently:
// every shortening and replacement is named.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qb {

enum class TypedTextKind {
  Upper,    // a "!" picture: any character, a-z as A-Z
  ZipCode,  // "#####-####": the digits, at most 9
  Phone,    // "(***) ###-####": the ten digits of a written number (spaces, dots, dashes,
            // brackets, a leading +1 or 1 allowed), else the digits, at most 10
};

struct TypedText {
  std::string text;                  // PC character set
  std::vector<std::string> changes;  // ": shortened to 25 characters", ": 2 characters replaced"
};

// Characters the PC set lacks become their usual transliteration (o for ø, oe for œ, EUR for
// €, the base letter for an accented one), else "?". Line breaks and tabs become blanks.
TypedText TypedTextOf(std::string_view utf8, std::size_t capacity, TypedTextKind kind);

}  // namespace qb
