/*
 * Drives the note pad by script: keys and Then callbacks are queued on a HeadlessTerminal, and
 * OpenNotePad then works through them until a key closes the pad. The callbacks copy screen text,
 * colours, cursor or current field while the pad or its help is still up, because that picture is
 * gone once the call returns. The checks follow, comparing those copies, the in-memory Record and
 * the raw bytes of notepad.dat with expected values. So each script must be queued in full,
 * closing key included, before the pad is opened.
 */
#include "notepad/note_pad.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/temp_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

constexpr std::uint8_t kUp = 200, kDown = 208, kShiftTab = 143, kF1 = 187, kF10 = 196, kRightButton = 132;
// Fills the unused positions of a field on screen. The cast matters: where char is signed, a plain
// 250 would not compare equal to the same byte held in a std::string.
constexpr char kPad = static_cast<char>(250);

// Reads what is on disk, so changes still held in the store's pages do not show until they are
// flushed. The stream iterators keep zero bytes and whitespace, and a file that cannot be opened
// gives an empty string.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores v with the lowest byte first, overwriting in place: 3 becomes 03 00 00 00. The string
// must already reach at + 4, since nothing grows it.
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// notepad.dat as the data file format lays it out: the header page, then (with a record) the
// record's two pages and the bitmap moved up behind them with the record's bit set.
std::string NotePadFile(const std::vector<std::pair<int, std::string>>& lines, bool with_record = true) {
  // With a record there are 4 pages, 2048 bytes: header at 0, record from 512, bitmap at 3 * 512 =
  // 1536. Without one there are 2, and the bitmap is page 1. Bytes not set below stay zero and are
  // compared too.
  std::string b(with_record ? 4 * 512 : 2 * 512, '\0');
  // Seven bytes are copied: the length 6, then the six characters of the text. The V ends the hex
  // escape because it is not a hex digit.
  b.replace(256, 7, "\x06VER1.7");
  Put32(b, 263, with_record ? 2 : 1);  // lowest free number
  Put32(b, 267, with_record ? 3 : 1);  // first bitmap page
  Put32(b, 271, with_record ? 3 : 1);  // last bitmap page
  b[275] = 1;                          // a data file
  // Low byte first again: 0xE8 is 232, and the 2 in the next byte adds 512, which makes 744.
  b[276] = static_cast<char>(0xE8);    // record length 744
  b[277] = 2;
  b[278] = 2;                          // pages per record (length of 512 or more)
  b[280] = 2;
  Put32(b, 282, with_record ? 1 : 0);  // last record number
  if (with_record) {
    for (const auto& [n, text] : lines) {
      const std::size_t at = 512 + 31 * static_cast<std::size_t>(n - 1);
      b[at] = static_cast<char>(text.size());
      b.replace(at + 1, text.size(), text);
    }
    b[3 * 512] = static_cast<char>(0x80);  // record 1 in use
  }
  return b;
}

// Field n's text as shown: its 30 positions without the pad characters.
std::string Shown(const HeadlessTerminal& term, int n) {
  const int x = n <= 12 ? 10 : 42, y = n <= 12 ? n + 8 : n - 4;
  std::string s = term.TextAt(x, y, 30);
  // Only trailing pads go. For an empty field find_last_not_of returns npos, adding 1 wraps it to
  // 0, and the whole string is erased.
  s.erase(s.find_last_not_of(kPad) + 1);
  return s;
}

class NotePadTest : public testing::Test {
 protected:
  // Brings the program to the state in which the note pad can be opened: scheme chosen, data files
  // created, forms defined, table 1 current. A test that needs another terminal has to repeat
  // these steps itself.
  NotePadTest() : kit_(term_), app_(kit_) {
    app_.cardfile.SetMaxOpenFiles(4);
    app_.ChooseColourScheme();
    app_.files.CreateMissingFiles();
    app_.screen.DefineForms();
    app_.notepad.DefineForm();
    app_.forms.Activate_Table(1);
  }
  void Open() { app_.notepad.OpenNotePad(); }
  const ColourScheme& s() const { return app_.scheme(); }

  // Declaration order counts: members are built from the top and destroyed from the bottom, so the
  // directory outlives the application, and the terminal outlives the kit that was constructed on
  // it.
  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  Application app_;
};

