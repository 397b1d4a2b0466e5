/*
 * Drives a ScreenKit over a scripted HeadlessTerminal and compares the results. Drawing calls
 * change the kit's cell buffer, which the tests read with CellAt and cells(); what has reached the
 * terminal is read separately with TextAt and presents(). Keys, mouse positions, waits and signals
 * are queued on the terminal before the kit reads them, since a read past the end of the script
 * throws ProgramAbort. Window, text and key tests share one fixture, and attribute bytes are
 * checked without a screen.
 */
#include "screen/screen_kit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "platform/program_end.h"
#include "platform/signals.h"
#include "screen/headless_terminal.h"

namespace qb {
namespace {

// The kit is built from the terminal, so term must stay declared before it: members are
// constructed in this order and destroyed in reverse.
struct KitFixture : testing::Test {
  HeadlessTerminal term;
  ScreenKit kit{term};
  // The pending signal is not part of the fixture, so one left set would carry over into the next
  // test.
  void TearDown() override { SetPendingSignal(0); }
  // Screen columns count from 1 and string positions from 0: column 75 is at index 74.
  std::string Row(int y) {
    std::string s;
    for (int x = 1; x <= 80; ++x) s.push_back(static_cast<char>(kit.CellAt(x, y).ch));
    return s;
  }
};

using ScreenKitWindows = KitFixture;

// Windows close newest first, and each close brings back the cells and the cursor as they were
// when that window opened.
TEST_F(ScreenKitWindows, NestedWindowsRestoreCellsAndCursor) {
  kit.FillArea(1, 1, 80, 25, 7, 1, 177);
  kit.PlaceCursor(5, 6);
  kit.CursorHalfBlock();
  CellBuffer before = kit.cells();
  CursorState cursor_before = kit.cursor();
  kit.OpenWindow(10, 5, 30, 10, 15, 2, 7);
  kit.PutText(12, 7, 15, 2, "hello");
  CellBuffer middle = kit.cells();
  // Hidden between the two openings, so the first close must give a hidden cursor and the second
  // the half block at 5,6.
  kit.CursorHidden();
  kit.OpenWindow(1, 8, 80, 25, 15, 4, 6);  // covers the screen's edges, shadow clipped
  kit.PlaceCursor(70, 20);
  kit.CloseWindow();
  EXPECT_EQ(kit.cells(), middle);
  EXPECT_TRUE(kit.cursor().hidden);
  kit.CloseWindow();
  EXPECT_EQ(kit.cells(), before);
  EXPECT_EQ(kit.cursor(), cursor_before);
  kit.CloseWindow();  // none open: nothing happens
  EXPECT_EQ(kit.cells(), before);
}

// The refused window must leave the count at the limit.
TEST_F(ScreenKitWindows, EleventhWindowEndsTheProgram) {
  for (int i = 0; i < ScreenKit::kMaxWindows; ++i) kit.OpenWindow(1 + i, 1 + i, 20 + i, 10 + i, 15, 1, 1);
  EXPECT_THROW(kit.OpenWindow(30, 10, 40, 12, 15, 1, 1), ProgramAbort);
  EXPECT_EQ(kit.OpenWindowCount(), ScreenKit::kMaxWindows);
}

struct FrameCase {
  int style;
  std::uint8_t tl, tr, bl, br, horiz, vert;
  bool shadow;
};

class FrameStyles : public KitFixture, public testing::WithParamInterface<FrameCase> {};

TEST_P(FrameStyles, DrawsCornersLinesAndShadow) {
  const FrameCase& c = GetParam();
  kit.FillArea(1, 1, 80, 25, 7, 1, 'x');
  kit.OpenWindow(10, 5, 20, 9, 14, 3, c.style);
  EXPECT_EQ(kit.CellAt(10, 5).ch, c.tl);
  EXPECT_EQ(kit.CellAt(20, 5).ch, c.tr);
  EXPECT_EQ(kit.CellAt(10, 9).ch, c.bl);
  EXPECT_EQ(kit.CellAt(20, 9).ch, c.br);
  EXPECT_EQ(kit.CellAt(15, 5).ch, c.horiz);
  EXPECT_EQ(kit.CellAt(15, 9).ch, c.horiz);
  EXPECT_EQ(kit.CellAt(10, 7).ch, c.vert);
  EXPECT_EQ(kit.CellAt(20, 7).ch, c.vert);
  EXPECT_EQ(kit.CellAt(15, 7).ch, ' ');
  EXPECT_EQ(kit.CellAt(15, 7).attr, MakeAttr(14, 3));
  // Shadow: one column left of the window from its second line, and one line below it.
  std::uint8_t plain = MakeAttr(7, 1), grey = MakeAttr(8, 0);
  EXPECT_EQ(kit.CellAt(9, 5).attr, plain);
  EXPECT_EQ(kit.CellAt(9, 6).attr, c.shadow ? grey : plain);
  EXPECT_EQ(kit.CellAt(9, 10).attr, c.shadow ? grey : plain);
  EXPECT_EQ(kit.CellAt(19, 10).attr, c.shadow ? grey : plain);
  // The shadow is shifted one column left, so its bottom line covers columns 9 to 19 and stops
  // short of the window's right edge.
  EXPECT_EQ(kit.CellAt(20, 10).attr, plain);
  EXPECT_EQ(kit.CellAt(21, 6).attr, plain);
  EXPECT_EQ(kit.CellAt(9, 6).ch, 'x');  // the shadow keeps the characters beneath
}

// Styles 5, 6 and 7 repeat the frames of 0, 1 and 2 with a shadow. Style 8 has double horizontal
// and single vertical lines, style 9 the reverse.
INSTANTIATE_TEST_SUITE_P(All, FrameStyles,
                         testing::Values(FrameCase{0, ' ', ' ', ' ', ' ', ' ', ' ', false},
                                         FrameCase{1, 218, 191, 192, 217, 196, 179, false},
                                         FrameCase{2, 201, 187, 200, 188, 205, 186, false},
                                         FrameCase{5, ' ', ' ', ' ', ' ', ' ', ' ', true},
                                         FrameCase{6, 218, 191, 192, 217, 196, 179, true},
                                         FrameCase{7, 201, 187, 200, 188, 205, 186, true},
                                         FrameCase{8, 213, 184, 212, 190, 205, 179, true},
                                         FrameCase{9, 214, 183, 211, 189, 196, 186, true}));

using ScreenKitText = KitFixture;

// Six of the ten letters fit in columns 75 to 80; the rest are dropped.
TEST_F(ScreenKitText, WritesAreCutAtColumnEightyAndLeaveTheCursor) {
  kit.PlaceCursor(3, 4);
  kit.PutText(75, 2, 15, 1, "abcdefghij");
  EXPECT_EQ(Row(2).substr(74), "abcdef");
  EXPECT_EQ(kit.CellAt(80, 2).attr, MakeAttr(15, 1));
  EXPECT_EQ(Row(3).substr(0, 4), "    ");  // nothing wrapped
  EXPECT_EQ(kit.cursor().x, 3);
  EXPECT_EQ(kit.cursor().y, 4);
  kit.PutText(1, 5, 7, 0, std::string(100, 'z'));
  EXPECT_EQ(Row(5), std::string(80, 'z'));
}

// The half is rounded down, so four and five letters both start at column 38, which is index 37 in
// the row.
TEST_F(ScreenKitText, CentringStartsAtFortyMinusHalfTheLength) {
  kit.PutCentred(3, 15, 1, "abcd");     // 40 - 2 = 38
  kit.PutCentred(4, 15, 1, "abcde");    // 40 - 2 = 38
  kit.PutCentred(5, 15, 1, "Closing files and saving data.");  // 30 chars: 25
  EXPECT_EQ(Row(3).find("abcd"), 37u);
  EXPECT_EQ(Row(4).find("abcde"), 37u);
  EXPECT_EQ(Row(5).find("Closing"), 24u);
  kit.PutCentredBetween(10, 19, 6, 15, 1, "ab");  // 10 + (10 - 2) / 2 = 14
  EXPECT_EQ(Row(6).find("ab"), 13u);
}

// 16 + 14 keeps 14 as the colour, and the excess over 15 becomes the blink bit: 0x80 + 0x10 + 0x0E
// = 0x9E.
TEST_F(ScreenKitText, BlinkingForegroundSetsTheTopBit) {
  kit.PutText(1, 1, 16 + 14, 1, "x");
  EXPECT_EQ(kit.CellAt(1, 1).attr, 0x80 | 0x1E);
}

TEST_F(ScreenKitText, ShowMessageGetKeyRestoresWhatItCovered) {
  kit.FillArea(1, 1, 80, 25, 7, 1, '.');
  CellBuffer before = kit.cells();
  term.Key('q');
  std::uint8_t key = 0;
  kit.ShowMessageGetKey(10, 10, 15, 4, "Press a key", key);
  EXPECT_EQ(key, 'q');
  // The terminal still holds the last present, while the kit's own cells are already restored.
  EXPECT_EQ(term.TextAt(10, 10, 11), "Press a key");  // it was on the screen while waiting
  EXPECT_EQ(kit.cells(), before);
}

TEST_F(ScreenKitText, TeletypeLinesScrollInsideTheNewestWindow) {
  kit.OpenWindow(10, 5, 30, 8, 15, 1, 1);  // inside: columns 11-29, lines 6-7
  kit.WriteLine("one");
  kit.WriteLine("two");
  kit.WriteLine("three");
  EXPECT_EQ(Row(6).substr(10, 5), "three");  // the last line break scrolled once more
  EXPECT_EQ(Row(7).substr(10, 5), "     ");
  EXPECT_EQ(Row(5).substr(10, 5), std::string(5, static_cast<char>(196)));
  EXPECT_EQ(kit.CellAt(10, 6).ch, 179);  // the frame is untouched
}

TEST_F(ScreenKitText, ScrollUpMovesCellsWithTheirColoursInsideTheRectangle) {
  // Neighbouring lines differ in letter and colours, so a cell taken from the wrong line shows up.
  for (int y = 1; y <= 25; ++y) kit.PutText(1, y, y % 16, y % 8, std::string(80, char('a' + y % 26)));
  kit.PutText(5, 3, 16 + 2, 3, "X");  // blinking
  CellBuffer before = kit.cells();
  kit.ScrollUp(5, 2, 10, 4);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const bool moved = x >= 5 && x <= 10 && y >= 2 && y <= 3;
      EXPECT_EQ(kit.CellAt(x, y), moved ? before.at(x, y + 1) : before.at(x, y)) << x << "," << y;
    }
  // Off the screen: only the part on it moves.
  kit.ScrollUp(78, 24, 90, 30);
  EXPECT_EQ(kit.CellAt(80, 24), before.at(80, 25));
  EXPECT_EQ(kit.CellAt(80, 25), before.at(80, 25));
}

// The rate is checked against the time the calls took, so that a slow run cannot fail it.
TEST_F(ScreenKitText, RatedRefreshesPresentAtMostTwentyTimesASecond) {
  const auto start = std::chrono::steady_clock::now();
  const int before = term.presents();
  int presented = 0;
  for (int i = 0; i < 500; ++i) {
    kit.PutText(1, 1, 7, 0, std::to_string(i));
    if (kit.RefreshAtMost20PerSecond()) ++presented;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A true result must mean exactly one present, and a false one none.
  EXPECT_EQ(term.presents() - before, presented);
  EXPECT_GE(presented, 20);  // the first twenty at once
  // Twenty for each second begun and twenty more for the opening burst: a run of 0.2 seconds may
  // present 40 times.
  EXPECT_LE(presented, 20 * (1 + int(seconds) + 1));
  kit.Refresh();
  EXPECT_EQ(term.TextAt(1, 1, 3), "499");  // what was held back is shown by the next present
}

// The end line is 7 on the colour screen and 13 on the other, so cursor shapes have to be chosen
// by screen type.
TEST_F(ScreenKitText, CursorShapesFollowTheScreenType) {
  std::uint8_t s = 0, e = 0;
  int x = 0, y = 0;
  kit.CursorFullBlock();
  kit.GetCursor(x, y, s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 7);
  HeadlessTerminal mono(false);
  ScreenKit mkit(mono);
  mkit.CursorHalfBlock();
  mkit.GetCursor(x, y, s, e);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 13);
  mkit.CursorUnderline();
  mkit.GetCursor(x, y, s, e);
  EXPECT_EQ(s, 12);
  EXPECT_FALSE(mkit.IsColourScreen());
}

using ScreenKitKeys = KitFixture;

TEST_F(ScreenKitKeys, ExtendedScanCodesMapOrAreIgnored) {
  struct Case {
    std::uint8_t scan;
    int code;  // -1: ignored
  };
  // Accepted scans up to 127 give scan + 128 (59 gives 187); those from 128 to 140 give scan + 6
  // (133 gives 139). The cases sit at the edges of the accepted ranges and in the gaps between
  // them.
  const Case cases[] = {
      {15, 143},  {16, 144},  {25, 153},  {26, -1},   {30, 158},  {38, 166},  {39, -1},   {44, 172},
      {50, 178},  {51, -1},   {59, 187},  {68, 196},  {69, -1},   {70, -1},   {71, 199},  {73, 201},
      {74, -1},   {75, 203},  {76, -1},   {77, 205},  {78, -1},   {79, 207},  {83, 211},  {84, 212},
      {127, 255}, {128, 134}, {133, 139}, {140, 146}, {141, -1},  {200, -1},  {1, -1},    {0, -1},
  };
  for (const Case& c : cases) {
    term.Scan(c.scan);
    term.Key('!');  // a plain key after each: an ignored key gives this one
  }
  for (const Case& c : cases) {
    std::uint8_t k = kit.ReadKeyCode();
    if (c.code < 0) {
      EXPECT_EQ(k, '!') << "scan " << int(c.scan);
      EXPECT_FALSE(kit.LastKeyExtended());
      // The '!' queued after an ignored key has just been read, so a second read here would take
      // the next case's key.
      continue;
    }
    EXPECT_EQ(k, c.code) << "scan " << int(c.scan);
    EXPECT_TRUE(kit.LastKeyExtended());
    EXPECT_EQ(kit.ReadKeyCode(), '!');
    EXPECT_FALSE(kit.LastKeyExtended());
  }
}

TEST_F(ScreenKitKeys, MouseMovesNeedMoreThanOneLineOrFourColumns) {
  term.MouseAt(40, 13).MouseAt(40, 14).MouseAt(44, 14).MouseAt(40, 16);  // first sighting, then small moves, then 2 lines down
  // From 40,16 this is three lines up (128), then six columns left (130) and six right (131).
  term.MouseAt(40, 13).MouseAt(34, 13).MouseAt(40, 13);
  // Ext codes arrive unchanged, unlike Scan, where 133 would become 139.
  term.Ext(133).Ext(132);
  EXPECT_EQ(kit.ReadKeyCode(), 129);
  EXPECT_TRUE(kit.LastKeyExtended());
  EXPECT_EQ(kit.ReadKeyCode(), 128);
  EXPECT_EQ(kit.ReadKeyCode(), 130);
  EXPECT_EQ(kit.ReadKeyCode(), 131);
  EXPECT_EQ(kit.ReadKeyCode(), 133);
  EXPECT_EQ(kit.ReadKeyCode(), 132);
}

TEST_F(ScreenKitKeys, IdleHookRunsWhileWaiting) {
  int calls = 0;
  // The hook refers to a local that the kit outlives, so the kit must not wait again once this
  // body ends.
  kit.SetIdleHook([&] { ++calls; });
  term.Wait(1000).Key('a');
  EXPECT_EQ(kit.ReadKeyCode(), 'a');
  EXPECT_GE(calls, 10);
}

TEST_F(ScreenKitKeys, WaitKeyOrTimeoutStepsAndEndsOnAKey) {
  DateTime t0 = term.Now();
  term.Wait(300);
  EXPECT_FALSE(kit.WaitKeyOrTimeout(300));
  // The scripted clock moves by the full timeout: 300 milliseconds are 30 hundredths.
  EXPECT_EQ(term.Now().hundredths - t0.hundredths, 30);
  term.Wait(200).Key('x').Key('y');
  EXPECT_TRUE(kit.WaitKeyOrTimeout(10000));
  EXPECT_EQ(kit.ReadKeyCode(), 'y');  // x was consumed
}

TEST_F(ScreenKitKeys, SignalsAndAClosedTerminalEndTheWait) {
  term.Signal(SIGTERM);
  try {
    kit.ReadKeyCode();
    FAIL();
  } catch (const ProgramAbort& a) {
    EXPECT_NE(a.reason.find("signal"), std::string::npos);
  }
  // Without this the next throw could come from the old signal instead of the used-up script.
  SetPendingSignal(0);
  EXPECT_THROW(kit.ReadKeyCode(), ProgramAbort);  // the script is used up
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// A colour is the foreground's low four bits; any foreground above 15 blinks, whether the
// caller added 16 or 128 to it.
TEST(Attributes, ForegroundsAbove15Blink) {
  struct Case {
    int fg, bg;
    std::uint8_t attr;
  };
  // 14 on 4 is 4 * 16 + 14 = 0x4E, and blinking adds 0x80. The last case blinks although its
  // colour bits are all zero.
  for (Case c : {Case{14, 4, 0x4E}, Case{15, 7, 0x7F}, Case{14 + 16, 4, 0xCE}, Case{14 + 128, 4, 0xCE},
                 Case{0 + 128, 0, 0x80}})
    EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << c.fg << " on " << c.bg;
}

}  // namespace
}  // namespace qb
