/*
 * Runs the pull-down menu on an in-memory terminal and checks the drawn cells, the cursor, the
 * returned picks and the abort on a bad definition. A test first queues keys and screen snapshots,
 * then calls the menu, which works through that queue until a choice, a cancel or an abort ends
 * the run, so queuing has to come first. Snapshots share the queue with the keys, and their
 * position in it decides which state they record. The terminal, screen and menu objects last for
 * one test, so a second run in the same test starts from whatever the first one left.
 */
#include "ui/pull_down_menu.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

// Fills the definition in list order, which carries the structure: an entry starting with a
// backslash is a title and the entries after it are its lines, up to the double backslash. The
// list may not be longer than the definition array. Slots after the last entry keep their
// value-initialised state.
MenuDefinition MakeMenu(std::initializer_list<std::string_view> entries) {
  MenuDefinition d{};
  std::size_t i = 0;
  for (std::string_view e : entries) d[i++].assign(e);
  return d;
}

// The card file's own menu, as the application defines it at start-up.
MenuDefinition SystemMenu() {
  // Trailing blanks in the titles count towards the width. The bar needs 3 columns plus each
  // title's length and a gap of 2: 3 + 14 + 13 + 13 + 13 + 14 + 9 = 79, so from column 1 its frame
  // ends exactly on column 80. Changing a title's padding moves the expected columns in the tests
  // below.
  return MakeMenu({
      "\\Utilities   ", "A) Reindex", "B) Backup", "C) System Info", "D) Import", "E) Export",
      "F) Screen Trouble", "Quit        ",
      "\\Search     ", "A) Name", "B) Company", "C) City", "D) State", "E) Zipcode", "F) Code",
      "G) Note", "H) Area Code", "I) Address 1", "J) All tagged", "K) Code + Note",
      "\\Add        ", "Add card",
      "\\Edit       ", "Edit card",
      "\\Delete      ", "Delete card",
      "\\Print  ", "A) Labels 3 1/2 X 15/16", "B) Labels 4 X 1 7/16", "C) Shipping Labels 4 X 2 15/16",
      "D) [Business] Envelopes", "E) [Small] Envelopes ", "F) Detailed Report", "G) Compressed Report",
      "\\\\",
  });
}

// Arrow and mouse movements have separate codes because the menu treats them differently: arrows
// wrap around at the ends, mouse movements stop there.
constexpr int kEnter = 13, kEsc = 27, kLeft = 203, kRight = 205, kUp = 200, kDown = 208, kHome = 199,
              kEnd = 207, kMouseUp = 128, kMouseDown = 129, kMouseLeft = 130, kMouseRight = 131,
              kRightButton = 132, kLeftButton = 133, kF1 = 187;

// Both numbers count from 1. A main pick of 0 after a run means the menu was cancelled; a sub pick
// of 0 means the bar without an open pull-down on the way in, and a title without lines on the way
// out.
struct Picks {
  int main, sub;
  bool operator==(const Picks&) const = default;
};
// Lets a failed comparison print the two picks as numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Picks& p) { return os << "(" << p.main << "," << p.sub << ")"; }

// The screen and cursor at one moment of a run, kept because the menu normally puts the old screen
// back before the test can look at it.
struct Shot {
  CellBuffer cells;
  CursorState cursor;
};