// Uses no fixture, because the terminal has to be built with false before the kit and application
// are constructed on it.
TEST(NotePadMonochrome, FieldsTakeTheMonochromeColoursOfTheCardForm) {
  TempDir dir;
  HeadlessTerminal term(false);
  ScreenKit kit(term);
  Application app(kit);
  app.ChooseColourScheme();
  app.files.CreateMissingFiles();
  app.screen.DefineForms();
  app.notepad.DefineForm();
  app.forms.Activate_Table(1);
  const ColourScheme& s = app.scheme();
  std::pair<int, int> current, other;
  term.Then([&] {
    current = {term.Fg(10, 9), term.Bg(10, 9)};
    other = {term.Fg(42, 20), term.Bg(42, 20)};
  });
  term.Key(27);
  app.notepad.OpenNotePad();
  EXPECT_EQ(current, (std::pair<int, int>{s.ListingText, s.ListingBack}));
  EXPECT_EQ(other, (std::pair<int, int>{s.TitleText, s.TitleBack}));
  EXPECT_EQ(s.TitleText, 15);  // the monochrome column of the scheme
}

TEST(NotePadRecordLayout, TwentyFourLinesOfThirtyOneBytes) {
  NotePadRecord r;
  EXPECT_EQ(sizeof r, 744u);
  for (int n = 1; n <= 24; ++n)
    EXPECT_EQ(r.Line(n).data() - reinterpret_cast<const std::uint8_t*>(&r), 31 * (n - 1)) << n;
}

TEST_F(NotePadTest, FrameTitlesAndEmptyPagesOfAFirstUse) {
  // Has 26 entries so that the index equals the screen row; entry 0 stays unused. The colours
  // start at -1, so a callback that never ran cannot pass for a real colour.
  std::vector<std::string> lines(26);
  int fg_title = -1, bg_title = -1, fg_hint = -1, bg_hint = -1;
  int fg_current = -1, bg_current = -1, fg_other = -1, bg_other = -1;
  CursorState cursor;
  term_.Then([&] {
    for (int y = 1; y <= 25; ++y) lines[static_cast<std::size_t>(y)] = term_.Line(y);
    fg_title = term_.Fg(36, 6);
    bg_title = term_.Bg(36, 6);
    fg_hint = term_.Fg(26, 23);
    bg_hint = term_.Bg(26, 23);
    fg_current = term_.Fg(10, 9);
    bg_current = term_.Bg(10, 9);
    fg_other = term_.Fg(42, 9);
    bg_other = term_.Bg(42, 9);
    cursor = term_.cursor();
  });
  term_.Key(27);
  Open();

  const std::string h2(62, static_cast<char>(205)), h30(30, static_cast<char>(205));
  const std::string pads(30, kPad);
  const std::string bar = "\xB3", tl = "\xD5", tr = "\xB8", bl = "\xD4", br = "\xBE";
  // Screen columns count from 1 and string positions from 0, so position 8 is column 9. The title
  // box is 1 + 62 + 1 = 64 wide, the same as the two page boxes of 32 side by side.
  EXPECT_EQ(lines[5].substr(8, 64), tl + h2 + tr);
  EXPECT_EQ(lines[6].substr(35, 8), "Note Pad");
  EXPECT_EQ(lines[7].substr(20, 7), "Page 1:");
  EXPECT_EQ(lines[7].substr(52, 7), "Page 2:");
  EXPECT_EQ(lines[8].substr(8, 64), tl + h30 + tr + tl + h30 + tr);
  for (int y = 9; y <= 20; ++y)
    EXPECT_EQ(lines[static_cast<std::size_t>(y)].substr(8, 64), bar + pads + bar + bar + pads + bar) << y;
  EXPECT_EQ(lines[21].substr(8, 64), bl + h30 + br + bl + h30 + br);
  EXPECT_EQ(lines[23].substr(19, 41), "      F1=Help  F10=Save  ESC=Abort       ");
  EXPECT_EQ(fg_title, s().ListingText);
  EXPECT_EQ(bg_title, s().ListingBack);
  EXPECT_EQ(fg_hint, s().MessageText);
  EXPECT_EQ(bg_hint, s().MessageBack);
  // The edit starts on line 1 of page 1, drawn in the highlight colours of the card form.
  EXPECT_EQ(fg_current, s().CardText);
  EXPECT_EQ(bg_current, 7);
  EXPECT_EQ(fg_other, s().ListingText);
  EXPECT_EQ(bg_other, s().ListingBack);
  EXPECT_EQ(cursor.x, 10);
  EXPECT_EQ(cursor.y, 9);
}

