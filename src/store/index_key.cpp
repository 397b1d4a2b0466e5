/*
 * Orders index keys by their type and tests key text for pattern scans. KeyOrder chooses the
 * comparison from the type code: strings go to StringKeyOrder, integers are assembled by Raw and
 * cast to their width and sign, reals pass through RealKeyValue, and other codes compare bytes.
 * CompareKeys turns the sign of that result into the three result codes. The text tests work on
 * characters alone and take no part in the ordering.
 */
#include "store/index_key.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qb {
namespace {

// Little-endian unsigned value of the first `width` bytes; bytes the key lacks count as 0.
std::uint32_t Raw(const std::uint8_t* p, std::size_t size, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < width && i < size; ++i) v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

double RealKeyValue(const std::uint8_t* p) {
  if (p[0] == 0) return 0.0;
  std::uint64_t fraction = std::uint64_t(p[1]) | (std::uint64_t(p[2]) << 8) |
                           (std::uint64_t(p[3]) << 16) | (std::uint64_t(p[4]) << 24) |
                           (std::uint64_t(p[5] & 0x7F) << 32);
  // The stored fraction omits the leading 1. Bytes 130, 0, 0, 0, 0, 64 give fraction 2^38,
  // mantissa 1.5 and value 3.0; 192 as the last byte gives -3.0.
  double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -39);
  double value = std::ldexp(mantissa, int(p[0]) - 129);
  return (p[5] & 0x80) ? -value : value;
}

int KeyOrder(const std::uint8_t* a, std::size_t a_size, const std::uint8_t* b,
             std::size_t b_size, std::uint8_t type) {
  switch (type) {
    case kKeyString:
    case kKeyString2:
      return StringKeyOrder(a, a_size, b, b_size);
    case kKeyUnsignedByte:
      return Order(Raw(a, a_size, 1), Raw(b, b_size, 1));
    case kKeySignedByte:
      // The cast restores the sign: byte 255 becomes -1 and sorts below 0.
      return Order(std::int8_t(Raw(a, a_size, 1)), std::int8_t(Raw(b, b_size, 1)));
    case kKeyInt16:
      return Order(std::int16_t(Raw(a, a_size, 2)), std::int16_t(Raw(b, b_size, 2)));
    case kKeyInt32:
      return Order(std::int32_t(Raw(a, a_size, 4)), std::int32_t(Raw(b, b_size, 4)));
    case kKeyUint16:
      return Order(Raw(a, a_size, 2), Raw(b, b_size, 2));
    case kKeyReal: {
      std::uint8_t ra[6] = {}, rb[6] = {};
      std::memcpy(ra, a, std::min<std::size_t>(a_size, 6));
      std::memcpy(rb, b, std::min<std::size_t>(b_size, 6));
      return Order(RealKeyValue(ra), RealKeyValue(rb));
    }
    default: {
      std::size_t n = std::min(a_size, b_size);
      int c = n ? std::memcmp(a, b, n) : 0;
      // When the shared bytes agree, the shorter key is lower. Only the sign of the result counts,
      // since memcmp may return any magnitude.
      return c != 0 ? c : Order(a_size, b_size);
    }
  }
}

int CompareKeys(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                std::uint8_t type) {
  int c = KeyOrder(a.data(), a.size(), b.data(), b.size(), type);
  return c < 0 ? kKeyBelow : (c == 0 ? kKeyEqual : kKeyAbove);
}

bool KeyBeginsWith(std::string_view key, std::string_view text) {
  if (key.empty()) return false;
  return key.substr(0, text.size()) == text;
}

bool KeyContains(std::string_view key, std::string_view text) {
  if (key.empty()) return false;
  return key.find(text) != std::string_view::npos;
}

bool KeyMatchesAt(std::string_view key, std::string_view text, std::size_t position) {
  if (text.empty()) return true;
  // Positions count from 1, so 0 must be refused before the subtraction below wraps around.
  if (position == 0 || position > key.size()) return false;
  return key.substr(position - 1, text.size()) == text;
}

bool KeyEndsWith(std::string_view key, std::string_view text) {
  if (text.size() > key.size()) return false;
  return key.substr(key.size() - text.size()) == text;
}

}  // namespace qb
