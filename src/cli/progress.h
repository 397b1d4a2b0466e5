// Progress: a progress bar on stderr for long runs. It draws only when stderr is a terminal
// and the run works on more than kThreshold cards; otherwise it writes nothing at all. The bar is
// redrawn in place at most once per percent and cleared when the object goes away.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace qb::cli {

class Progress {
 public:
  static constexpr std::int64_t kThreshold = 5000;

  // `cards`: the number of cards the run works on, when its steps are not cards (-1: total).
  Progress(std::FILE* err, std::string label, std::int64_t total, std::int64_t cards = -1);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of `total` steps are done.
  void Show(std::int64_t done);

 private:
  std::FILE* err_;
  std::string label_;
  std::int64_t total_;
  int shown_ = -1;
  bool drawing_ = false;
};

}  // namespace qb::cli
