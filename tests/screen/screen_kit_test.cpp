#include "screen/screen_kit.h"

#include <gtest/gtest.h>

#include "screen/headless_terminal.h"

namespace qb {
namespace {

TEST(ScreenKitWindows, NestedWindowsRestoreCellsAndCursor) {
  HeadlessTerminal term;
  ScreenKit kit(term);
  kit.FillArea(1, 1, 80, 25, 7, 1, 177);
  kit.PlaceCursor(5, 6);
  CellBuffer before = kit.cells();
  kit.OpenWindow(10, 5, 30, 10, 15, 2, 7);
  kit.PutText(12, 7, 15, 2, "hello");
  kit.OpenWindow(20, 8, 60, 15, 15, 4, 1);
  kit.CloseWindow();
  kit.CloseWindow();
  EXPECT_EQ(kit.cells(), before);
  EXPECT_EQ(kit.cursor().x, 5);
  EXPECT_EQ(kit.cursor().y, 6);
}

}  // namespace
}  // namespace qb