TEST_F(NotePadTest, EverythingUnderTheNotePadIsGivenBack) {
  kit_.ClearScreen();
  // Covers the whole screen with a pattern, so that a cell the note pad fails to restore differs
  // from the copy taken below.
  kit_.FillArea(1, 1, 80, 25, 7, 1, 177);
  kit_.PutText(5, 10, 14, 4, "underneath");
  kit_.PlaceCursor(3, 4);
  const CellBuffer before = kit_.cells();
  const CursorState cursor = kit_.cursor();
  const int windows = kit_.OpenWindowCount();
  for (std::uint8_t end : {kF10, std::uint8_t{27}}) {
    term_.Text("scribble");
    if (end == 27) term_.Key(27);
    else term_.Ext(end);
    Open();
    EXPECT_EQ(kit_.cells(), before);
    EXPECT_EQ(kit_.cursor(), cursor);
    EXPECT_EQ(kit_.OpenWindowCount(), windows);
  }
}

TEST_F(NotePadTest, F10StoresBothPagesInCapitalsAsRecordOne) {
  term_.Text("hello, world");
  for (int i = 0; i < 12; ++i) term_.Ext(kDown);  // line 13: the first of page 2
  term_.Text("page two");
  for (int i = 0; i < 13; ++i) term_.Ext(kUp);    // back over line 1 to line 24
  term_.Text("last line");
  term_.Ext(kF10);
  Open();
  // Nothing but the note pad wrote the file, and its pages were written out when it closed.
  EXPECT_EQ(Contents("notepad.dat"), NotePadFile({{1, "HELLO, WORLD"}, {13, "PAGE TWO"}, {24, "LAST LINE"}}));
  EXPECT_EQ(app_.notepad.Record.Line(1).str(), "HELLO, WORLD");
}

TEST_F(NotePadTest, FileIsClosedAndItsPagesReleasedAfterEveryOpening) {
  for (bool save : {true, false}) {
    term_.Text("x");
    if (save) term_.Ext(kF10);
    else term_.Ext(kRightButton);
    Open();
    EXPECT_FALSE(TableOf(StoreOf(app_.cardfile)).IsOpen("notepad.dat")) << save;
    // Pages 0 to 3 are all the pages of a file with one record. The second pass still has them,
    // because the first pass saved.
    for (int page = 0; page < 4; ++page) EXPECT_FALSE(PoolOf(StoreOf(app_.cardfile)).IsHeld("notepad.dat", page)) << page;
  }
}

TEST_F(NotePadTest, NextOpeningShowsTheSavedTextAndASecondSaveRewritesRecordOne) {
  term_.Text("first");
  term_.Ext(kShiftTab).Text("twenty four");  // Shift+Tab on line 1: line 24
  term_.Ext(kF10);
  Open();
  std::vector<std::string> shown;
  term_.Then([&] {
    for (int n : {1, 2, 13, 24}) shown.push_back(Shown(term_, n));
  });
  term_.Ext(kDown).Text("second");
  term_.Ext(kF10);
  Open();
  EXPECT_EQ(shown, (std::vector<std::string>{"FIRST", "", "", "TWENTY FOUR"}));
  EXPECT_EQ(Contents("notepad.dat"), NotePadFile({{1, "FIRST"}, {2, "SECOND"}, {24, "TWENTY FOUR"}}));
}

