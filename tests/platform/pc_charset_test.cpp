/*
 * Checks the table between the 256 PC codes and Unicode in both directions. The first tests go
 * through the codes from 1 to 255 for properties they all share: a way back, no repeats, one
 * screen column each. The later ones compare chosen codes and typed characters with fixed values.
 */
#include "platform/pc_charset.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>

namespace qb {
namespace {

// Code 0 is left out because it shows as a space, and the space leads back to 32, not to 0.
TEST(PcCharset, EveryCodeComesBackFromItsCharacter) {
  for (int code = 1; code < 256; ++code) {
    std::optional<std::uint8_t> back = UnicodeToPc(PcToUnicode(static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code) << "code " << code;
  }
  // Code 0 shows as a blank; a typed blank is the space.
  EXPECT_EQ(PcToUnicode(0), char32_t{U' '});
  EXPECT_EQ(UnicodeToPc(U' '), 32);
}

TEST(PcCharset, CodesShowDistinctSingleWidthCharacters) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    char32_t ch = PcToUnicode(static_cast<std::uint8_t>(code));
    // The insertion reports false when the character is already in the set, meaning two codes
    // would look the same on screen.
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " repeats U+" << std::hex << static_cast<unsigned>(ch);
    // A wide or unprintable character would shift the rest of its screen line.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(ch)), 1) << "code " << code;
  }
}

TEST(PcCharset, ControlCodesAreTheirGraphicSymbols) {
  struct Case {
    std::uint8_t code;
    char32_t ch;
  };
  const Case cases[] = {
      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x08, U'\u25D8'},
      {0x0A, U'\u25D9'}, {0x0D, U'\u266A'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x18, U'\u2191'},
      {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'},
  };
  // Casting to numbers makes a failure print the values; a std::uint8_t would be printed as a
  // character.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<unsigned>(PcToUnicode(c.code)), static_cast<unsigned>(c.ch)) << int(c.code);
}

TEST(PcCharset, FramesShadesAndLetters) {
  struct Case {
    std::uint8_t code;
    char32_t ch;
  };
  const Case cases[] = {
      // single and double frames
      {218, U'┌'}, {191, U'┐'}, {192, U'└'}, {217, U'┘'}, {196, U'─'}, {179, U'│'},
      {201, U'╔'}, {187, U'╗'}, {200, U'╚'}, {188, U'╝'}, {205, U'═'}, {186, U'║'},
      {213, U'╒'}, {184, U'╕'}, {212, U'╘'}, {190, U'╛'}, {214, U'╓'}, {183, U'╖'}, {211, U'╙'}, {189, U'╜'},
      // shades and blocks
      {176, U'░'}, {177, U'▒'}, {178, U'▓'}, {219, U'█'}, {220, U'▄'}, {223, U'▀'}, {254, U'■'},
      // letters and signs
      {128, U'Ç'}, {129, U'ü'}, {130, U'é'}, {142, U'Ä'}, {153, U'Ö'}, {154, U'Ü'}, {164, U'ñ'},
      {225, U'ß'}, {227, U'π'}, {230, U'µ'}, {241, U'±'}, {248, U'°'}, {253, U'²'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<unsigned>(PcToUnicode(c.code)), static_cast<unsigned>(c.ch)) << int(c.code);
}

TEST(PcCharset, TypedCharactersFindTheirCodes) {
  EXPECT_EQ(UnicodeToPc(U'A'), 'A');
  // A typed carriage return keeps its number 13, although code 13 is drawn as a note, U+266A.
  // Drawing and typing therefore differ for such codes.
  EXPECT_EQ(UnicodeToPc(U'\r'), 13);
  EXPECT_EQ(UnicodeToPc(U'é'), 130);
  EXPECT_EQ(UnicodeToPc(U'β'), 225);  // typed for the sharp s the set draws
  EXPECT_EQ(UnicodeToPc(U'Ω'), 234);
  EXPECT_EQ(UnicodeToPc(U'\u2126'), 234);  // ohm sign
  // Characters outside the set give no code instead of a substitute, including one above U+FFFF,
  // which must not be cut down to 16 bits.
  EXPECT_FALSE(UnicodeToPc(U'€').has_value());
  EXPECT_FALSE(UnicodeToPc(U'中').has_value());
  EXPECT_FALSE(UnicodeToPc(U'\U0001F600').has_value());
}

}  // namespace
}  // namespace qb