// GoogleTest builds a new fixture for each test, so a test may change the menu's settings or the
// screen without affecting another one.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A busy screen, different on every line, so that anything left behind shows.
    for (int y = 1; y <= kScreenLines; ++y)
      kit.FillArea(1, y, 80, y, y % 15 + 1, y % 8, static_cast<std::uint8_t>('a' + y % 26));
    kit.PutText(30, 12, 15, 4, "Data File is Empty");
    // A position away from the titles and line markers, so that a cursor not put back after a run
    // is noticed.
    kit.PlaceCursor(7, 9);
    // The card file's settings.
    menu.BarLine = 2;
    // Style 2 draws double lines, style 1 single lines and style 0 no frame; the character codes
    // expected below depend on it.
    menu.FrameStyle = 2;
    menu.FrameColour = 15;
  }

  // Keys: below 128 ordinary keys, from 128 on extended key codes and mouse events.
  void Script(const std::vector<int>& keys) {
    for (int k : keys) {
      if (k < 128) term.Key(static_cast<std::uint8_t>(k));
      else term.Ext(static_cast<std::uint8_t>(k));
    }
  }
  // Queues the copy instead of taking it now: it happens when the script reaches this point, after
  // the menu has handled the keys queued before it. The shot is held by reference and must outlive
  // the run that fills it.
  void Capture(Shot& shot) {
    term.Then([this, &shot] { shot = {term.cells(), term.cursor()}; });
  }
  // The menu reads its starting picks from the two byte variables and writes the result back into
  // them, so the caller's own values stay unchanged. Queue a key that ends the menu before calling
  // this.
  Picks Run(const MenuDefinition& d, int main, int sub) {
    std::uint8_t m = static_cast<std::uint8_t>(main), s = static_cast<std::uint8_t>(sub);
    menu.PullDownMenu(d, m, s);
    return {m, s};
  }
  // Returned as a number so that failures show the character code, which is easier to compare with
  // the line-drawing codes than an unprintable character.
  static int Ch(const Shot& s, int x, int y) { return s.cells.at(x, y).ch; }
  // The low four bits of the attribute hold the text colour and the next three the background:
  // 0x4E gives text 14 on background 4.
  static int Fg(const Shot& s, int x, int y) { return s.cells.at(x, y).attr & 0x0F; }
  static int Bg(const Shot& s, int x, int y) { return (s.cells.at(x, y).attr >> 4) & 0x07; }
  // Reads n cells to the right from column x, blanks included; x + n - 1 must stay within the
  // line.
  static std::string Text(const Shot& s, int x, int y, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t.push_back(static_cast<char>(s.cells.at(x + i, y).ch));
    return t;
  }

  // Members are constructed in this order and destroyed in reverse. The screen kit is built on the
  // terminal and the menu on the kit, so the order must stay as it is.
  HeadlessTerminal term;
  ScreenKit kit{term};
  MenuEngine menu{kit};
};

TEST_F(MenuTest, SystemBarSpansTheScreenWithTitlesInPlace) {
  Shot bar;
  // Taken before the run, as the reference for the lines directly above and below the bar.
  CellBuffer before = kit.cells();
  Capture(bar);
  Script({27});
  // Starting with sub pick 0 keeps the pull-down closed, so the snapshot shows the bar alone. Esc
  // then gives main pick 0.
  EXPECT_EQ(Run(SystemMenu(), 3, 0).main, 0);

  // Double-line box from column 1 to 80 on lines 2 to 4, in the frame colour on blue.
  EXPECT_EQ(Ch(bar, 1, 2), 201);
  EXPECT_EQ(Ch(bar, 80, 2), 187);
  EXPECT_EQ(Ch(bar, 1, 4), 200);
  EXPECT_EQ(Ch(bar, 80, 4), 188);
  EXPECT_EQ(Ch(bar, 1, 3), 186);
  EXPECT_EQ(Ch(bar, 80, 3), 186);
  for (int x = 2; x <= 79; ++x) {
    EXPECT_EQ(Ch(bar, x, 2), 205) << x;
    EXPECT_EQ(Ch(bar, x, 4), 205) << x;
  }
  EXPECT_EQ(Fg(bar, 1, 2), 15);
  EXPECT_EQ(Bg(bar, 1, 2), 1);
  // Lines around the bar are untouched.
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(bar.cells.at(x, 1), before.at(x, 1));
    EXPECT_EQ(bar.cells.at(x, 5), before.at(x, 5));
  }

  // The first title starts 3 columns after the bar's left edge, and each next one follows after
  // the previous length plus 2: 4 + 12 + 2 = 18, then 18 + 11 + 2 = 31.
  struct Title {
    int column;
    std::string text;
  } titles[] = {{4, "Utilities   "}, {18, "Search     "}, {31, "Add        "},
                {44, "Edit       "}, {57, "Delete      "}, {71, "Print  "}};
  for (const Title& t : titles) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(Text(bar, t.column, 3, static_cast<int>(t.text.size())), t.text);
    EXPECT_EQ(Ch(bar, t.column - 1, 3), ' ');
  }
  // The current title (Add) in the highlight; the others in yellow with a light cyan hot letter.
  for (int x = 31; x < 42; ++x) {
    // The highlight covers the title's trailing blanks too, 11 columns in all, and its first
    // letter loses the hot colour.
    EXPECT_EQ(Fg(bar, x, 3), 14);
    EXPECT_EQ(Bg(bar, x, 3), 4);
  }
  EXPECT_EQ(Fg(bar, 4, 3), 11);
  EXPECT_EQ(Bg(bar, 4, 3), 1);
  EXPECT_EQ(Fg(bar, 5, 3), 14);
  EXPECT_EQ(Fg(bar, 71, 3), 11);
  // In bar mode the cursor rests on the first letter of the current title.
  EXPECT_EQ(bar.cursor.x, 31);
  EXPECT_EQ(bar.cursor.y, 3);
}