TEST_F(NotePadTest, EscOrTheRightButtonDropsTheChangesAndReopeningShowsTheOldText) {
  term_.Text("keep me").Ext(kF10);
  Open();
  const std::string saved = Contents("notepad.dat");
  for (bool esc : {true, false}) {
    // Several lines changed, one of them cleared with Alt+D, before leaving without F10.
    term_.Ext(160).Text("gone").Ext(kDown).Text("also gone").Ext(kUp).Ext(kUp).Text("and this");
    if (esc) term_.Key(27);
    else term_.Ext(kRightButton);
    Open();
    EXPECT_EQ(Contents("notepad.dat"), saved) << esc;
    EXPECT_EQ(app_.forms.Last_Key, 0);
  }
  std::vector<std::string> shown;
  term_.Then([&] {
    for (int n : {1, 2, 24}) shown.push_back(Shown(term_, n));
  });
  term_.Key(27);
  Open();
  EXPECT_EQ(shown, (std::vector<std::string>{"KEEP ME", "", ""}));
  EXPECT_EQ(app_.notepad.Record.Line(1).str(), "KEEP ME");
}

TEST_F(NotePadTest, EscOnAFirstUseLeavesTheEmptyFile) {
  // Contents reads the disk, so the pages must be written out first for the comparison to mean
  // anything.
  app_.cardfile.FlushAll();  // the file as start-up created it
  const std::string empty = Contents("notepad.dat");
  ASSERT_EQ(empty, NotePadFile({}, false));
  term_.Text("never saved").Key(27);
  Open();
  EXPECT_EQ(Contents("notepad.dat"), empty);
}

TEST_F(NotePadTest, LinesMoveInOneRingOverBothPages) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, int>> runs;  // a key and how often; Tab (9) and Enter (13)
    int field, x, y;                                  // are ordinary keys, the others extended
  };
  const std::vector<Case> cases = {
      {"Down to the last line of page 1", {{kDown, 11}}, 12, 10, 20},
      {"Down on line 12 goes to page 2", {{kDown, 12}}, 13, 42, 9},
      {"Up on line 13 goes back to line 12", {{kDown, 12}, {kUp, 1}}, 12, 10, 20},
      {"Up on line 1 goes to line 24", {{kUp, 1}}, 24, 42, 20},
      {"Up on line 24 goes to line 23", {{kUp, 2}}, 23, 42, 19},
      {"Down on line 24 wraps to line 1", {{kUp, 1}, {kDown, 1}}, 1, 10, 9},
      {"Tab walks the ring", {{9, 23}}, 24, 42, 20},
      {"Enter walks the ring back to the start", {{13, 24}}, 1, 10, 9},
      {"Shift+Tab walks it backwards", {{kShiftTab, 2}}, 23, 42, 19},
  };
  for (const Case& c : cases) {
    for (const auto& [k, times] : c.runs)
      for (int i = 0; i < times; ++i) {
        if (k == 9 || k == 13) term_.Key(k);
        else term_.Ext(k);
      }
    // The callback holds these by reference, so Open has to run it before this pass of the loop
    // ends.
    int field = 0;
    CursorState cursor;
    term_.Then([&] {
      field = app_.forms.CurrentField();
      cursor = term_.cursor();
    });
    term_.Key(27);
    Open();
    EXPECT_EQ(field, c.field) << c.what;
    EXPECT_EQ(cursor.x, c.x) << c.what;
    EXPECT_EQ(cursor.y, c.y) << c.what;
  }
}

TEST_F(NotePadTest, FullLineMovesOnToTheNextLine) {
  term_.Text(std::string(30, 'a')).Text("b").Ext(kF10);
  Open();
  EXPECT_EQ(app_.notepad.Record.Line(1).str(), std::string(30, 'A'));
  EXPECT_EQ(app_.notepad.Record.Line(2).str(), "B");
}

