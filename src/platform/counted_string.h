// CountedString<N>: one length byte (0..N) then N character bytes, exactly N + 1 bytes, so
// records made of them can be read and written byte for byte. Bytes past the length are kept
// as they are (they are written to disk unchanged).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qb {

template <std::size_t N>
struct CountedString {
  static_assert(N >= 1 && N <= 255);
  std::array<std::uint8_t, N + 1> bytes{};

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return std::min<std::size_t>(bytes[0], N); }
  bool empty() const { return size() == 0; }

  // The significant characters.
  std::string str() const { return std::string(reinterpret_cast<const char*>(bytes.data() + 1), size()); }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data() + 1), size()}; }

  // Sets the text, cut to N characters; bytes past the new length keep what they held.
  void assign(std::string_view text) {
    std::size_t n = std::min(text.size(), N);
    std::memcpy(bytes.data() + 1, text.data(), n);
    bytes[0] = static_cast<std::uint8_t>(n);
  }
  CountedString& operator=(std::string_view text) { assign(text); return *this; }

  void clear_all() { bytes.fill(0); }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
};

static_assert(sizeof(CountedString<25>) == 26);

}  // namespace qb
