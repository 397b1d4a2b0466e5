// Little-endian field access on page bytes. Every number in a store file is little-endian;
// these helpers read and write them from unaligned byte positions.
#pragma once

#include <cstdint>
#include <cstring>

namespace qb {

inline std::int32_t GetI32(const std::uint8_t* p) {
  std::uint32_t v = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                    (std::uint32_t(p[3]) << 24);
  return static_cast<std::int32_t>(v);
}
inline void PutI32(std::uint8_t* p, std::int32_t value) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}
inline std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

}  // namespace qb
