#include "exchange/scrolling_text.h"

#include "screen/screen_kit.h"

namespace qb {

void ScrollingText::NewLine() {
  x_ = x1_;
  if (y_ < y2_) {
    ++y_;
    return;
  }
  // Scroll: each line takes the characters and colours of the line below.
  for (int y = y1_; y < y2_; ++y)
    for (int x = x1_; x <= x2_; ++x) {
      const Cell& below = kit_.CellAt(x, y + 1);
      const char ch = static_cast<char>(below.ch);
      const int fg = (below.attr & 0x0F) | ((below.attr & 0x80) ? 16 : 0);  // 16 and above blink
      kit_.PutText(x, y, fg, (below.attr >> 4) & 0x07, std::string_view(&ch, 1));
    }
  kit_.ClearArea(x1_, y2_, x2_, y2_, fg_, bg_);
}

void ScrollingText::Write(std::string_view text) {
  for (char c : text) {
    const char one[1] = {c};
    kit_.PutText(x_, y_, fg_, bg_, std::string_view(one, 1));
    if (x_ >= x2_) NewLine();
    else ++x_;
  }
}

void ScrollingText::WriteLine(std::string_view text) {
  Write(text);
  NewLine();
}

}  // namespace qb
