/*
 * Turns the command line into a BenchOptions, stopping at the first argument that does not fit and
 * leaving a message in error. ParseBenchOptions walks the arguments once, its value lambda
 * fetching what follows an option and ParseNumber checking the numbers. The required options are
 * tested after the loop, so the order of arguments is free.
 */
#include "bench_options.h"

#include <charconv>
#include <string_view>

namespace qb::bench {
namespace {

// from_chars stops at the first character that does not fit, so the end must be reached too:
// "100x" fails, as does a number too large for T.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool ParseBenchOptions(int argc, char** argv, BenchOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // Moves i past the value, so that the loop does not take it for an option.
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--cards") {
      if (!value(v)) return false;
      if (!ParseNumber(v, options.cards) || options.cards < 1 || options.cards > 2000000) {
        error = "--cards takes a whole number from 1 to 2000000";
        return false;
      }
    } else if (arg == "--dir") {
      if (!value(v)) return false;
      options.dir = v;
      if (options.dir.empty()) {
        error = "--dir needs a folder";
        return false;
      }
    } else if (arg == "--seed") {
      if (!value(v)) return false;
      if (!ParseNumber(v, options.seed)) {
        error = "--seed takes a whole number";
        return false;
      }
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--vs-sqlite") {
      options.vs_sqlite = true;
    } else {
      error = "unknown argument " + std::string(arg);
      return false;
    }
  }
  // cards is still -1 when --cards was not given; a given value has already passed the range
  // check.
  if (options.cards < 0 || options.dir.empty()) {
    error = "--cards and --dir are required";
    return false;
  }
  return true;
}

}  // namespace qb::bench
