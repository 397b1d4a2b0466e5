// The help screens: the general help of browse and search mode, the input screen help of the
// card form, and the note pad from search mode.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_harness.h"
#include "platform/signals.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

// These tests open the help windows and the note pad from browse mode, search mode and the card
// form, and check that closing them leaves the work beneath undisturbed. Each test queues its keys
// with screen captures between them, then runs the program once and compares the captures. A
// capture taken before a window opens must equal the one taken after it closes. The key that
// closes a help window must do nothing else, which later typing, the stored cards or the search
// title confirm.
constexpr std::uint8_t kEsc = 27, kCtrlE = 5, kCtrlQ = 17, kDown = 208, kF1 = 187, kF5 = 191, kF10 = 196;
constexpr std::uint8_t kAltS = 159;

using Screen = std::vector<std::string>;  // lines 1..25 at [1..25]

// Pairs of screen line and the text expected there. The \x18 and \x19 are the up and down arrows
// of the PC character set. A hex escape takes in every hex digit that follows it, so text placed
// straight after one must not begin with 0-9 or a-f in either case.
const std::vector<std::pair<int, std::string>> kGeneralLines = {
    {5, "Ctrl + D .... Delete displayed Card"},
    {6, "Ctrl + E .... Edit displayed Card"},
    {7, "Ctrl + T .... Tag or Un-Tag displayed Card"},
    {8, "Ctrl + Q .... Quit"},
    {9, "Ctrl + End .. Remove all Tags (in current list)"},
    {10, "Ctrl + Home . Tag all Cards (in current list)"},
    {11, "Ctrl + R .... Remove ALL tags and Re-Tag cards in current list"},
    {12, "Ctrl + S .... Save new or changed cards to disk"},
    {13, "Alt + First Letter of Menu Selection = Menu (ie Alt + U)"},
    {14, "PgUp ........ Previous Card"},
    {15, "PgDn ........ Next Card                 F1=Help"},
    {16, "\x18............ Previous Card             F5=Note Pad"},
    {17, "\x19............ Next Card"},
    {18, "Esc ......... Toggle Menu on & off / Abort current operation"},
    {19, "F10 ......... Save card (after add or edit operation)"},
    {20, "NOTE : The menu can be called ONLY from the BROWSE Mode"},
    {21, "In BROWSE Mode, pressing any letter will Zoom to the first"},
    {22, "card with a last name starting with that letter."},
};

const std::vector<std::pair<int, std::string>> kInputLines = {
    {6, "F10 ........... Save Card and Continue"},
    {7, "Esc ........... Leave Add or Edit mode (Don't save current Card)"},
    {8, "\x18\x19............. Move up and down to next input field"},
    {9, "\x1b\x1a............. Move cursor left and right in field"},
    {10, "Ctrl + \x1b or \x1a...Move left and right to next input field"},
    {11, "End ........... Move cursor to end of input field"},
    {12, "Home .......... Move cursor to start of input field"},
    {13, "Backspace ..... Delete character to left of cursor"},
    {14, "Del ........... Delete character to right of cursor"},
    {15, "Tab ........... Move cursor to next input field"},
    {16, "Shift + Tab ... Move cursor to previous input field"},
    {17, "Ins ........... Toggles insert on & off"},
    {18, "Enter ......... Move cursor to next input field"},
    {20, "Mouse ......... Right button - same as Esc"},
    {21, "      ......... Left button  - same as Enter"},
};

class HelpTest : public testing::Test {
 protected:
  // The pending signal is not part of the fixture, so it is put back to zero here and none is left
  // for the next test's run.
  void TearDown() override { SetPendingSignal(0); }
  // Needs a folder with no cards: there the first Enter picks Add in the opening menu. The Esc
  // then leaves the form for browse mode with the last card typed on display.
  void StartWithCards(const std::vector<Card>& cards) {
    term_.Key(13);
    for (const Card& c : cards) test::TypeCard(term_, c);
    term_.Key(kEsc);
  }
  // Only queues the capture: `into` is filled when the program reaches this point in the keys, so
  // it must outlive the run. It stays empty if that point is not reached, which is why tests check
  // for 26 entries before indexing. Entry 0 is unused, so an index equals its screen line.
  void Capture(Screen& into) {
    term_.Then([this, &into] {
      into.assign(26, "");
      for (int y = 1; y <= 25; ++y) into[static_cast<std::size_t>(y)] = term_.Line(y);
    });
  }
  void Colours(int x, int y, std::pair<int, int>& into) {
    term_.Then([this, x, y, &into] { into = {term_.Fg(x, y), term_.Bg(x, y)}; });
  }
  // The help window's frame: double lines at (x1, y1) - (x2, y2).
  static void ExpectDoubleFrame(const Screen& s, int x1, int y1, int x2, int y2) {
    EXPECT_EQ(s[static_cast<std::size_t>(y1)][static_cast<std::size_t>(x1 - 1)], '\xC9');
    EXPECT_EQ(s[static_cast<std::size_t>(y1)][static_cast<std::size_t>(x2 - 1)], '\xBB');
    EXPECT_EQ(s[static_cast<std::size_t>(y2)][static_cast<std::size_t>(x1 - 1)], '\xC8');
    EXPECT_EQ(s[static_cast<std::size_t>(y2)][static_cast<std::size_t>(x2 - 1)], '\xBC');
  }
  // Compares just as many characters as each text has, starting at the given column, so what
  // follows on the line is not checked. The line number is added to a failure message.
  static void ExpectLines(const Screen& s, int column, const std::vector<std::pair<int, std::string>>& lines) {
    for (const auto& [y, text] : lines)
      EXPECT_EQ(s[static_cast<std::size_t>(y)].substr(static_cast<std::size_t>(column - 1), text.size()), text) << y;
  }

