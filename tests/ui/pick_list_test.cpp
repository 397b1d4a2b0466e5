/*
 * Runs a PickList over arrays of short strings with scripted keys, then checks the entry chosen,
 * the key that ended the list and the box left on the terminal. The helpers queue the keys before
 * they call PickFromList, which consumes them until one ends the list. One group of tests uses
 * fifteen entries that fit in the box, where moves wrap; another uses 26 entries in ten rows,
 * where moves scroll and stop at the ends. The rest cover the position and size of the box, hot
 * letters, terminators, an empty list and monochrome colours.
 */
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

// The keys that send an extended code have values of 128 or more, while Enter and Esc lie below;
// the fixture's Script relies on this split.
constexpr int kEnter = 13, kEsc = 27, kUp = 200, kDown = 208, kHome = 199, kEnd = 207, kPgUp = 201,
              kPgDn = 209, kMouseUp = 128, kMouseDown = 129, kRightButton = 132, kLeftButton = 133, kF1 = 187,
              kLeft = 203;

// The import's question: which card field a position of the file holds.
std::array<CountedString<60>, 15> ImportEntries() {
  // Several entries share a first letter on purpose: N begins entries 10, 11, 12 and 14, C begins
  // 3, 6 and 13, A begins 4 and 5. The hot-letter cases count on these positions, so a changed
  // order breaks them.
  const char* texts[15] = {"Last Name", "First Name", "Company",  "Address 1", "Address 2",
                           "City",      "State",      "Zip code", "Phone #",   "Note 1",
                           "Note 2",    "Note 3",     "Code",     "Not found", "Start Conversion"};
  std::array<CountedString<60>, 15> e{};
  for (std::size_t i = 0; i < 15; ++i) e[i].assign(texts[i]);
  return e;
}

// 26 entries "A entry" .. "Z entry", each with its own hot letter.
std::vector<CountedString<20>> LetterEntries(int n = 26) {
  std::vector<CountedString<20>> e(static_cast<std::size_t>(n));
  // Past 26 entries the letters start again, so entry 27 is another "A entry". The list of 300
  // needs this.
  for (int i = 0; i < n; ++i) e[static_cast<std::size_t>(i)].assign(std::string(1, static_cast<char>('A' + i % 26)) + " entry");
  return e;
}

class PickTest : public ::testing::Test {
 protected:
  void Script(const std::vector<int>& keys) {
    for (int k : keys) {
      // Values below 128 go in as typed characters, the others as extended keys. A typed character
      // of 128 or more can therefore not be scripted this way.
      if (k < 128) term.Key(static_cast<std::uint8_t>(k));
      else term.Ext(static_cast<std::uint8_t>(k));
    }
  }
  void RunImport(const std::vector<int>& keys) {
    // The import's settings.
    list.TopLine = 5;
    list.VisibleRows = 15;
    list.HotColour = 14;
    list.HighlightBack = 5;
    // Queued before the call, which returns only when one of these keys ends the list.
    Script(keys);
    auto entries = ImportEntries();
    list.PickFromList(entries, 15);
  }
  void RunLetters(const std::vector<int>& keys, int n = 26) {
    Script(keys);
    auto entries = LetterEntries(n);
    list.PickFromList(std::span<const CountedString<20>>(entries), n);
  }
  // Looks at the terminal without a refresh, so after a pick it gives the picture that was last
  // presented.
  int Ch(int x, int y) const { return term.cells().at(x, y).ch; }

  // Declared in the order in which they depend on one another, since members are built from top to
  // bottom.
  HeadlessTerminal term;
  ScreenKit kit{term};
  PickList list{kit};
};

