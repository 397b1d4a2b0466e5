// TextRegion: a rectangle of the screen written line by line, like a teletype: each line starts
// at the left column, a line longer than the rectangle wraps, and the rectangle scrolls up one
// line when a line break reaches its bottom. The cursor starts at the top left.
#pragma once

#include <string_view>

namespace qb {

class ScreenKit;

class TextRegion {
 public:
  TextRegion(ScreenKit& kit, int x1, int y1, int x2, int y2, int fg, int bg);

  void Clear();  // blank in the region's colours, cursor at the top left
  void WriteLine(std::string_view text = {});

 private:
  void NewLine();

  ScreenKit& kit_;
  int x1_, y1_, x2_, y2_, fg_, bg_;
  int x_, y_;
};

}  // namespace qb
