#include "store/index_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qb {
namespace {

// A counted-string key of `size` bytes; bytes past the text are `fill`.
std::vector<std::uint8_t> Str(std::string_view text, std::size_t size = 26, std::uint8_t fill = 0) {
  std::vector<std::uint8_t> k(size, fill);
  k[0] = std::uint8_t(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) k[i + 1] = std::uint8_t(text[i]);
  return k;
}

struct StringCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(CompareKeysTest, StringsCompareByCharacterCodeThenLength) {
  const StringCase cases[] = {
      {"SMITH", "SMITH", kKeyEqual},
      {"SMITH", "SMYTH", kKeyBelow},
      {"SMYTH", "SMITH", kKeyAbove},
      {"SMITH", "SMITHSON", kKeyBelow},  // a string before every longer one that begins with it
      {"SMITHSON", "SMITH", kKeyAbove},
      {"", "A", kKeyBelow},              // the empty key sorts first
      {"", "", kKeyEqual},
      {"Z", "a", kKeyBelow},             // every capital before every lower-case letter
      {"ZZZ", "aa", kKeyBelow},
      {"B", "AZZZ", kKeyAbove},
      {"\x80", "z", kKeyAbove},          // character codes are unsigned
      {"O'BRIEN", "OBRIEN", kKeyBelow},
  };
  for (std::uint8_t type : {kKeyString, kKeyString2}) {
    for (const StringCase& c : cases) {
      EXPECT_EQ(CompareKeys(Str(c.a), Str(c.b), type), c.expected)
          << "type " << int(type) << ": '" << c.a << "' vs '" << c.b << "'";
    }
  }
}

TEST(CompareKeysTest, BytesAfterTheLengthByteDoNotCount) {
  EXPECT_EQ(CompareKeys(Str("JONES", 26, 0x00), Str("JONES", 26, 0xEE), kKeyString), kKeyEqual);
  EXPECT_EQ(CompareKeys(Str("JON", 26, 'Z'), Str("JONES", 26, 0), kKeyString), kKeyBelow);
}

TEST(CompareKeysTest, LengthByteBeyondTheKeyIsCutToTheKey) {
  // A damaged length of 200 in a 4-byte key reads only the 3 characters there are.
  std::vector<std::uint8_t> a = {200, 'A', 'B', 'C'};
  std::vector<std::uint8_t> b = Str("ABC", 4);
  EXPECT_EQ(CompareKeys(a, b, kKeyString), kKeyEqual);
}

struct NumericCase {
  std::uint8_t type;
  std::vector<std::uint8_t> a, b;
  int expected;
};

TEST(CompareKeysTest, NumericTypesCompareTheirValues) {
  const NumericCase cases[] = {
      {kKeyUnsignedByte, {0}, {1}, kKeyBelow},
      {kKeyUnsignedByte, {255}, {1}, kKeyAbove},
      {kKeyUnsignedByte, {7, 1}, {7, 2}, kKeyEqual},  // only the first byte takes part
      {kKeySignedByte, {255}, {1}, kKeyBelow},        // -1 < 1
      {kKeySignedByte, {0x80}, {0x7F}, kKeyBelow},
      {kKeyInt16, {0x00, 0x80}, {0xFF, 0x7F}, kKeyBelow},  // -32768 < 32767
      {kKeyInt16, {0x01, 0x01}, {0x00, 0x01}, kKeyAbove},  // little-endian
      {kKeyUint16, {0x00, 0x80}, {0xFF, 0x7F}, kKeyAbove},
      {kKeyInt32, {0, 0, 0, 0x80}, {0, 0, 0, 0}, kKeyBelow},
      {kKeyInt32, {1, 0, 0, 0}, {0, 1, 0, 0}, kKeyBelow},
      {kKeyInt32, {5, 6, 7, 8}, {5, 6, 7, 8}, kKeyEqual},
  };
  for (const NumericCase& c : cases) {
    EXPECT_EQ(CompareKeys(c.a, c.b, c.type), c.expected) << "type " << int(c.type);
  }
}

TEST(CompareKeysTest, MissingBytesOfANumericKeyCountAsZero) {
  // A one-byte key of type 4: 5 compares as 5, not as whatever lies beyond the key.
  std::vector<std::uint8_t> one = {5};
  std::vector<std::uint8_t> four = {5, 0, 0, 0};
  EXPECT_EQ(CompareKeys(one, four, kKeyInt32), kKeyEqual);
}

// 6-byte reals: exponent byte (bias 129), 39-bit fraction, sign in the top bit of byte 5.
std::vector<std::uint8_t> Real(std::uint8_t exponent, std::uint8_t top, bool negative) {
  return {exponent, 0, 0, 0, 0, std::uint8_t((negative ? 0x80 : 0) | top)};
}

TEST(CompareKeysTest, RealsCompareByValue) {
  EXPECT_DOUBLE_EQ(RealKeyValue(Real(129, 0, false).data()), 1.0);
  EXPECT_DOUBLE_EQ(RealKeyValue(Real(130, 0x40, false).data()), 3.0);  // 1.5 × 2
  EXPECT_DOUBLE_EQ(RealKeyValue(Real(128, 0, true).data()), -0.5);
  EXPECT_DOUBLE_EQ(RealKeyValue(Real(0, 0x7F, true).data()), 0.0);     // exponent 0 is zero
  EXPECT_EQ(CompareKeys(Real(129, 0, true), Real(128, 0, false), kKeyReal), kKeyBelow);
  EXPECT_EQ(CompareKeys(Real(130, 0, false), Real(129, 0x7F, false), kKeyReal), kKeyAbove);
  EXPECT_EQ(CompareKeys(Real(0, 0, false), Real(0, 0x55, true), kKeyReal), kKeyEqual);
}

TEST(CompareKeysTest, UnknownTypesCompareTheBytes) {
  EXPECT_EQ(CompareKeys(std::vector<std::uint8_t>{1, 2}, std::vector<std::uint8_t>{1, 3}, 9),
            kKeyBelow);
  EXPECT_EQ(CompareKeys(std::vector<std::uint8_t>{9, 0}, std::vector<std::uint8_t>{9, 0}, 0),
            kKeyEqual);
}

struct MatchCase {
  const char* key;
  const char* text;
  bool begins, contains, ends;
};

TEST(KeyTextTest, PrefixAnywhereAndSuffix) {
  const MatchCase cases[] = {
      {"SMITH", "SM", true, true, false},
      {"SMITH", "ITH", false, true, true},
      {"SMITH", "SMITH", true, true, true},
      {"SMITH", "SMITHS", false, false, false},
      {"SMITH", "mi", false, false, false},  // case-sensitive
      {"SMITH", "", true, true, true},       // an empty text begins and ends every non-empty key
      {"", "", false, false, true},          // an empty key contains nothing, not even ""
      {"", "A", false, false, false},
      {"ABAB", "BA", false, true, false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(KeyBeginsWith(c.key, c.text), c.begins) << c.key << " / " << c.text;
    EXPECT_EQ(KeyContains(c.key, c.text), c.contains) << c.key << " / " << c.text;
    EXPECT_EQ(KeyEndsWith(c.key, c.text), c.ends) << c.key << " / " << c.text;
  }
}

TEST(KeyTextTest, MatchFromAPosition) {
  struct Case {
    const char* key;
    const char* text;
    std::size_t position;
    bool expected;
  } cases[] = {
      {"SMITH", "S", 1, true},
      {"SMITH", "MI", 2, true},
      {"SMITH", "MI", 1, false},
      {"SMITH", "H", 5, true},
      {"SMITH", "HX", 5, false},  // the key ends before the text does
      {"SMITH", "", 9, true},     // an empty text matches every key
      {"", "", 1, true},
      {"SMITH", "X", 6, false},   // past the key's end nothing is taken
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyMatchesAt(c.key, c.text, c.position), c.expected)
        << c.key << " / " << c.text << " @" << c.position;
  }
}

TEST(KeyTextTest, KeyTextStopsAtTheLengthByteAndTheKey) {
  std::vector<std::uint8_t> k = Str("ABC", 6, 'Q');
  EXPECT_EQ(KeyText(k.data(), k.size()), "ABC");
  k[0] = 9;
  EXPECT_EQ(KeyText(k.data(), k.size()), "ABCQQ");
  EXPECT_EQ(KeyText(k.data(), 0), "");
}

}  // namespace
}  // namespace qb
