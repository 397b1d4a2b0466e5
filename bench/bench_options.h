// BenchOptions: the command line of quillonderbrook-bench,
//   quillonderbrook-bench --cards N --dir DIR [--seed S] [--json] [--vs-sqlite] [--program PATH | --no-cli]
//   quillonderbrook-bench --help
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace qb::bench {

struct BenchOptions {
  int cards = -1;           // N, required, 1..2,000,000
  std::string dir;          // the folder the card files are built in, required
  std::uint64_t seed = 1;   // the same seed gives the same cards
  bool json = false;        // one line holding one JSON object instead of the table
  bool vs_sqlite = false;   // also run SQLite 3 on the same cards
  bool help = false;        // --help: the usage on standard output, nothing run
  bool cli = true;          // the command-line phases (cli_phases.h)
  std::string program;      // the program they run; empty: the one beside the bench
};

inline constexpr const char* kBenchUsage =
    "usage: quillonderbrook-bench --cards N --dir DIR [--seed S] [--json] [--vs-sqlite] [--program PATH | --no-cli]\n"
    "       quillonderbrook-bench --help";

inline constexpr const char* kBenchHelp =
    "Builds a card file of N synthetic cards in DIR and times the record store's phases, the\n"
    "full-screen program's on a headless terminal, and the command line's.\n"
    "\n"
    "  --cards N        the number of cards, 1 to 2000000 (required)\n"
    "  --dir DIR        the folder the files are made in: new, empty or made by the bench (required)\n"
    "  --seed S         the seed of the synthetic cards (default 1)\n"
    "  --json           one line of JSON instead of the table (keys: see the README)\n"
    "  --vs-sqlite      SQLite 3 on the same cards, with a page cache as large as the page pool\n"
    "  --program PATH   the quillonderbrook the command-line phases run (default: the one beside\n"
    "                   the bench)\n"
    "  --no-cli         no command-line phases\n"
    "  --help           this text\n";

// The options; a kUsage error saying why when the command line is not valid.
Result<BenchOptions> ParseBenchOptions(int argc, char** argv);

}  // namespace qb::bench
