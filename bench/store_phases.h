// The record-store phases of the benchmark, run in the working directory through the
// application's own parts (CardFiles, CardMaintenance, BrowseMode) and the same store calls
// the application makes: insert N cards, rebuild the indexes, load the browse list, the 26
// letter zooms, one search per text index, tag all and untag all in browse mode, delete 1% of
// the cards, flush and close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "process_counters.h"
#include "search_texts.h"

namespace qb::bench {

struct StorePhaseResult {
  double insert_s = 0, rebuild_s = 0, load_s = 0, zoom_s = 0, search_s = 0, delete_s = 0, flush_s = 0;
  double tag_all_s = 0, untag_all_s = 0;
  std::uint16_t pool_pages = 0;        // the page limit the pool was sized to
  std::int32_t browse_cards = 0;       // cards in the browse list after the load
  std::int32_t zoomed_cards = 0;       // cards found by the 26 zooms together
  std::vector<std::int32_t> search_matches;  // per search case
  std::int32_t deleted_cards = 0;
  // What each phase used, including the making of its cards (for profiles, not targets).
  struct Usage {
    const char* phase;
    ProcessCounters used;
  };
  std::vector<Usage> usage;
};

// Expects a working directory without card files. Store failures end it with ProgramAbort
// after the I/O error report has been written to standard error.
StorePhaseResult RunStorePhases(int cards, std::uint64_t seed, const std::vector<SearchCase>& searches);

}  // namespace qb::bench