// Expected edges of one title's box. The right edge is the left edge plus the longest line plus 3,
// for two marker columns and the frame: Search has 14 characters at most, so 15 + 14 + 3 = 32.
struct PullDownCase {
  int main;
  int left, right, lines;
  std::vector<std::string> texts;
};

void PrintTo(const PullDownCase& c, std::ostream* os) { *os << "main pick " << c.main; }

class SystemPullDown : public MenuTest, public ::testing::WithParamInterface<PullDownCase> {};

TEST_P(SystemPullDown, BoxJoinsTheBarAndShowsItsLines) {
  const PullDownCase& c = GetParam();
  Shot s;
  Capture(s);
  Script({27});
  Run(SystemMenu(), c.main, 1);

  int top = 4, bottom = 4 + c.lines + 1;
  // Code 203 is a double T pointing down: the bar's line continues to both sides while the box's
  // edge hangs from it.
  EXPECT_EQ(Ch(s, c.left, top), 203);
  // The right edge meets the bar's right end on column 80 with a T pointing left.
  EXPECT_EQ(Ch(s, c.right, top), c.right == 80 ? 185 : 203);
  EXPECT_EQ(Ch(s, c.left, bottom), 200);
  EXPECT_EQ(Ch(s, c.right, bottom), 188);
  for (int y = top + 1; y < bottom; ++y) {
    EXPECT_EQ(Ch(s, c.left, y), 186);
    EXPECT_EQ(Ch(s, c.right, y), 186);
  }
  EXPECT_EQ(Fg(s, c.left, bottom), 15);
  EXPECT_EQ(Bg(s, c.left, bottom), 1);
  // Together with the check below, this makes sure the frame does not spill over to the left of
  // the box or under its bottom edge.
  EXPECT_NE(s.cells.at(c.left - 1, top + 1).attr, MakeAttr(15, 1));
  EXPECT_NE(Ch(s, c.left, bottom + 1), 205);

  // Line 1 current between the markers; the others blank, text, blank with a hot letter.
  ASSERT_EQ(static_cast<int>(c.texts.size()), c.lines);
  EXPECT_EQ(Ch(s, c.left + 1, top + 1), 16);
  EXPECT_EQ(Text(s, c.left + 2, top + 1, static_cast<int>(c.texts[0].size())), c.texts[0]);
  // The right marker follows the text directly rather than standing at the box's edge, so its
  // column depends on the length of the current line.
  EXPECT_EQ(Ch(s, c.left + 2 + static_cast<int>(c.texts[0].size()), top + 1), 17);
  EXPECT_EQ(Fg(s, c.left + 2, top + 1), 14);
  EXPECT_EQ(Bg(s, c.left + 2, top + 1), 4);
  for (int k = 2; k <= c.lines; ++k) {
    const std::string& t = c.texts[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(Text(s, c.left + 1, top + k, static_cast<int>(t.size()) + 2), " " + t + " ");
    EXPECT_EQ(Fg(s, c.left + 2, top + k), 11) << t;  // every system line starts with its hot letter
    EXPECT_EQ(Fg(s, c.left + 3, top + k), 14) << t;
    EXPECT_EQ(Bg(s, c.left + 2, top + k), 1) << t;
  }
  EXPECT_EQ(s.cursor.x, c.left + 1);
  EXPECT_EQ(s.cursor.y, top + 1);
}

// Print shows the shift: its title is on column 71, so the box would run from 68 to 68 + 30 + 3 =
// 101. Ending on column 80 instead puts its left edge on 80 - 33 = 47.
INSTANTIATE_TEST_SUITE_P(
    Menu, SystemPullDown,
    ::testing::Values(
        // The first box starts just inside the bar; the others three columns left of the title.
        PullDownCase{1, 2, 22, 7, {"A) Reindex", "B) Backup", "C) System Info", "D) Import", "E) Export",
                                   "F) Screen Trouble", "Quit        "}},
        PullDownCase{2, 15, 32, 11, {"A) Name", "B) Company", "C) City", "D) State", "E) Zipcode", "F) Code",
                                     "G) Note", "H) Area Code", "I) Address 1", "J) All tagged",
                                     "K) Code + Note"}},
        PullDownCase{3, 28, 39, 1, {"Add card"}},
        PullDownCase{5, 54, 68, 1, {"Delete card"}},
        // Too wide for the space right of its title: shifted left to end on column 80.
        PullDownCase{6, 47, 80, 7, {"A) Labels 3 1/2 X 15/16", "B) Labels 4 X 1 7/16",
                                    "C) Shipping Labels 4 X 2 15/16", "D) [Business] Envelopes",
                                    "E) [Small] Envelopes ", "F) Detailed Report", "G) Compressed Report"}}));

// A pull-down reaching right past the bar's end gets its own corner, and the bar's corner
// becomes a T pointing up; closing it puts both lines back.
TEST_F(MenuTest, PullDownPastTheBarEndJoinsAndCloses) {
  menu.FrameStyle = 1;
  MenuDefinition d = MakeMenu({"\\One", "Ace", "\\Two", "A long line here", "\\\\"});
  // W = 3 + 5 + 5 = 13: the bar spans columns 1 to 14; Two's box runs from 6 to 25.
  Shot open, closed, bar_only;
  // Queued before the first key, so it records the bar with no pull-down open. Enter then opens
  // One and Esc leaves, which restores the background for the second run.
  Capture(bar_only);
  Script({13, 27});
  Run(d, 1, 0);
  Capture(open);
  Script({203});
  Capture(closed);
  Script({27});
  Run(d, 2, 1);

  // The title Two is on column 9, so its box starts on 6 and ends on 6 + 16 + 3 = 25, well past
  // the bar's corner on column 14.
  EXPECT_EQ(Ch(open, 6, 4), 194);
  EXPECT_EQ(Ch(open, 25, 4), 191);
  EXPECT_EQ(Ch(open, 14, 4), 193);
  EXPECT_EQ(Ch(open, 25, 6), 217);
  EXPECT_EQ(Text(open, 7, 5, 18), std::string(1, '\x10') + "A long line here" + "\x11");
  // After moving to One, Two's box is gone without a trace: the bar is whole again on line 4
  // and One's own box stands where it should.
  EXPECT_EQ(Ch(closed, 14, 4), 217);
  for (int x = 15; x <= 80; ++x) EXPECT_EQ(closed.cells.at(x, 4), bar_only.cells.at(x, 4)) << x;
  for (int x = 9; x <= 80; ++x)
    for (int y = 5; y <= 25; ++y) EXPECT_EQ(closed.cells.at(x, y), bar_only.cells.at(x, y)) << x << "," << y;
  EXPECT_EQ(Ch(closed, 2, 4), 194);
  EXPECT_EQ(Ch(closed, 8, 4), 194);
  EXPECT_EQ(Ch(closed, 8, 6), 217);
}

// A bar far to the right: a wide pull-down is shifted left past the bar's left end, and closing
// it leaves nothing there either.
TEST_F(MenuTest, PullDownShiftedPastTheBarStartCloses) {
  // The bar spans columns 60 to 73. Two's title is on column 68, so its box would run from 65 to
  // 98; shifted to end on 80 it starts on 47, 13 columns left of the bar.
  menu.BarColumn = 60;
  MenuDefinition d = MakeMenu({"\\One", "Ace", "\\Two", "A line of exactly thirty chars", "\\\\"});
  Shot moved, direct;
  Script({kLeft});
  Capture(moved);
  Script({27});
  Run(d, 2, 1);
  Capture(direct);
  Script({27});
  Run(d, 1, 1);
  for (int y = 1; y <= kScreenLines; ++y)
    for (int x = 1; x <= kScreenCols; ++x) EXPECT_EQ(moved.cells.at(x, y), direct.cells.at(x, y)) << x << "," << y;
}

// Moving from one title to another leaves exactly the screen that opening the other directly
// gives: the old pull-down and its joints leave nothing behind.
struct MoveCase {
  int from_main, from_sub;
  int key;
  int to_main;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << "from " << c.from_main << " key " << c.key << " to " << c.to_main;
}

class MoveBetweenPullDowns : public MenuTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveBetweenPullDowns, LeavesNoTrace) {
  const MoveCase& c = GetParam();
  Shot moved, direct;
  Script({c.key});
  Capture(moved);
  Script({27});
  Run(SystemMenu(), c.from_main, c.from_sub);
  Capture(direct);
  Script({27});
  Run(SystemMenu(), c.to_main, 1);
  EXPECT_EQ(moved.cells, direct.cells);
  EXPECT_EQ(moved.cursor, direct.cursor);
}