TEST_F(PickTest, ImportListIsCentredFromLineFive) {
  RunImport({kEnter});
  EXPECT_EQ(list.PickChoice, 1);
  EXPECT_EQ(list.PickLastKey, kEnter);
  // "Start Conversion" is the longest entry: width 17, box 23 columns, 28 to 50, lines 5 to 21.
  EXPECT_EQ(Ch(28, 5), 218);
  // The width is the longest entry, 16 characters, plus one. Two markers, two blanks and two frame
  // sides make it 23 columns, and (80 - 23) / 2 gives 28 as the left edge. Fifteen rows and two
  // frame lines reach from 5 to 21.
  EXPECT_EQ(Ch(50, 5), 191);
  EXPECT_EQ(Ch(28, 21), 192);
  EXPECT_EQ(Ch(50, 21), 217);
  EXPECT_EQ(term.Fg(28, 5), 14);
  EXPECT_EQ(term.Bg(28, 5), 1);
  EXPECT_EQ(Ch(27, 10), ' ');
  EXPECT_EQ(Ch(51, 10), ' ');
  // No scrolling, so the frame keeps its own sides.
  EXPECT_EQ(Ch(50, 6), 179);
  EXPECT_EQ(Ch(50, 20), 179);
  // The current entry between the markers in the highlight colours.
  EXPECT_EQ(term.TextAt(29, 6, 21), "\x10  Last Name        \x11");
  // Column 32 holds the hot letter L, yet it has the highlight's text colour and not 14: the
  // highlight covers the hot letter of the current entry. The markers share its background.
  EXPECT_EQ(term.Fg(32, 6), 15);
  EXPECT_EQ(term.Bg(32, 6), 5);
  EXPECT_EQ(term.Bg(49, 6), 5);
  // Ordinary entries: three blanks, the padded text, a blank; the hot letter in its colour.
  EXPECT_EQ(term.TextAt(29, 7, 21), "   First Name        ");
  EXPECT_EQ(term.TextAt(29, 20, 21), "   Start Conversion  ");
  EXPECT_EQ(term.Fg(32, 7), 14);
  EXPECT_EQ(term.Bg(32, 7), 1);
  EXPECT_EQ(term.Fg(33, 7), 7);
  EXPECT_EQ(term.Bg(29, 7), 1);
}

struct KeyCase {
  const char* name;
  std::vector<int> keys;
  int choice;
  int last_key;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ImportListKeys : public PickTest, public ::testing::WithParamInterface<KeyCase> {};

// The choice is checked after cancels too. Esc on entry 3 leaves PickChoice at 3, so only
// PickLastKey tells a cancel from a selection.
TEST_P(ImportListKeys, EndOnTheEntry) {
  const KeyCase& c = GetParam();
  RunImport(c.keys);
  EXPECT_EQ(list.PickChoice, c.choice);
  EXPECT_EQ(list.PickLastKey, c.last_key);
  EXPECT_TRUE(term.ScriptDone());
}

// A letter searches from the entry after the current one. From entry 1, C goes to 3, 6, 13 and
// then round to 3 again; A goes to 4, 5 and back to 4. When only the current entry has the letter,
// as with L, the highlight stays.
INSTANTIATE_TEST_SUITE_P(
    Pick, ImportListKeys,
    ::testing::Values(
        // All fifteen are shown, so Up and Down wrap; the mouse stops at the ends.
        KeyCase{"UpWrapsWithoutScrolling", {kUp, kEnter}, 15, kEnter},
        KeyCase{"DownWrapsWithoutScrolling", {kEnd, kDown, kEnter}, 1, kEnter},
        KeyCase{"MouseUpStopsAtFirst", {kMouseUp, kEnter}, 1, kEnter},
        KeyCase{"MouseDownStopsAtLast", {kEnd, kMouseDown, kEnter}, 15, kEnter},
        KeyCase{"MouseMoves", {kMouseDown, kMouseDown, kMouseUp, kLeftButton}, 2, kLeftButton},
        KeyCase{"PgDnIsLast", {kPgDn, kEnter}, 15, kEnter},
        KeyCase{"PgUpIsFirst", {kDown, kDown, kPgUp, kEnter}, 1, kEnter},
        KeyCase{"HomeAndEnd", {kEnd, kUp, kHome, kDown, kEnter}, 2, kEnter},
        // Hot letters: the next entry after the current one, round from the top, never itself.
        KeyCase{"LetterFindsNext", {'n', kEnter}, 10, kEnter},
        KeyCase{"LetterAgainFindsTheOneAfter", {'n', 'n', kEnter}, 11, kEnter},
        KeyCase{"UpperCaseLetter", {'C', 'C', 'C', kEnter}, 13, kEnter},
        KeyCase{"LetterWrapsRound", {'c', 'c', 'c', 'c', kEnter}, 3, kEnter},
        KeyCase{"LetterFromTheLastWrapsToItsTwin", {'a', 'a', 'a', kEnter}, 4, kEnter},
        KeyCase{"OnlyTheCurrentHasTheLetter", {'l', kEnter}, 1, kEnter},
        KeyCase{"LetterThatNoEntryHas", {'x', 'q', kEnter}, 1, kEnter},
        KeyCase{"StartConversionByLetter", {'s', 's', kEnter}, 15, kEnter},
        // Ending.
        KeyCase{"EscKeepsTheCurrentEntry", {kDown, kDown, kEsc}, 3, kEsc},
        KeyCase{"RightButtonCancels", {kDown, kRightButton}, 2, kRightButton},
        KeyCase{"OtherKeysIgnored", {kF1, kLeft, '7', 9, ' ', kDown, kEnter}, 2, kEnter}),
    [](const ::testing::TestParamInfo<KeyCase>& param_info) { return std::string(param_info.param.name); });

struct ScrollCase {
  const char* name;
  std::vector<int> keys;
  int choice;
  // Together with the choice this fixes the row of the highlight: choice 13 with first 11 is the
  // third row.
  int first;  // the entry on the first inside line at the end
};
void PrintTo(const ScrollCase& c, std::ostream* os) { *os << c.name; }

class ScrollingKeys : public PickTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollingKeys, MoveTheEntryAndTheWindow) {
  const ScrollCase& c = GetParam();
  std::vector<int> keys = c.keys;
  // Ends the list for each case, so the table holds the moves alone.
  keys.push_back(kEnter);
  RunLetters(keys);
  EXPECT_EQ(list.PickChoice, c.choice);
  // Width 8, box 14 columns: 33 to 46, lines 7 to 18, ten rows.
  char first_letter = static_cast<char>(Ch(37, 8));
  // Turns the letter on the top row back into an entry number, 'K' into 11 for example. This works
  // because the 26 entries start with different letters.
  EXPECT_EQ(first_letter - 'A' + 1, c.first);
  EXPECT_EQ(term.TextAt(33, 7 + c.choice - c.first + 1, 4), "\xb3\x10  ");
  EXPECT_EQ(Ch(46, 8), c.first > 1 ? 24 : 179);    // entries hidden above
  // With ten rows the window can start at entry 17 at the latest, as 17 to 26 are the last ten.
  // From there nothing is hidden below and the frame side returns.
  EXPECT_EQ(Ch(46, 17), c.first < 17 ? 25 : 179);  // entries hidden below
  EXPECT_EQ(Ch(46, 9), 179);
  EXPECT_EQ(Ch(46, 7), 191);
  EXPECT_EQ(term.Fg(46, 8), 14);
}

