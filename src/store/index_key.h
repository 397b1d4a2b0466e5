// Index keys: the key types an index file can hold, their order, and the text matching of
// pattern scans. Every function here is pure and reads only the bytes it is given, so a key
// whose length byte claims more characters than the key holds is cut to what is there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace qb {

// Key type codes as stored in byte 290 of an index header.
inline constexpr std::uint8_t kKeyUnsignedByte = 1;  // one unsigned byte
inline constexpr std::uint8_t kKeySignedByte = 2;    // one signed byte
inline constexpr std::uint8_t kKeyInt16 = 3;         // signed 16-bit, little-endian
inline constexpr std::uint8_t kKeyInt32 = 4;         // signed 32-bit, little-endian
inline constexpr std::uint8_t kKeyUint16 = 5;        // unsigned 16-bit, little-endian
inline constexpr std::uint8_t kKeyString = 6;        // counted string, by character code
inline constexpr std::uint8_t kKeyReal = 7;          // 6-byte real
inline constexpr std::uint8_t kKeyString2 = 12;      // counted string, the same order as 6

// CompareKeys results.
inline constexpr int kKeyBelow = 0;
inline constexpr int kKeyEqual = 1;
inline constexpr int kKeyAbove = 2;

// The characters of a counted-string key of `size` bytes (length byte included).
inline std::string_view KeyText(const std::uint8_t* key, std::size_t size) {
  if (size == 0) return {};
  std::size_t n = key[0];
  if (n > size - 1) n = size - 1;
  return {reinterpret_cast<const char*>(key + 1), n};
}

// Order of key a against key b for the key type: negative, zero or positive. Numeric types
// read their bytes little-endian (missing bytes count as zero); string types compare the
// characters up to each length byte one by one, the shorter string being the lower when one
// begins with the other. A type code not in the list above compares the bytes as unsigned
// numbers, first byte first, over the shorter key.
int KeyOrder(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
             std::size_t b_size, std::uint8_t type);

// The order of string key a against the characters tb (a key's text, see KeyText): eight
// characters at a time while both have them (compared as big-endian numbers, which is
// character order), then one by one; the shorter is the lower when one begins the other.
inline int StringKeyOrderToText(const std::uint8_t* a, std::size_t a_size, std::string_view tb) {
  const std::size_t la = a_size == 0 ? 0 : (a[0] < a_size ? a[0] : a_size - 1);
  const std::size_t lb = tb.size();
  const std::size_t n = la < lb ? la : lb;
  const std::uint8_t* pa = a + 1;
  const auto* pb = reinterpret_cast<const std::uint8_t*>(tb.data());
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, pa + i, 8);
    std::memcpy(&y, pb + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return la < lb ? -1 : (lb < la ? 1 : 0);
}

// KeyOrder for the string types, inline for the searches of the tree.
inline int StringKeyOrder(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
                          std::size_t b_size) {
  return StringKeyOrderToText(a, a_size, KeyText(b, b_size));
}
inline int FastKeyOrder(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
                        std::size_t b_size, std::uint8_t type) {
  if (type == kKeyString || type == kKeyString2) return StringKeyOrder(a, a_size, b, b_size);
  return KeyOrder(a, a_size, b, b_size, type);
}

// 0 when a is below b, 1 when they are equal, 2 when a is above b.
int CompareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                std::uint8_t type);

// The value of a 6-byte real: byte 0 the exponent biased by 129 (0 means zero), bytes 1 to 5
// the 39-bit fraction, low byte first, with the sign in the top bit of byte 5.
double RealKeyValue(const std::uint8_t* six_bytes);


// Text matching of pattern scans, on the key's characters (case-sensitive).
// The text occurs at character 1; an empty text begins every non-empty key, never an empty one.
bool KeyBeginsWith(std::string_view key, std::string_view text);
// The text occurs somewhere; an empty key contains nothing, not even an empty text.
bool KeyContains(std::string_view key, std::string_view text);
// The key's characters from `position` (counted from 1), as many as the text has (none past
// the key's end), equal the text; an empty text matches every key.
bool KeyMatchesAt(std::string_view key, std::string_view text, std::size_t position);
// The key's last characters, as many as the text has (the whole key when shorter), equal
// the text; an empty text matches every key.
bool KeyEndsWith(std::string_view key, std::string_view text);

}  // namespace qb