// The pairs are chosen for how the boxes lie: Print's box (47 to 80) encloses Delete's (54 to 68),
// while those of Utilities (2 to 22) and Search (15 to 32) overlap. In the last case the title
// must not change at all.
INSTANTIATE_TEST_SUITE_P(Menu, MoveBetweenPullDowns,
                         ::testing::Values(MoveCase{6, 1, 203, 5},   // shifted Print to Delete
                                           MoveCase{5, 1, 205, 6},   // Delete to shifted Print
                                           MoveCase{1, 1, 205, 2},   // overlapping boxes
                                           MoveCase{2, 1, 203, 1},
                                           MoveCase{1, 1, 203, 6},   // Left wraps
                                           MoveCase{6, 1, 131, 6}    // mouse stops at the last
                                           ));

// A negative sub pick in the result marks a cancelled run, for which just the main pick is
// compared.
struct KeyCase {
  const char* name;
  int main, sub;
  std::vector<int> keys;
  Picks result;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public MenuTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, EndWithThePicks) {
  const KeyCase& c = GetParam();
  Script(c.keys);
  Picks p = Run(SystemMenu(), c.main, c.sub);
  if (c.result.sub < 0) p.sub = -1;  // after a cancel the line number means nothing
  EXPECT_EQ(p, c.result);
  // Catches a menu that returns too early: the picks could be right by chance while keys are still
  // waiting in the queue.
  EXPECT_TRUE(term.ScriptDone());
}


