/*
 * Draws a one-line percentage bar that overwrites itself by carriage return; the constructor
 * decides once whether to draw, and Show and the destructor go by that.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace qb::cli {

Progress::Progress(std::FILE* err, std::string label, std::int64_t total, std::int64_t cards)
    : err_(err), label_(std::move(label)), total_(total) {
  drawing_ = (cards < 0 ? total : cards) > kThreshold && isatty(fileno(err_));
  Show(0);
}

Progress::~Progress() {
  if (drawing_ && shown_ >= 0) {
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
  }
}

void Progress::Show(std::int64_t done) {
  if (!drawing_) return;
  // A total of 0 counts as 100 percent instead of dividing by zero. 3 of 11 steps give 27 percent,
  // which fills 10 of the 40 places.
  const int percent = static_cast<int>(total_ > 0 ? std::min<std::int64_t>(100, done * 100 / total_) : 100);
  if (percent == shown_) return;
  shown_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '.');
  std::fprintf(err_, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
  std::fflush(err_);
}

}  // namespace qb::cli
