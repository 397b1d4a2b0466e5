// SyntheticCards: realistic cards for the benchmark, the same ones for the same seed. Names,
// cities, states, codes and notes are drawn with a skewed (Zipf-like) frequency, as in a real
// address book, so that every text index has values that about one card in a hundred holds.
// SyntheticCardStream gives them one at a time, so that a run need not hold them all.
#pragma once

#include <cstdint>
#include <vector>

#include "cards/card_record.h"

namespace qb::bench {

class SyntheticCardStream {
 public:
  explicit SyntheticCardStream(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  CardRecord Next();

 private:
  std::uint64_t NextBits();
  int Below(int n);
  bool Chance(int percent) { return Below(100) < percent; }

  std::uint64_t state_;  // xorshift64* generator, independent of the standard library's
};

// The first `count` cards of the stream for `seed`.
std::vector<CardRecord> SyntheticCards(int count, std::uint64_t seed);

}  // namespace qb::bench