INSTANTIATE_TEST_SUITE_P(
    Menu, MenuKeys,
    ::testing::Values(
        // Letters: in bar mode among the titles, in an open pull-down among its lines only.
        KeyCase{"BarLetterOpensTitle", 3, 0, {'s', 'c'}, {2, 3}},
        KeyCase{"BarLetterThenLineLetter", 3, 0, {'D', 'd'}, {5, 1}},
        KeyCase{"PullDownLetterIgnoresTitles", 6, 1, {'u', 's', kEnter}, {6, 1}},
        KeyCase{"PullDownLetterChoosesLine", 6, 1, {'E'}, {6, 5}},
        KeyCase{"PullDownLetterQuit", 1, 1, {'q'}, {1, 7}},
        KeyCase{"UnknownLetterInBar", 3, 0, {'z', kEnter, kEnter}, {3, 1}},
        KeyCase{"LowerCaseLetter", 2, 1, {'k'}, {2, 11}},
        // Bar mode.
        KeyCase{"EnterOpensThenChooses", 3, 0, {kEnter, kEnter}, {3, 1}},
        KeyCase{"LeftButtonOpensThenChooses", 3, 0, {kLeftButton, kLeftButton}, {3, 1}},
        KeyCase{"LeftWrapsToLast", 1, 0, {kLeft, kEnter, kEnter}, {6, 1}},
        KeyCase{"RightWrapsToFirst", 6, 0, {kRight, kEnter, kEnter}, {1, 1}},
        KeyCase{"MouseLeftStopsAtFirst", 1, 0, {kMouseLeft, kEnter, kEnter}, {1, 1}},
        KeyCase{"MouseRightStopsAtLast", 6, 0, {kMouseRight, kEnter, kEnter}, {6, 1}},
        KeyCase{"MouseRightMoves", 1, 0, {kMouseRight, kMouseRight, kEnter, kEnter}, {3, 1}},
        KeyCase{"UpDoesNothingInBar", 3, 0, {kUp, kMouseUp, kEnter, kEnter}, {3, 1}},
        KeyCase{"DownOpens", 2, 0, {kDown, kDown, kEnter}, {2, 2}},
        KeyCase{"MouseDownOpens", 2, 0, {kMouseDown, kEnter}, {2, 1}},
        KeyCase{"HomeAndEndInBar", 3, 0, {kHome, kEnter, kEnter}, {1, 1}},
        KeyCase{"EndInBar", 3, 0, {kEnd, kEnter, kEnter}, {6, 1}},
        KeyCase{"OtherKeysIgnored", 3, 0, {kF1, 9, '1', kEnter, kF1, kEnter}, {3, 1}},
        KeyCase{"EscInBar", 3, 0, {kEsc}, {0, -1}},
        KeyCase{"RightButtonInBar", 3, 0, {kRightButton}, {0, -1}},
        // Pull-down mode.
        KeyCase{"UpWrapsToLast", 1, 1, {kUp, kEnter}, {1, 7}},
        KeyCase{"DownWrapsToFirst", 1, 7, {kDown, kEnter}, {1, 1}},
        KeyCase{"MouseUpStopsAtFirst", 1, 1, {kMouseUp, kEnter}, {1, 1}},
        KeyCase{"MouseDownStopsAtLast", 1, 7, {kMouseDown, kEnter}, {1, 7}},
        KeyCase{"MouseMovesLines", 1, 1, {kMouseDown, kMouseDown, kMouseUp, kLeftButton}, {1, 2}},
        KeyCase{"HomeFirstLine", 2, 5, {kHome, kEnter}, {2, 1}},
        KeyCase{"EndLastLine", 2, 5, {kEnd, kEnter}, {2, 11}},
        KeyCase{"RightOpensNextAtLineOne", 1, 3, {kRight, kEnter}, {2, 1}},
        KeyCase{"LinesAreRememberedPerTitle", 2, 1, {kDown, kDown, kLeft, kUp, kRight, kEnter}, {2, 3}},
        KeyCase{"RememberedBackAndForth", 1, 4, {kRight, kLeft, kEnter}, {1, 4}},
        KeyCase{"EscFromPullDown", 2, 4, {kEsc}, {0, -1}},
        KeyCase{"RightButtonFromPullDown", 2, 4, {kRightButton}, {0, -1}},
        KeyCase{"SubPickOutOfRangeOpensLineOne", 6, 9, {kEnter}, {6, 1}},
        KeyCase{"MainPickZeroIsTheFirst", 0, 2, {kEnter}, {1, 2}},
        KeyCase{"MainPickOutOfRangeIsTheFirst", 9, 0, {kEnter, kEnter}, {1, 1}}),
    [](const ::testing::TestParamInfo<KeyCase>& param_info) { return std::string(param_info.param.name); });