// The page keys move entry and window by ten and limit each separately. From 1, PgDn gives entry
// 11 with the window at 11, then entry 21 with the window held at 17, then 26 in place of 31. PgUp
// from the end gives 16 with the window at 7, then 6 with the window at 1.
INSTANTIATE_TEST_SUITE_P(
    Pick, ScrollingKeys,
    ::testing::Values(
        ScrollCase{"Start", {}, 1, 1},
        ScrollCase{"UpStaysOnFirst", {kUp, kMouseUp}, 1, 1},
        ScrollCase{"DownToTheLastRow", {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 10, 1},
        ScrollCase{"DownScrollsByOne",
                   {kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 11, 2},
        ScrollCase{"MouseDownScrollsByOne",
                   {kMouseDown, kMouseDown, kMouseDown, kMouseDown, kMouseDown, kMouseDown, kMouseDown,
                    kMouseDown, kMouseDown, kMouseDown, kMouseDown},
                   12, 3},
        ScrollCase{"EndShowsTheLastTen", {kEnd}, 26, 17},
        ScrollCase{"DownStaysOnLast", {kEnd, kDown, kMouseDown}, 26, 17},
        ScrollCase{"UpScrollsByOne",
                   {kEnd, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp, kUp}, 16, 16},
        ScrollCase{"HomeAfterEnd", {kEnd, kHome}, 1, 1},
        ScrollCase{"PgDn", {kPgDn}, 11, 11},
        ScrollCase{"PgDnTwiceStopsTheWindow", {kPgDn, kPgDn}, 21, 17},
        ScrollCase{"PgDnStopsOnTheLast", {kPgDn, kPgDn, kPgDn}, 26, 17},
        ScrollCase{"PgDnKeepsTheRow", {kDown, kDown, kPgDn}, 13, 11},
        ScrollCase{"PgUp", {kEnd, kPgUp}, 16, 7},
        ScrollCase{"PgUpTwice", {kEnd, kPgUp, kPgUp}, 6, 1},
        ScrollCase{"PgUpStopsOnTheFirst", {kEnd, kPgUp, kPgUp, kPgUp}, 1, 1},
        ScrollCase{"PgUpKeepsTheRow", {kPgDn, kDown, kPgUp}, 2, 1},
        // A letter whose entry is hidden brings it to the top, or as far as the end allows.
        ScrollCase{"HiddenLetterGoesToTheTop", {'p'}, 16, 16},
        ScrollCase{"HiddenLetterNearTheEnd", {'y'}, 25, 17},
        ScrollCase{"VisibleLetterDoesNotScroll", {'c'}, 3, 1},
        ScrollCase{"LetterRoundTheTop", {'p', 'c'}, 3, 3},
        ScrollCase{"LetterOfTheCurrentEntry", {'a'}, 1, 1}),
    [](const ::testing::TestParamInfo<ScrollCase>& param_info) { return std::string(param_info.param.name); });

struct GeometryCase {
  const char* name;
  std::uint8_t column;
  // Says which side of the box the column fixes. A box of 14 columns at 70 runs from 57 to 70 when
  // it is false.
  bool column_is_left;
  std::uint8_t top_line, rows, width;
  int count;
  int left, right, top, bottom;
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class Geometry : public PickTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, BoxWhereTheSettingsSay) {
  const GeometryCase& c = GetParam();
  list.Column = c.column;
  list.ColumnIsLeft = c.column_is_left;
  list.TopLine = c.top_line;
  list.VisibleRows = c.rows;
  list.EntryWidth = c.width;
  RunLetters({kEnd, kEnter}, c.count);
  // The list takes at most 255 entries. Of 300, End reaches number 255, and (255 - 1) % 26 = 20
  // makes its letter U.
  const int shown = std::min(c.count, 255);
  EXPECT_EQ(Ch(c.left, c.top), 218);
  EXPECT_EQ(Ch(c.right, c.top), 191);
  EXPECT_EQ(Ch(c.left, c.bottom), 192);
  EXPECT_EQ(Ch(c.right, c.bottom), 217);
  // End leaves the last entry current on the last inside line.
  EXPECT_EQ(Ch(c.left + 1, c.bottom - 1), 16);
  EXPECT_EQ(Ch(c.right - 1, c.bottom - 1), 17);
  EXPECT_EQ(Ch(c.left + 4, c.bottom - 1), 'A' + (shown - 1) % 26);
  EXPECT_EQ(list.PickChoice, shown);
}

INSTANTIATE_TEST_SUITE_P(
    Pick, Geometry,
    ::testing::Values(GeometryCase{"Defaults", 0, true, 0, 0, 0, 26, 33, 46, 7, 18},
                      GeometryCase{"FewEntries", 0, true, 0, 0, 0, 3, 33, 46, 7, 11},
                      GeometryCase{"LeftEdge", 10, true, 0, 0, 0, 26, 10, 23, 7, 18},
                      GeometryCase{"RightEdge", 70, false, 0, 0, 0, 26, 57, 70, 7, 18},
                      GeometryCase{"Width", 0, true, 3, 5, 20, 26, 27, 52, 3, 9},
                      GeometryCase{"CutAtTheLastLine", 0, true, 20, 10, 0, 26, 33, 46, 20, 25},
                      GeometryCase{"TooLowForOneRow", 0, true, 24, 0, 0, 5, 33, 46, 23, 25},
                      GeometryCase{"AtMost255", 0, true, 0, 0, 0, 300, 33, 46, 7, 18}),
    [](const ::testing::TestParamInfo<GeometryCase>& param_info) { return std::string(param_info.param.name); });

TEST_F(PickTest, RowsCutAtTheLastLineStillScroll) {
  list.TopLine = 20;  // room for four rows
  // Four Downs from the first entry pass the four rows by one, so the window starts at entry 2 and
  // shows B to E. Entries are hidden on both sides, hence both arrows.
  RunLetters({kDown, kDown, kDown, kDown, kEnter});
  EXPECT_EQ(list.PickChoice, 5);
  EXPECT_EQ(Ch(37, 21), 'B');
  EXPECT_EQ(Ch(37, 24), 'E');
  EXPECT_EQ(Ch(46, 21), 24);
  EXPECT_EQ(Ch(46, 24), 25);
}

TEST_F(PickTest, HotLetterAndWidth) {
  std::array<CountedString<30>, 3> e{};
  e[0].assign("the Quick fox");
  e[1].assign("no capitals");
  e[2].assign("Address line");
  list.EntryWidth = 4;
  // The hot letter is the first capital anywhere in the text. Q lies beyond the four columns
  // shown, yet the key still finds its entry, going round from the third to the first.
  Script({kDown, kDown, 'q', kEnter});
  list.PickFromList(e, 3);
  EXPECT_EQ(list.PickChoice, 1);
  // Width 4: box 10 columns from 35; the text is cut to the width.
  EXPECT_EQ(term.TextAt(36, 8, 8), "\x10  the \x11");
  EXPECT_EQ(term.TextAt(36, 9, 8), "   no c ");
  EXPECT_EQ(term.TextAt(36, 10, 8), "   Addr ");
  EXPECT_EQ(term.Fg(39, 10), 15);  // 'A' at column left + 3 + 1
  EXPECT_EQ(term.Fg(40, 10), 7);
  for (int x = 36; x <= 43; ++x) EXPECT_EQ(term.Fg(x, 9), 7) << x;  // no hot letter
}

// The entry with the Q is the second one, so it is not highlighted and its hot letter keeps its
// own colour.
TEST_F(PickTest, HotLetterColumnFollowsItsPosition) {
  std::array<CountedString<30>, 2> e{};
  e[0].assign("first");
  e[1].assign("the Quick fox");
  Script({kEnter});
  list.PickFromList(e, 2);
  // Width 14, box 20 columns from 30; 'Q' is the fifth character: column 30 + 3 + 5.
  EXPECT_EQ(Ch(38, 9), 'Q');
  EXPECT_EQ(term.Fg(38, 9), 15);
  EXPECT_EQ(term.Fg(37, 9), 7);
}

// The setting blocks the right button as well as Esc: both are passed over and the list goes on to
// Enter.
TEST_F(PickTest, EscNotAllowed) {
  list.EscAllowed = false;
  RunLetters({kEsc, kRightButton, kDown, kEnter});
  EXPECT_EQ(list.PickChoice, 2);
  EXPECT_EQ(list.PickLastKey, kEnter);
}

TEST_F(PickTest, TerminatorsEndAtOnce) {
  // These replace the usual ending keys, so Enter and the left button do nothing here. Terminators
  // are compared by exact character, whereas hot letters ignore case.
  list.PickTerminators = {9, 'c', kF1};
  RunLetters({kEnter, kLeftButton, kDown, 'C', 9});
  EXPECT_EQ(list.PickChoice, 3);  // 'C' is a letter here; 'c' would have ended the list
  EXPECT_EQ(list.PickLastKey, 9);
  // The terminators stay set for the second call, but the highlight starts on entry 1 again: one
  // Down gives 2, not 4.
  RunLetters({kDown, kF1});
  EXPECT_EQ(list.PickChoice, 2);
  EXPECT_EQ(list.PickLastKey, kF1);
}

TEST_F(PickTest, CountBelowTheArray) {
  auto entries = ImportEntries();
  // Up from the first entry wraps to the fourth, which shows that the count, and not the array's
  // fifteen elements, marks the end.
  Script({kUp, kEnter});
  list.PickFromList(entries, 4);
  EXPECT_EQ(list.PickChoice, 4);
}

TEST_F(PickTest, NoEntriesIsACancel) {
  CellBuffer before = kit.cells();
  // A leftover value that must be cleared to 0. No keys are queued, as the call has to return
  // without reading one, and the copy of the screen taken above shows that it draws nothing.
  list.PickChoice = 7;
  std::array<CountedString<10>, 1> none{};
  list.PickFromList(none, 0);
  EXPECT_EQ(list.PickChoice, 0);
  EXPECT_EQ(list.PickLastKey, kEsc);
  EXPECT_EQ(kit.cells(), before);
}

TEST_F(PickTest, MonochromeColours) {
  // The fixture's terminal is a colour one, so this test builds its own set. The highlight then
  // differs from ordinary text by brightness and markers, not by background.
  HeadlessTerminal mono(false);
  ScreenKit mono_kit(mono);
  PickList m(mono_kit);
  mono.Key(kEnter);
  auto entries = ImportEntries();
  m.PickFromList(entries, 15);
  EXPECT_EQ(mono.Fg(28, 7), 15);  // frame
  EXPECT_EQ(mono.Bg(28, 7), 0);
  EXPECT_EQ(mono.Fg(32, 8), 15);  // highlight
  EXPECT_EQ(mono.Bg(32, 8), 0);
  EXPECT_EQ(mono.Fg(32, 9), 15);  // hot letter
  EXPECT_EQ(mono.Fg(33, 9), 7);   // entry
  EXPECT_EQ(mono.Bg(33, 9), 0);
  EXPECT_EQ(mono.TextAt(32, 9, 10), "First Name");
}

}  // namespace
}  // namespace qb
