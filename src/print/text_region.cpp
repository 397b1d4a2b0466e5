/*
 * Writes text character by character into a screen rectangle, scrolling by copying cells up.
 */
#include "print/text_region.h"

#include <string>

#include "screen/screen_kit.h"

namespace qb {

TextRegion::TextRegion(ScreenKit& kit, int x1, int y1, int x2, int y2, int fg, int bg)
    : kit_(kit), x1_(x1), y1_(y1), x2_(x2), y2_(y2), fg_(fg), bg_(bg), x_(x1), y_(y1) {}

void TextRegion::Clear() {
  kit_.ClearArea(x1_, y1_, x2_, y2_, fg_, bg_);
  x_ = x1_;
  y_ = y1_;
}

void TextRegion::NewLine() {
  x_ = x1_;
  if (y_ < y2_) {
    ++y_;
    return;
  }
  // Runs from the top down, so each line is read before it is overwritten.
  for (int y = y1_; y < y2_; ++y) {
    for (int x = x1_; x <= x2_; ++x) {
      const Cell& c = kit_.CellAt(x, y + 1);
      // Undoes MakeAttr: attribute 0x9E becomes foreground 14 + 16 = 30 on background 1, keeping
      // the blink.
      const int fg = (c.attr & 0x0F) + ((c.attr & 0x80) ? 16 : 0);
      kit_.PutText(x, y, fg, (c.attr >> 4) & 0x07, std::string(1, static_cast<char>(c.ch)));
    }
  }
  kit_.ClearArea(x1_, y2_, x2_, y2_, fg_, bg_);
}

void TextRegion::WriteLine(std::string_view text) {
  for (char c : text) {
    kit_.PutText(x_, y_, fg_, bg_, std::string_view(&c, 1));
    if (x_ >= x2_) {
      NewLine();
    } else {
      ++x_;
    }
  }
  NewLine();
}

}  // namespace qb