// Titles without lines: Enter ends with line 0 and pull-down mode keeps going across them.
struct BareCase {
  const char* name;
  int main, sub;
  std::vector<int> keys;
  Picks result;
};
void PrintTo(const BareCase& c, std::ostream* os) { *os << c.name; }

class BareTitles : public MenuTest, public ::testing::WithParamInterface<BareCase> {};

TEST_P(BareTitles, EndWithLineZero) {
  const BareCase& c = GetParam();
  // Titles 1 and 3 have no lines while title 2 has two, so moving sideways passes from a title
  // with a box to one without and back.
  MenuDefinition d = MakeMenu({"\\Quit", "\\Search", "Name", "City", "\\Help", "\\\\"});
  Script(c.keys);
  EXPECT_EQ(Run(d, c.main, c.sub), c.result);
  EXPECT_TRUE(term.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(
    Menu, BareTitles,
    ::testing::Values(BareCase{"EnterInBar", 1, 0, {kEnter}, {1, 0}},
                      BareCase{"DownInBarDoesNothing", 1, 0, {kDown, kMouseDown, kEnter}, {1, 0}},
                      BareCase{"LetterThenEnter", 2, 0, {'h', kEnter}, {3, 0}},
                      BareCase{"LetterOnBareTitleChoosesNothing", 3, 1, {'n', kEnter}, {3, 0}},
                      BareCase{"MovedOntoInPullDownMode", 2, 2, {kRight, kEnter}, {3, 0}},
                      BareCase{"HomeAndEndMoveTitles", 2, 2, {kLeft, kEnd, kHome, kRight, kEnter}, {2, 2}},
                      BareCase{"HomeAndEndKeepPullDownMode", 1, 1, {kEnd, kHome, kRight, kEnter}, {2, 1}},
                      BareCase{"UpAndDownDoNothing", 1, 1, {kUp, kDown, kEnter}, {1, 0}},
                      BareCase{"GivenLineOnBareTitle", 1, 5, {kEnter}, {1, 0}}),
    [](const ::testing::TestParamInfo<BareCase>& param_info) { return std::string(param_info.param.name); });

// The Esc case visits all six titles, 2 to 6 and then around to 1, so each box has been opened and
// closed before the screen is compared. Choosing a line must restore as fully as cancelling does.
TEST_F(MenuTest, LeavingPutsBackTheScreenExactly) {
  struct {
    const char* name;
    std::vector<int> keys;
  } cases[] = {
      {"Esc", {kDown, kRight, kDown, kRight, kRight, kRight, kRight, kEsc}},
      {"RightButton", {kMouseRight, kMouseRight, kMouseDown, kRightButton}},
      {"Choice", {kEnd, kLeft, kEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied anew for each case, before the menu draws anything.
    CellBuffer before = kit.cells();
    CursorState cursor = kit.cursor();
    Script(c.keys);
    Run(SystemMenu(), 2, 3);
    EXPECT_EQ(kit.cells(), before);
    EXPECT_EQ(kit.cursor(), cursor);
    EXPECT_EQ(term.cells(), before);  // also on the display
  }
}

TEST_F(MenuTest, WithoutRestoreTheMenuStays) {
  menu.RestoreScreen = false;
  Script({kEnter});
  EXPECT_EQ(Run(SystemMenu(), 2, 3), (Picks{2, 3}));
  EXPECT_EQ(kit.CellAt(1, 2).ch, 201);
  EXPECT_EQ(kit.CellAt(16, 7).ch, 16);  // the chosen line's marker
}

// A caller can feed the result of one run into the next: a nonzero sub pick reopens the box on
// that line without another key.
TEST_F(MenuTest, ReturnedPicksReopenTheSameLine) {
  Script({kDown, kDown, kEnter});
  Picks first = Run(SystemMenu(), 2, 1);
  ASSERT_EQ(first, (Picks{2, 3}));
  Shot s;
  Capture(s);
  Script({kEnter});
  EXPECT_EQ(Run(SystemMenu(), first.main, first.sub), first);
  EXPECT_EQ(Ch(s, 16, 7), 16);
  EXPECT_EQ(Text(s, 17, 7, 7), "C) City");
  EXPECT_EQ(Bg(s, 17, 7), 4);
  EXPECT_EQ(Text(s, 16, 5, 9), " A) Name ");
}

TEST_F(MenuTest, FirstOfTwoSameHotLettersIsChosen) {
  MenuDefinition d = MakeMenu({"\\File", "new Alpha", "Apple", "\\Tools", "\\\\"});
  Script({'a'});
  EXPECT_EQ(Run(d, 1, 2), (Picks{1, 1}));
  // The hot letter is the first capital letter, wherever it stands.
  Shot s;
  Capture(s);
  Script({kEsc});
  Run(d, 1, 2);
  EXPECT_EQ(Text(s, 3, 5, 11), " new Alpha ");
  EXPECT_EQ(Fg(s, 8, 5), 11);
  EXPECT_EQ(Fg(s, 7, 5), 14);
}

TEST_F(MenuTest, OnlyTheFirstThirtyCharactersOfAnEntryCount) {
  // 35 characters: the title keeps 29 after its backslash, and the next title follows it.
  MenuDefinition d = MakeMenu({"\\ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567", "Line one is long enough to be cut here",
                               "\\Next", "\\\\"});
  Shot s;
  Capture(s);
  Script({kEsc});
  Run(d, 1, 1);
  // The two blanks are the gap after the 29 characters kept, and they put the next title on 4 + 29
  // + 2 = 35.
  EXPECT_EQ(Text(s, 4, 3, 31), "ABCDEFGHIJKLMNOPQRSTUVWXYZ123  ");
  EXPECT_EQ(Text(s, 35, 3, 4), "Next");
  EXPECT_EQ(Ch(s, 3, 5), 16);
  // The cut falls after a blank, and that blank still counts: the right marker comes after it, not
  // after the last letter.
  EXPECT_EQ(Text(s, 4, 5, 30), "Line one is long enough to be ");
  EXPECT_EQ(Ch(s, 34, 5), 17);
  EXPECT_EQ(Ch(s, 35, 4), 203);  // the box is as wide as the 30 characters kept
}

// The default colours depend on whether the terminal has colour, so a second, monochrome set is
// built beside the fixture's. Position, frame style and gap are read from the new menu because the
// fixture has already changed some of its own.
TEST_F(MenuTest, MonochromeDefaults) {
  HeadlessTerminal mono(false);
  ScreenKit mono_kit(mono);
  MenuEngine m(mono_kit);
  EXPECT_EQ(m.TextColour, 7);
  EXPECT_EQ(m.BackColour, 0);
  EXPECT_EQ(m.HotColour, 15);
  EXPECT_EQ(m.BarHighlightBack, 7);
  EXPECT_EQ(m.HighlightText, 0);
  EXPECT_EQ(m.PullHighlightBack, 7);
  EXPECT_EQ(m.FrameColour, 7);
  EXPECT_EQ(menu.TextColour, 14);
  EXPECT_EQ(menu.HotColour, 11);
  EXPECT_EQ(menu.BarHighlightBack, 4);
  EXPECT_EQ(menu.PullHighlightBack, 4);
  EXPECT_EQ(menu.LeftMarker, 16);
  EXPECT_EQ(menu.RightMarker, 17);
  EXPECT_EQ(m.BarColumn, 1);
  EXPECT_EQ(m.BarLine, 1);
  EXPECT_EQ(m.FrameStyle, 1);
  EXPECT_EQ(m.Gap, 2);
  EXPECT_TRUE(m.RestoreScreen);
}

TEST_F(MenuTest, UnframedBarIsOneLine) {
  menu.FrameStyle = 0;
  MenuDefinition d = MakeMenu({"\\One", "Ace", "\\Two", "\\\\"});
  Shot s;
  CellBuffer before = kit.cells();
  Capture(s);
  Script({kEsc});
  Run(d, 1, 1);
  // Without a frame the bar keeps the same width, 3 + 5 + 5 = 13 and one more column, but takes up
  // one screen line instead of three.
  EXPECT_EQ(Text(s, 1, 2, 14), "   One  Two   ");
  EXPECT_EQ(s.cells.at(15, 2), before.at(15, 2));
  EXPECT_EQ(Text(s, 2, 3, 7), "       ");  // the box's blank border just below the bar
  // The literal is split because A, c and e are hexadecimal digits: written in one piece they
  // would become part of the escape that starts with \x10.
  EXPECT_EQ(Text(s, 3, 4, 5), "\x10" "Ace\x11");
}

// A bad definition ends the program with exit code 12 after writing an empty line and the message.
struct BadCase {
  const char* name;
  std::vector<std::string> entries;
  std::string message;
  std::uint8_t bar_column = 1;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Builds n equal titles with the same number of lines each and closes them with the end marker, so
// that a case can exceed one limit while staying inside the others.
std::vector<std::string> Titles(int n, int subs_each, const std::string& title = "Menu") {
  std::vector<std::string> e;
  for (int i = 0; i < n; ++i) {
    e.push_back("\\" + title);
    for (int k = 0; k < subs_each; ++k) e.push_back("Line");
  }
  e.push_back("\\\\");
  return e;
}

class BadDefinition : public MenuTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadDefinition, EndsWithItsMessage) {
  const BadCase& c = GetParam();
  MenuDefinition d{};
  ASSERT_LE(c.entries.size(), d.size());
  for (std::size_t i = 0; i < c.entries.size(); ++i) d[i].assign(c.entries[i]);
  menu.BarColumn = c.bar_column;
  kit.ClearScreen();
  kit.PlaceCursor(1, 10);
  // These keys are there in case the definition is wrongly accepted: they let the menu finish, and
  // the test then fails with its own message.
  Script({kEnter, kEnter});
  try {
    Run(d, 1, 0);
    FAIL() << "the menu ran";
  } catch (const ProgramAbort& abort) {
    EXPECT_EQ(abort.code, 12);
    EXPECT_EQ(abort.reason, c.message);
  }
  EXPECT_EQ(term.Line(10), std::string(80, ' '));
  EXPECT_EQ(term.TextAt(1, 11, static_cast<int>(c.message.size())), c.message);
  EXPECT_EQ(term.Line(2), std::string(80, ' '));  // no bar was drawn
}

// Each definition breaks one rule. Eleven one-letter titles need just 3 + 11 * 3 = 36 columns, so
// their number is refused and not their width; three titles of 29 need 3 + 3 * 31 = 96. The end
// marker has to match exactly, and a blank after it is enough to make it unrecognised.
INSTANTIATE_TEST_SUITE_P(
    Menu, BadDefinition,
    ::testing::Values(
        BadCase{"NoLeadingBackslash", {"Utilities", "\\Search", "\\Add", "\\\\"},
                "Menu definiton must start with a Main (\"\\\") description"},
        BadCase{"EmptyFirstEntry", {"", "\\Search", "\\Add", "\\\\"},
                "Menu definiton must start with a Main (\"\\\") description"},
        BadCase{"LoneBackslash", {"\\One", "\\", "\\Two", "\\\\"}, "Main menu definition must be at least 1 character"},
        BadCase{"ElevenTitles", Titles(11, 0, "T"), "Too many main menu picks."},
        BadCase{"SixteenLines", Titles(2, 16), "Too many sub-menu picks."},
        BadCase{"NoEnd", {"\\One", "a", "\\Two", "b"}, "No end of menu indicator found"},
        BadCase{"EndWithTrailingBlank", {"\\One", "\\Two", "\\\\ "}, "No end of menu indicator found"},
        BadCase{"OneTitle", {"\\Utilities", "Quit", "\\\\"}, "Must be at least two main menu picks"},
        BadCase{"NoTitles", {"\\\\"}, "Must be at least two main menu picks"},
        BadCase{"TooWide", Titles(3, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZabc"),
                "Main menu will not fit in 80 characters"},
        BadCase{"TooWideFromColumnEight", Titles(10, 0, "Menuz"), "Main menu will not fit in 80 characters", 8}),
    [](const ::testing::TestParamInfo<BadCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(MenuTest, WidestBarThatFits) {
  // W = 3 + 10 * (5 + 2) = 73: from column 7 the frame ends on column 80; from 8 it would not fit.
  MenuDefinition d{};
  // Ten titles are accepted here, while the eleven in the table above are too many.
  std::vector<std::string> e = Titles(10, 0, "Menuz");
  for (std::size_t i = 0; i < e.size(); ++i) d[i].assign(e[i]);
  menu.BarColumn = 7;
  Script({kEsc});
  EXPECT_EQ(Run(d, 1, 0).main, 0);
  menu.BarColumn = 8;
  Script({kEsc});
  // The width is checked before a key is read, so the queued Esc does not turn this into an
  // ordinary cancel.
  EXPECT_THROW(Run(d, 1, 0), ProgramAbort);
}

}  // namespace
}  // namespace qb