  TempDir dir_;
  HeadlessTerminal term_;
};

TEST_F(HelpTest, F1InBrowseModeShowsTheGeneralHelpAndAnyKeyClosesIt) {
  // ZANE is typed last and so is on display. The letter a pressed later would move to ADAMS if it
  // reached browse mode.
  StartWithCards({Card{.last = "ADAMS", .first = "ANN"}, Card{.last = "ZANE", .first = "ZED"}});
  Screen before, help, after;
  std::pair<int, int> colours;
  Capture(before);
  term_.Ext(kF1);
  Capture(help);
  Colours(11, 5, colours);
  term_.Key('a');  // closes the help; a letter zoom would show ADAMS
  Capture(after);
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);

  ASSERT_EQ(help.size(), 26u);
  EXPECT_EQ(help[3].substr(22, 35), "******* General Help Screen *******");
  ExpectLines(help, 11, kGeneralLines);
  ExpectDoubleFrame(help, 8, 2, 74, 23);
  EXPECT_EQ(colours, (std::pair<int, int>{15, 2}));  // message colours
  EXPECT_EQ(after, before);
  EXPECT_NE(before[10].find("ZANE"), std::string::npos);  // the card shown before and after
}

TEST_F(HelpTest, F1InTheCardFormShowsTheInputScreenHelpAndTheEditGoesOn) {
  term_.Key(13);  // Add mode from the empty-file menu
  term_.Text("jo");
  Screen before, help, after;
  std::pair<int, int> colours;
  // The captured lines hold text only, so the cursor is compared separately to show that typing
  // resumes at the same place.
  CursorState cursor_before, cursor_after;
  Capture(before);
  term_.Then([&] { cursor_before = term_.cursor(); });
  term_.Ext(kF1);
  Capture(help);
  Colours(10, 6, colours);
  term_.Key('x');  // closes the help and is not typed
  Capture(after);
  term_.Then([&] { cursor_after = term_.cursor(); });
  // Typing goes on after jo. Had the x that closed the help reached the field, the stored name
  // would be JOXHN and not JOHN.
  term_.Text("hn").Key(13).Text("doe").Ext(kF10).Key(kEsc);
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);

  ASSERT_EQ(help.size(), 26u);
  EXPECT_EQ(help[4].substr(23, 33), "******* Input Screen Help *******");
  ExpectLines(help, 10, kInputLines);
  // The 66 columns from 8 to 73 are the inside of the frame, whose sides are at columns 7 and 74.
  EXPECT_EQ(help[19].substr(7, 66), std::string(66, ' '));
  ExpectDoubleFrame(help, 7, 3, 74, 22);
  EXPECT_EQ(colours, (std::pair<int, int>{15, 2}));
  EXPECT_EQ(after, before);
  EXPECT_EQ(cursor_after, cursor_before);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].second.FirstName.str(), "JOHN");
  EXPECT_EQ(cards[0].second.LastName.str(), "DOE");
}

TEST_F(HelpTest, InputScreenHelpAlsoDuringAnEdit) {
  StartWithCards({Card{.last = "LEE", .first = "ANN"}});
  Screen help;
  term_.Key(kCtrlE).Ext(kF1);
  Capture(help);
  // If this F1 opened the help again, the E after it would only close that window and the name
  // would be stored as ANN. ANNE shows that the E reached the field.
  term_.Ext(kF1);  // an F1 that closes the help is not acted on either
  term_.Text("E").Ext(kF10);
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  ASSERT_EQ(help.size(), 26u);
  EXPECT_NE(help[4].find("******* Input Screen Help *******"), std::string::npos);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].second.FirstName.str(), "ANNE");
}

TEST_F(HelpTest, F1AndF5InSearchModeKeepSearchModeGoing) {
  StartWithCards({Card{.last = "ADAMS", .first = "ANN", .state = "IL"},
                  Card{.last = "BAKER", .first = "BO", .state = "IL"},
                  Card{.last = "COLE", .first = "CY", .state = "OR"}});
  // IL matches two of the three cards, so COLE is outside the list and the title has a count of 2
  // to show.
  term_.Ext(kAltS).Key('d').Text("il").Key(13).Key('n');  // state search: ADAMS and BAKER
  Screen before, help, after_help, after_pad, after_drop;
  Capture(before);
  term_.Ext(kF1);
  Capture(help);
  term_.Key(kEsc);  // closes the help; it does not leave search mode
  Capture(after_help);
  // The note pad is left once by F10 and once by Esc, and both ways must bring back the same
  // search screen.
  term_.Ext(kF5).Text("from search").Ext(kF10);
  Capture(after_pad);
  term_.Ext(kF5).Text("dropped").Key(kEsc);  // the Esc that ends the note pad does not end search mode
  Capture(after_drop);
  std::string next, title;
  term_.Ext(kDown);
  // BAKER follows ADAMS in last-name order too, so the name alone would not tell search mode from
  // browse mode. The title with its count of matches does.
  term_.Then([&] {
    next = test::FieldText(term_, 23, 10, 25);
    title = test::Trimmed(term_, 6);
  });
  // The first key leaves search mode and the second quits from browse mode.
  term_.Key(kEsc).Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);

  ASSERT_EQ(help.size(), 26u);
  EXPECT_NE(help[3].find("******* General Help Screen *******"), std::string::npos);
  EXPECT_EQ(after_help, before);
  EXPECT_EQ(after_pad, before);
  EXPECT_EQ(after_drop, before);
  EXPECT_EQ(next, "BAKER");
  EXPECT_NE(title.find("2 Matches."), std::string::npos);
}

}  // namespace
}  // namespace qb
