/*
 * Checks the text helpers by plain calls with literal inputs: padding, stripping, number
 * conversion and word access. None of the tests needs a screen or shares state with another.
 */
#include "screen/strings.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// An odd spare space goes to the right. CentreText cuts text that is too long, whereas PadLeft
// returns it whole.
TEST(TextHelpers, PaddingCentringAndCase) {
  EXPECT_EQ(CentreText("ab", 6, '*'), "**ab**");
  EXPECT_EQ(CentreText("abc", 6, '-'), "-abc--");
  EXPECT_EQ(CentreText("abcdefg", 4), "abcd");
  EXPECT_EQ(PadRight("ab", 4), "ab  ");
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3), "1234");
  EXPECT_EQ(UpperCase("smith, j\x84"), "SMITH, J\x84");  // PC characters above 127 stay
}

TEST(TextHelpers, Stripping) {
  EXPECT_EQ(StripChar("  a b  ", StripMode::Left), "a b  ");
  EXPECT_EQ(StripChar("  a b  ", StripMode::Right), "  a b");
  EXPECT_EQ(StripChar("  a b  ", StripMode::Both), "a b");
  EXPECT_EQ(StripChar("(555) 123-4567", StripMode::All, '-'), "(555) 1234567");
  EXPECT_EQ(StripChar("   ", StripMode::Both), "");
}

// Text that is not wholly a number, or is too large, gives 0 rather than a partial value.
TEST(TextHelpers, NumbersToTextAndBack) {
  struct Case {
    const char* text;
    long value;
  };
  for (const Case& c : {Case{"42", 42}, Case{" -7 ", -7}, Case{"", 0}, Case{"-", 0}, Case{"12a", 0},
                        Case{"99999999999999999999", 0}, Case{"+5", 5}})
    EXPECT_EQ(TextToInt(c.text), c.value) << c.text;
  EXPECT_EQ(IntToText(-120), "-120");
  EXPECT_EQ(RealToText(3.14159, 2), "3.14");
  EXPECT_EQ(RealToText(2.5, 0), "2");
}

// Positions count from 1, and a run of separators counts as one.
TEST(TextHelpers, Words) {
  const char* t = "  A) Reindex   now ";
  EXPECT_EQ(WordCount(t), 3);
  EXPECT_EQ(WordPosition(t, 2), 6);
  EXPECT_EQ(CopyWord(t, 2), "Reindex");
  EXPECT_EQ(CopyWord(t, 4), "");
  EXPECT_EQ(WordCount(""), 0);
  EXPECT_EQ(CopyWord("a,b;;c", 3, ",;"), "c");
}

}  // namespace
}  // namespace qb
