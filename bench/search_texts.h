// The searches of the benchmark: one per text index, of the kind the application's search of
// that member makes (begins with, prefix or contains), with a text that about one card in a
// hundred matches, chosen from a sample of the synthetic cards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cards/card_indexes.h"

namespace qb::bench {

struct SearchCase {
  CardIndex index;
  std::uint8_t kind;      // of ScanIndexRange: 0 prefix, 1 from `position` (0: anywhere)
  std::uint8_t position;
  std::string text;
  double sample_share;    // the share of the sample that matched
};

// One case per text index, in the order the indexes are listed for edits.
std::vector<SearchCase> ChooseSearchTexts(std::uint64_t seed, int sample_cards);

}  // namespace qb::bench
