#include "exchange/scrolling_text.h"

#include <algorithm>

#include "screen/screen_kit.h"

namespace qb {

void ScrollingText::NewLine() {
  x_ = x1_;
  if (y_ < y2_) {
    ++y_;
    return;
  }
  // Scroll: each line takes the characters and colours of the line below.
  kit_.ScrollUp(x1_, y1_, x2_, y2_);
  kit_.ClearArea(x1_, y2_, x2_, y2_, fg_, bg_);
}

void ScrollingText::Write(std::string_view text) {
  // As much of the text as fits on the cursor's line at a time.
  while (!text.empty()) {
    const std::size_t room = x_ <= x2_ ? std::size_t(x2_ - x_ + 1) : 1;
    const std::size_t n = std::min(room, text.size());
    kit_.PutText(x_, y_, fg_, bg_, text.substr(0, n));
    text.remove_prefix(n);
    if (x_ + int(n) - 1 >= x2_) NewLine();
    else x_ += int(n);
  }
}

void ScrollingText::WriteLine(std::string_view text) {
  Write(text);
  NewLine();
}

}  // namespace qb