TEST_F(NotePadTest, F1ShowsTheNotePadHelpAndTheClosingKeyIsNotTyped) {
  std::vector<std::string> help(26);
  int fg = -1, bg = -1;
  term_.Text("ab").Ext(kF1);
  term_.Then([&] {
    for (int y = 1; y <= 25; ++y) help[static_cast<std::size_t>(y)] = term_.Line(y);
    fg = term_.Fg(10, 6);
    bg = term_.Bg(10, 6);
  });
  term_.Key('x');
  std::string line1, row4;
  term_.Then([&] {
    line1 = Shown(term_, 1);
    row4 = term_.Line(4);
  });
  term_.Text("c").Ext(kF10);
  Open();

  EXPECT_EQ(help[4].substr(25, 29), "******* Note Pad Help *******");
  const std::vector<std::pair<int, std::string>> expected = {
      {6, "F10 ........... Save Note and Continue"},
      {7, "Esc ........... Leave Note Pad (Don't save changes)"},
      {8, "\x18\x19............. Move up and down to next line"},
      {9, "\x1b\x1a............. Move cursor left and right in current line"},
      {10, "Ctrl + \x1b or \x1a...Move up or down to next line"},
      {11, "End ........... Move cursor to end of line"},
      {12, "Home .......... Move cursor to start of line"},
      {13, "Backspace ..... Delete character to left of cursor"},
      {14, "Del ........... Delete character to right of cursor"},
      {15, "Tab ........... Move cursor to next line"},
      {16, "Shift + Tab ... Move cursor to previous line"},
      {17, "Ins ........... Toggles insert on & off"},
      {18, "Enter ......... Move cursor to next line"},
      {20, "Mouse ......... Right button - same as Esc"},
      {21, "      ......... Left button  - same as Enter"},
  };
  for (const auto& [y, text] : expected) EXPECT_EQ(help[static_cast<std::size_t>(y)].substr(9, text.size()), text) << y;
  // The frame spans columns 7 to 74, 68 wide, so its inside is 66 columns starting at position 7.
  // Row 19 is the blank row between the keys and the mouse lines.
  EXPECT_EQ(help[19].substr(7, 66), std::string(66, ' '));
  // The double-line frame of the help window at (7, 3) - (74, 22).
  EXPECT_EQ(help[3][6], '\xC9');
  EXPECT_EQ(help[22][73], '\xBC');
  EXPECT_EQ(fg, s().MessageText);
  EXPECT_EQ(bg, s().MessageBack);
  // The help closed, the edit went on in the same field with nothing typed.
  EXPECT_EQ(line1, "AB");
  EXPECT_EQ(row4.find("Note Pad Help"), std::string::npos);
  EXPECT_EQ(app_.notepad.Record.Line(1).str(), "ABC");
  // The help draws in the message colours, so the default colours must be back to those of the
  // card form afterwards.
  EXPECT_EQ(kit_.DefaultForeground(), s().CardText);
  EXPECT_EQ(kit_.DefaultBackground(), s().CardBack);
}

TEST_F(NotePadTest, TheFirstRecordInUseIsTheNotePad) {
  // A file whose record 1 was deleted: the pad lives in record 2 and is saved there again.
  NotePadRecord one, two;
  one.Line(1) = "ONE";
  two.Line(1) = "TWO";
  StoreOf(app_.cardfile).AddDataRecord("notepad.dat", one);
  StoreOf(app_.cardfile).AddDataRecord("notepad.dat", two);
  StoreOf(app_.cardfile).DeleteDataRecord("notepad.dat", 1);
  app_.cardfile.FlushAll();
  app_.cardfile.CloseAll();
  std::string shown;
  term_.Then([&] { shown = Shown(term_, 1); });
  term_.Ext(kDown).Text("added").Ext(kF10);
  Open();
  EXPECT_EQ(shown, "TWO");
  RecordStore& store = StoreOf(app_.cardfile);
  RecordList in_use;
  store.ListDataRecords("notepad.dat", in_use);
  // One entry, and number 2, shows that the save rewrote the record in place; adding a new one
  // would have left two in use.
  EXPECT_EQ(ListSize(in_use), 1);
  EXPECT_EQ(store.FirstInList(in_use), 2);
  NotePadRecord stored;
  store.GetDataRecord("notepad.dat", 2, stored);
  EXPECT_EQ(stored.Line(1).str(), "TWO");
  EXPECT_EQ(stored.Line(2).str(), "ADDED");
  store.DestroyList(in_use);
  app_.cardfile.CloseAll();
}

TEST_F(NotePadTest, LeavesTableOneCurrentAndLastKeyZero) {
  // Saving and aborting end on different keys, and neither may remain in Last_Key or leave another
  // table current.
  for (bool save : {true, false}) {
    if (save) term_.Ext(kF10);
    else term_.Key(27);
    Open();
    EXPECT_EQ(app_.forms.CurrentTable(), 1);
    EXPECT_EQ(app_.forms.Last_Key, 0);
  }
}

}  // namespace
}  // namespace qb
