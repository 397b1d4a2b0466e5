// The conditions a scan of an index takes (IndexEngine::ScanIndex) and the ways its key text
// may match (IndexEngine::ScanIndexRange).
#pragma once

#include <cstdint>

namespace qb {

// ScanIndex conditions.
inline constexpr std::uint8_t kScanAll = 0;           // every entry, the key unused
inline constexpr std::uint8_t kScanBelow = 1;         // key below the key
inline constexpr std::uint8_t kScanNotAbove = 2;      // key not above the key
inline constexpr std::uint8_t kScanEqual = 3;         // key equal to the key
inline constexpr std::uint8_t kScanNotEqual = 4;      // key not equal to the key
inline constexpr std::uint8_t kScanNotBelow = 5;      // key not below the key
inline constexpr std::uint8_t kScanAbove = 6;         // key above the key
// ScanIndexRange kinds.
inline constexpr std::uint8_t kMatchPrefix = 0;       // keys that begin with the text
inline constexpr std::uint8_t kMatchInside = 1;       // position 0: anywhere; p: from character p
inline constexpr std::uint8_t kMatchSuffix = 2;       // keys that end with the text

}  // namespace qb
