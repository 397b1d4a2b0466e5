// BenchOptions: the command line of quillonderbrook-bench,
//   quillonderbrook-bench --cards N --dir DIR [--seed S] [--json] [--vs-sqlite]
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
};

inline constexpr const char* kBenchUsage =
    "usage: quillonderbrook-bench --cards N --dir DIR [--seed S] [--json] [--vs-sqlite]";

// The options; a kUsage error saying why when the command line is not valid.
Result<BenchOptions> ParseBenchOptions(int argc, char** argv);

}  // namespace qb::bench
