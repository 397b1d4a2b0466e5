// BenchOptions: the command line of quillonderbrook-bench,
//   quillonderbrook-bench --cards N --dir DIR [--seed S] [--json] [--vs-sqlite]
#pragma once

#include <cstdint>
#include <string>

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

// False with a message in `error` when the command line is not valid.
bool ParseBenchOptions(int argc, char** argv, BenchOptions& options, std::string& error);

}  // namespace qb::bench
