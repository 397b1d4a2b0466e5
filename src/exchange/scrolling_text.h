// ScrollingText: teletype output inside a rectangle of the screen, narrower than any window's
// inside. Text is written at a cursor that starts at the top left; a line that reaches the
// right edge goes on at the start of the next line, and at the bottom the rectangle scrolls
// up by one line, the new line blank. Characters go out in the colours given.
#pragma once

#include <string_view>

namespace qb {

class ScreenKit;

class ScrollingText {
 public:
  ScrollingText(ScreenKit& kit, int x1, int y1, int x2, int y2, int fg, int bg)
      : kit_(kit), x1_(x1), y1_(y1), x2_(x2), y2_(y2), fg_(fg), bg_(bg), x_(x1), y_(y1) {}

  void Write(std::string_view text);
  void WriteLine(std::string_view text);

  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }

 private:
  void NewLine();

  ScreenKit& kit_;
  int x1_, y1_, x2_, y2_;
  int fg_, bg_;
  int x_, y_;
};

}  // namespace qb
