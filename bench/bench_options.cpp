/*
 * Turns the argument list into a BenchOptions, or into a usage error at the first argument that
 * does not fit. The loop goes from left to right and writes over the defaults, so the last of a
 * repeated option counts. Rules that involve several options are checked after the loop, when
 * their order no longer matters.
 */
#include "bench_options.h"

#include <charconv>
#include <string_view>

namespace qb::bench {
namespace {

// The number must take up the whole text: "12x" stops at the x and fails, as do an empty text, a
// leading plus or space, and a value too large for T.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

Result<BenchOptions> ParseBenchOptions(int argc, char** argv) {
  BenchOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const auto no_value = [&] { return Status::Usage(std::string(arg) + " needs a value"); };
    std::string_view v;
    if (arg == "--cards") {
      if (!value(v)) return no_value();
      if (!ParseNumber(v, options.cards) || options.cards < 1 || options.cards > 2000000)
        return Status::Usage("--cards takes a whole number from 1 to 2000000");
    } else if (arg == "--dir") {
      if (!value(v)) return no_value();
      options.dir = v;
      if (options.dir.empty()) return Status::Usage("--dir needs a folder");
    } else if (arg == "--seed") {
      if (!value(v)) return no_value();
      if (!ParseNumber(v, options.seed)) return Status::Usage("--seed takes a whole number");
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--vs-sqlite") {
      options.vs_sqlite = true;
    } else if (arg == "--help") {
      // Returns before the required options are checked, though a bad argument ahead of --help is
      // still an error.
      options.help = true;
      return options;
    } else if (arg == "--program") {
      if (!value(v)) return no_value();
      options.program = v;
      if (options.program.empty()) return Status::Usage("--program needs a file");
    } else if (arg == "--no-cli") {
      options.cli = false;
    } else {
      return Status::Usage("unknown argument " + std::string(arg));
    }
  }
  if (!options.cli && !options.program.empty()) return Status::Usage("--program does not go with --no-cli");
  // cards is still -1 only when --cards was not given, since the loop accepts nothing below 1.
  if (options.cards < 0 || options.dir.empty()) return Status::Usage("--cards and --dir are required");
  return options;
}

}  // namespace qb::bench
