// The header fields that data files and index files share, at the start of page 0.
// All numbers little-endian; "i32" is a two's-complement signed 32-bit integer.
//
//   offset  width  field                                         at creation
//   0       256    reserved                                      zero
//   256     7      version text, counted string of capacity 6   "VER1.7"
//   263     4      lowest free number (i32): smallest number     1
//                  (record or node) whose bit is clear
//   267     4      first bitmap page (i32)                       1
//   271     4      last bitmap page (i32)                        1
//   275     1      file kind: 1 = data file, 0 = index file
//
// Neither the version text nor the kind is checked when a file is used.
#pragma once

#include <cstdint>
#include <cstring>

#include "store/byte_order.h"

namespace qb {

inline constexpr int kHeaderVersionOffset = 256;
inline constexpr int kHeaderLowestFreeOffset = 263;
inline constexpr int kHeaderFirstBitmapOffset = 267;
inline constexpr int kHeaderLastBitmapOffset = 271;
inline constexpr int kHeaderKindOffset = 275;
inline constexpr int kCommonHeaderSize = 276;
inline constexpr char kVersionText[] = "VER1.7";

inline constexpr std::uint8_t kKindIndexFile = 0;
inline constexpr std::uint8_t kKindDataFile = 1;

// Fills the common fields of a new file's header (the rest of `header` is left as it is).
inline void InitCommonHeader(std::uint8_t* header, std::uint8_t kind) {
  std::memset(header, 0, 256);
  header[kHeaderVersionOffset] = 6;
  std::memcpy(header + kHeaderVersionOffset + 1, kVersionText, 6);
  PutI32(header + kHeaderLowestFreeOffset, 1);
  PutI32(header + kHeaderFirstBitmapOffset, 1);
  PutI32(header + kHeaderLastBitmapOffset, 1);
  header[kHeaderKindOffset] = kind;
}

}  // namespace qb
