// The allocation bitmap shared by data files (record numbers) and index files (node numbers).
// It occupies the pages first..last of the file, always its last pages, and moves up when the
// pages below it are needed. Number n (n ≥ 1) has one bit: page first + (n − 1) div 4096,
// byte ((n − 1) mod 4096) div 8, bit 7 − ((n − 1) mod 8) (bit 7 the most significant), so each
// byte covers eight consecutive numbers, the lowest in its top bit. A set bit means in use.
//
// All access goes through the page pool.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/page_pool.h"

namespace qb {

inline constexpr std::int32_t kBitsPerBitmapPage = 4096;

// Page of n's bit.
inline std::int32_t BitmapPageOf(std::int32_t first, std::int32_t n) {
  return first + (n - 1) / kBitsPerBitmapPage;
}

// Sets n's bit and returns the next free number at or after n's byte (growing the bitmap by a
// zero page at the end of the file when every later bit of its pages is set). Meant for n =
// the lowest free number, so the result is the new lowest free number. `last` is updated.
std::int32_t ClaimNumber(PagePool& pool, std::string_view name, std::int32_t first,
                         std::int32_t& last, std::int32_t n);
// Sets (value 1) or clears (0) n's bit. n < 1 does nothing.
void SetUseBit(PagePool& pool, std::string_view name, std::int32_t first, std::int32_t n,
               int value);
// n's bit, 0 or 1 (0 for n < 1).
int GetUseBit(PagePool& pool, std::string_view name, std::int32_t first, std::int32_t n);
// Moves pages first..last up by d pages (highest first, each old page zeroed); the first write,
// which extends the file, is forced through to disk. first and last grow by d.
void ShiftPages(PagePool& pool, std::string_view name, std::int32_t& first, std::int32_t& last,
                std::int32_t d);
// How far the bitmap moves when data reaches it: with f the first bitmap page before the move
// and u pages per unit (pages per record; 1 for an index node): u while f ≤ 4, 3u while f ≤ 10,
// else 5u.
inline std::int32_t GrowthDistance(std::int32_t first, std::int32_t unit_pages) {
  if (first <= 4) return unit_pages;
  if (first <= 10) return 3 * unit_pages;
  return 5 * unit_pages;
}

// Damage check of the bitmap fields of a header just read: reports the file as damaged
// (through routine `routine`) unless 1 ≤ first ≤ last, the last bitmap page exists and
// 1 ≤ lowest free ≤ 4096 × (last − first + 1).
void CheckBitmapFields(PagePool& pool, std::string_view routine, std::string_view name,
                       std::int32_t lowest_free, std::int32_t first, std::int32_t last);

}  // namespace qb
