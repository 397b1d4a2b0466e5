// The application phases of the benchmark: the whole program run on the headless terminal
// over the card files in the working directory, timed from the script of keys it is given:
// start-up until the first card is shown, 1,000 Down keys, one card deleted on display
// (Ctrl+D, Y), two cards added in one visit of Add mode (browse list rebuild included), the
// second deleted again at once, a name search until search mode shows its first card, an
// export of every card, and the shutdown at the end of the script.
#pragma once

#include <string>
#include <vector>

#include "process_counters.h"

namespace qb::bench {

struct AppPhaseResult {
  double start_s = 0;             // from the start of the run to the first card on screen
  double down_ms = 0;             // mean time of one Down key
  double add_s = 0;               // F10 on a typed card until the next empty form is shown
  double add_again_s = 0;         // the same for a second card
  double delete_s = 0;            // Ctrl+D, Y on a card reached by browsing
  double delete_after_add_s = 0;  // the same on the card just added (the list is walked to it)
  double search_s = 0;            // Alt+S, Name, "MA", any last name: until the first card found
  double quit_s = 0;              // the end of the script until the run returned
  double export_s = 0;            // Utilities, Export of all cards: the file name's Enter until "Export Complete"
  bool export_done = false;
  int exit_code = -1;
  std::string first_last_name;    // the last name on screen at the first card
  std::string search_title;       // search mode's count line after the name search
  std::string problem;            // empty when every step was seen as expected
  // What each step used (for profiles, not targets).
  struct Usage {
    const char* step;
    ProcessCounters used;
  };
  std::vector<Usage> usage;
};

inline constexpr int kDownKeys = 1000;

AppPhaseResult RunAppPhases();

// The import of an exported file into a new card file in the working directory, through the
// whole program (Utilities, Import, every field mapped in export order).
struct ImportPhaseResult {
  double import_s = 0;   // the last field's Enter until the summary is shown: the conversion,
                         // its scrolling text and the write-out
  double rebuild_s = 0;  // the key on the summary until browse mode waits: the indexes rebuilt
  std::string summary;   // from the summary: "N records were processed."
  ProcessCounters used;  // by the conversion
  int exit_code = -1;
  std::string problem;
};

ImportPhaseResult RunImportPhase(const std::string& file);

}  // namespace qb::bench
