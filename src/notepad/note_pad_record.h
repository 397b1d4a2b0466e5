// NotePadRecord: the two note pad pages, exactly the 744 bytes stored as a record of
// notepad.dat: 24 counted strings of capacity 30 (31 bytes each), lines 1 to 24 in order.
// Lines 1-12 are page 1, lines 13-24 page 2; line n lies at byte offset 31 × (n − 1).
#pragma once

#include <array>
#include <cstddef>

#include "platform/counted_string.h"

namespace qb {

inline constexpr std::size_t kNotePadRecordSize = 744;
inline constexpr int kNotePadLines = 24;
inline constexpr int kNotePadLinesPerPage = 12;
inline constexpr std::size_t kNotePadLineLength = 30;

struct NotePadRecord {
  std::array<CountedString<kNotePadLineLength>, kNotePadLines> Lines;  // Lines[0] is line 1

  CountedString<kNotePadLineLength>& Line(int n) { return Lines[static_cast<std::size_t>(n - 1)]; }
  const CountedString<kNotePadLineLength>& Line(int n) const { return Lines[static_cast<std::size_t>(n - 1)]; }
  void Clear() { *this = NotePadRecord{}; }  // all 744 bytes zero, every line empty
};

static_assert(sizeof(NotePadRecord) == kNotePadRecordSize, "NotePadRecord must be exactly 744 bytes");

}  // namespace qb
