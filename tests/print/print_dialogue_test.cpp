/*
 * Tests the pieces that the print runs are put together from, each called directly: choosing and
 * sorting the tagged cards, asking for the destination, checking the printer, editing the return
 * address, writing to a port, and laying out text. The dialogue tests queue keys, call one
 * function and look at its result, at the values it filled in and at the windows still open. In a
 * real run SelectOutputCards fills an OutputCards, and AskOutputDestination closes the count
 * window that its caller has opened. The last three tests need no card file and use no fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "print/card_text.h"
#include "print/output_cards.h"
#include "print/output_destination.h"
#include "print/prepare_printer.h"
#include "print/printer_port.h"
#include "print/return_address.h"
#include "print/text_region.h"
#include "print_fixture.h"
#include "support/record_store_parts.h"

namespace qb::test {
namespace {

class PrintDialogueTest : public PrintFixture {
 protected:
  // Four tagged cards whose members sort differently in every index, and one untagged card.
  void AddCards() {
    Add({.last = "DELL", .first = "ANN", .company = "ZETA", .addr1 = "4 ELM", .city = "BOSTON", .state = "MA",
         .zip = "20000", .phone = "4015550000", .note1 = "NOTE C", .code = "B", .tagged = true});
    Add({.last = "ADAMS", .first = "BOB", .company = "BETA", .addr1 = "1 OAK", .city = "DENVER", .state = "CO",
         .zip = "40000", .phone = "2125550000", .note1 = "NOTE D", .code = "D", .tagged = true});
    Add({.last = "CRUZ", .first = "CID", .company = "ALPHA", .addr1 = "3 ASH", .city = "AUSTIN", .state = "TX",
         .zip = "10000", .phone = "3035550000", .note1 = "NOTE A", .code = "C", .tagged = true});
    Add({.last = "BAKER", .first = "DOT", .company = "GAMMA", .addr1 = "2 FIR", .city = "CHICAGO", .state = "IL",
         .zip = "30000", .phone = "1015550000", .note1 = "NOTE B", .code = "A", .tagged = true});
    // This card would come first in every index, so a selection that forgot to check the tag would
    // show it at the front.
    Add({.last = "AARON", .first = "EVE", .company = "AAA", .addr1 = "0 AAA", .city = "AAA", .state = "AA",
         .zip = "00000", .phone = "0005550000", .note1 = "NOTE 0", .code = "0"});
  }

  std::vector<std::string> SelectedNames(OutputCards& cards) {
    std::vector<std::string> names;
    // The selection holds record numbers, so each card is read back from the store to get its
    // name.
    for (RecordNumber r : cards.selection) {
      CardRecord c;
      StoreOf(app_.cardfile).GetDataRecord("card.dat", r, c);
      names.push_back(c.LastName.str());
    }
    return names;
  }
};

// Every sort entry orders the tagged cards by its index; the untagged card never appears.
TEST_F(PrintDialogueTest, SelectionHoldsTheTaggedCardsInTheChosenIndexOrder) {
  AddCards();
  struct Case {
    int entry;
    std::vector<std::string> order;
  };
  // The orders follow from the values in AddCards. Entry 3, for example, sorts AUSTIN, BOSTON,
  // CHICAGO, DENVER, which are the cards of CRUZ, DELL, BAKER and ADAMS.
  const std::vector<Case> cases{
      {1, {"ADAMS", "BAKER", "CRUZ", "DELL"}},  // last name
      {2, {"CRUZ", "ADAMS", "BAKER", "DELL"}},  // company
      {3, {"CRUZ", "DELL", "BAKER", "ADAMS"}},  // city
      {4, {"ADAMS", "BAKER", "DELL", "CRUZ"}},  // state
      {5, {"CRUZ", "DELL", "BAKER", "ADAMS"}},  // zip code
      {6, {"BAKER", "DELL", "CRUZ", "ADAMS"}},  // code
      {7, {"CRUZ", "BAKER", "DELL", "ADAMS"}},  // note
      {8, {"BAKER", "ADAMS", "CRUZ", "DELL"}},  // phone
      {9, {"ADAMS", "BAKER", "CRUZ", "DELL"}},  // address 1
  };
  for (const Case& c : cases) {
    OutputCards cards(app_.cardfile);
    Pick(c.entry);
    ASSERT_TRUE(SelectOutputCards(app_, kReportOrderWords, cards)) << c.entry;
    EXPECT_EQ(SelectedNames(cards), c.order) << "entry " << c.entry;
    EXPECT_EQ(cards.tagged.Size(), 4);
  }
  EXPECT_TRUE(Shown("* Press ESC to Abort *"));
  EXPECT_TRUE(Shown("Sort in Order by :"));
  // This has to come before the selection with the label words, because shown_ keeps every earlier
  // screen.
  EXPECT_TRUE(Shown("Area Code") == false);
  OutputCards cards(app_.cardfile);
  Pick(8);
  ASSERT_TRUE(SelectOutputCards(app_, kLabelOrderWords, cards));
  // The label words change what the menu says, not what it does: entry 8 still sorts by phone.
  EXPECT_EQ(SelectedNames(cards), (std::vector<std::string>{"BAKER", "ADAMS", "CRUZ", "DELL"}));
  EXPECT_TRUE(Shown("Area Code"));
}

TEST_F(PrintDialogueTest, SelectionCancelsOnEscOrTheRightButtonAndIsEmptyWithoutTags) {
  AddCards();
  for (bool button : {false, true}) {
    OutputCards cards(app_.cardfile);
    if (button) term_.Ext(132); else term_.Key(27);
    EXPECT_FALSE(SelectOutputCards(app_, kReportOrderWords, cards));
    EXPECT_EQ(cards.tagged.Size(), 4) << "the tagged cards are scanned first";
  }
  app_.UntagAll();
  OutputCards cards(app_.cardfile);
  Pick(1);
  // Having no tagged cards is not a cancel. The result is true with an empty selection, so a
  // caller has to look at the size as well.
  EXPECT_TRUE(SelectOutputCards(app_, kReportOrderWords, cards));
  EXPECT_EQ(cards.selection.Size(), 0);
}

TEST_F(PrintDialogueTest, DestinationHotKeysPortsAndFileName) {
  struct Case {
    const char* label;
    std::function<void(HeadlessTerminal&)> keys;
    bool go_on;
    int code, port;
    std::string name;
  };
  // Code 1 is the printer, 2 a file and 3 the screen; port stays 0 unless a printer port was
  // chosen. A cancel at the second question leaves the code already set, so only the returned
  // value tells whether to go on.
  const std::vector<Case> cases{
      {"Enter takes Printer, then LPT1", [](HeadlessTerminal& t) { t.Key(13).Key(13); }, true, 1, 1, "lpt1"},
      {"p then 3", [](HeadlessTerminal& t) { t.Key('p').Key('3'); }, true, 1, 3, "lpt3"},
      {"P then F3", [](HeadlessTerminal& t) { t.Key('P').Ext(189); }, true, 1, 3, "lpt3"},
      {"P then F2", [](HeadlessTerminal& t) { t.Key('P').Ext(188); }, true, 1, 2, "lpt2"},
      {"s whatever is highlighted", [](HeadlessTerminal& t) { t.Key(' ').Key('s'); }, true, 3, 0, "con"},
      {"Enter on Screen", [](HeadlessTerminal& t) { t.Key(' ').Key(' ').Key(13); }, true, 3, 0, "con"},
      {"f keeps the default", [](HeadlessTerminal& t) { t.Key('f').Key(13); }, true, 2, 0, "REPORT.TXT"},
      {"F and a name typed", [](HeadlessTerminal& t) { t.Key('F').Ext(211).Text("x.lst").Key(13); },
       true, 2, 0, "REPORT.TXTX.LST"},
      {"Esc at the destination", [](HeadlessTerminal& t) { t.Key(27); }, false, 0, 0, ""},
      {"right button at the port", [](HeadlessTerminal& t) { t.Key('P').Ext(132); }, false, 1, 0, ""},
      {"Esc at the file name", [](HeadlessTerminal& t) { t.Key('F').Key(27); }, false, 2, 0, ""},
  };
  for (const Case& c : cases) {
    c.keys(term_);
    OutputDestination dest;
    // The window is opened by the caller but closed inside AskOutputDestination, on a cancel too;
    // the count of 0 below checks that.
    OpenCountWindow(app_, 0, " Card(s) found.");
    EXPECT_EQ(AskOutputDestination(app_, dest), c.go_on) << c.label;
    EXPECT_EQ(dest.code, c.code) << c.label;
    EXPECT_EQ(dest.port, c.port) << c.label;
    if (c.go_on) {
      EXPECT_EQ(dest.name, c.name) << c.label;
    }
    EXPECT_EQ(kit_.OpenWindowCount(), 0) << c.label;
    EXPECT_TRUE(term_.ScriptDone()) << c.label;
  }
  EXPECT_TRUE(Shown("0 Card(s) found."));
  EXPECT_TRUE(Shown("Enter the File Name: REPORT.TXT"));
}

// A name of blanks cannot become a file: a beep, and the question again.
TEST_F(PrintDialogueTest, ABlankFileNameIsAskedAgain) {
  term_.Key('F');
  // Ten backspaces for the ten characters of REPORT.TXT.
  for (int i = 0; i < 10; ++i) term_.Key(8);
  term_.Key(13).Text("OUT.TXT").Key(13);
  OutputDestination dest;
  OpenCountWindow(app_, 3, " Card(s) found.");
  // Tones are only ever counted up here, so the beep shows as a rise over this number.
  const std::size_t tones = term_.tones().size();
  ASSERT_TRUE(AskOutputDestination(app_, dest));
  EXPECT_EQ(dest.name, "OUT.TXT");
  EXPECT_GT(term_.tones().size(), tones);
}

TEST_F(PrintDialogueTest, PrinterChecks) {
  SetPort(2, "printer.out");
  struct Case {
    const char* label;
    int port;
    std::uint8_t key;
    bool extended, ready, error_shown;
  };
  for (const Case& c : {Case{"ready", 2, ' ', false, true, false},
                        Case{"nothing set is off line", 1, ' ', false, false, true},
                        Case{"Esc at the notice", 2, 27, false, false, false},
                        Case{"right button at the notice", 2, 132, true, false, false}}) {
    // Without this, the error notice of an earlier case would still be found for a case that
    // expects none.
    shown_.clear();
    if (c.extended) term_.Ext(c.key); else term_.Key(c.key);
    // The error notice waits for a key of its own, after the one that answered the alignment
    // notice.
    if (c.error_shown) term_.Key(' ');
    const std::size_t tones = term_.tones().size();
    // The result is false both for a cancel and for a printer error; only the error shows its
    // notice and sounds a tone.
    EXPECT_EQ(PreparePrinter(app_, c.port, "Align paper to top of form"), c.ready) << c.label;
    EXPECT_EQ(Shown("**** Printer ERROR ****"), c.error_shown) << c.label;
    EXPECT_EQ(Shown("Press any key continue"), c.error_shown) << c.label;
    EXPECT_EQ(term_.tones().size() > tones, c.error_shown) << c.label;
    EXPECT_TRUE(Shown("Align paper to top of form")) << c.label;
    EXPECT_TRUE(Shown("Press Esc to quit or Turn printer on and press any other key to contuine")) << c.label;
    // PrinterPort counts from 0: port 2 is held as 1, port 1 as 0.
    EXPECT_EQ(app_.util.PrinterPort, c.ready || c.error_shown ? c.port - 1 : app_.util.PrinterPort);
    EXPECT_TRUE(term_.ScriptDone()) << c.label;
  }
  EXPECT_FALSE(std::filesystem::exists("printer.out")) << "a check writes nothing";
}

TEST_F(PrintDialogueTest, ReturnAddressLinesKeepTheirTextOnEscExceptTheLast) {
  ReturnAddress lines{};
  lines[0].assign("OLD ONE");
  lines[2].assign("old three");
  term_.Key(27).Text("two").Key(13).Key(13).Text("four").Key(13);
  EXPECT_TRUE(EnterReturnAddress(app_, lines));
  EXPECT_EQ(lines[0].str(), "OLD ONE");
  EXPECT_EQ(lines[1].str(), "TWO");
  EXPECT_EQ(lines[2].str(), "OLD THREE");
  EXPECT_EQ(lines[3].str(), "FOUR");
  EXPECT_TRUE(Shown("Line 1: OLD ONE"));

  // On the last line Esc cancels the whole entry, and the X typed there is dropped, so FOUR stays.
  term_.Key(13).Key(13).Key(13).Text("X").Key(27);
  EXPECT_FALSE(EnterReturnAddress(app_, lines));
  EXPECT_EQ(lines[3].str(), "FOUR");
  term_.Key(13).Key(13).Key(13).Ext(132);
  EXPECT_FALSE(EnterReturnAddress(app_, lines));
  EXPECT_EQ(kit_.OpenWindowCount(), 0);

  // At most 60 characters a line.
  lines[1].assign("");
  term_.Key(13).Text(std::string(70, 'A')).Key(13).Key(13).Key(13);
  EXPECT_TRUE(EnterReturnAddress(app_, lines));
  EXPECT_EQ(lines[1].str(), std::string(60, 'A'));
}

TEST(PrinterPortOutputTest, OpensAtTheFirstWriteAppendsAndPipes) {
  TempDir dir;
  ::unsetenv("QB_LPT3");
  {
    PrinterPortOutput out;
    out.Open(3);
    out.Write("x");
    // Open reports nothing by itself; the failure appears with the first write and is held until
    // TakeError fetches it. Fetching also clears it, so the second call finds no error.
    const Status unset = out.TakeError();
    EXPECT_EQ(unset.kind(), Status::Kind::kWriteFailed) << "nothing set";
    EXPECT_NE(unset.system_error(), 0) << "nothing set";
    EXPECT_TRUE(out.TakeError().ok());
  }
  const std::string file = (dir.path() / "lp.out").string();
  ::setenv("QB_LPT3", file.c_str(), 1);
  {
    PrinterPortOutput out;
    out.Open(3);
    EXPECT_FALSE(std::filesystem::exists(file));
    out.Write("one\r\n");
    // Opening the port again must not empty the file: both lines are expected in it.
    out.Open(3);
    out.Write("two\r\n");
    EXPECT_TRUE(out.TakeError().ok());
  }
  EXPECT_EQ(FileBytes(file), "one\r\ntwo\r\n");
  const std::string piped = (dir.path() / "piped.out").string();
  ::setenv("QB_LPT3", ("|cat > '" + piped + "'").c_str(), 1);
  {
    PrinterPortOutput out;
    out.Open(3);
    out.Write("through a pipe\f");
    // A value that starts with "|" is run as a command that reads the output. The file is read
    // right after this block, so cat has to be finished by then.
    out.Close();
  }
  EXPECT_EQ(FileBytes(piped), "through a pipe\f");
  ::unsetenv("QB_LPT3");
}

TEST(CardTextTest, ZipCodeAndPhoneInPrintedForm) {
  struct Case {
    std::string zip, zip_out, phone, phone_out;
  };
  // The zip code gets a dash after five characters if more follow and none is there yet, and is
  // cut to 10: 1234567890 becomes 12345-6789. A phone splits after 3 and 6 digits, and short ones
  // keep the signs, so 55 gives (55)-. An empty or single-blank phone is left as it is.
  for (const Case& c : {Case{"123456789", "12345-6789", "5551234567", "(555)123-4567"},
                        Case{"12345", "12345", "", ""},
                        Case{"12345-6789", "12345-6789", " ", " "},
                        Case{"1234567890", "12345-6789", "55512345678901", "(555)123-456789"},
                        Case{"123456", "12345-6", "55", "(55)-"}}) {
    CardRecord card;
    card.ZipCode.assign(c.zip);
    card.Phone.assign(c.phone);
    FormatZipCode(card);
    FormatPhone(card);
    EXPECT_EQ(card.ZipCode.str(), c.zip_out) << c.zip;
    // A phone is cut to 14 characters, so the longest case ends as (555)123-45678.
    EXPECT_EQ(card.Phone.str(), c.phone_out.substr(0, 14)) << c.phone;
  }
  CountedString<5> s;
  EXPECT_FALSE(Present(s));
  s.assign(" ");
  EXPECT_FALSE(Present(s));
  // Only nothing at all or a single blank counts as absent; two blanks are already text.
  s.assign("  ");
  EXPECT_TRUE(Present(s));
  s.assign("\x80");
  EXPECT_TRUE(Present(s));
  EXPECT_EQ(CentredOn("", 40), std::string(40, ' '));
  // Ten characters around column 20 leave (40 - 10) / 2 = 15 blanks in front. Text wider than
  // twice the column, like the 45 below, gets no padding and is not cut.
  EXPECT_EQ(CentredOn(std::string(10, 'X'), 20), std::string(15, ' ') + std::string(10, 'X'));
  EXPECT_EQ(CentredOn(std::string(45, 'X'), 20), std::string(45, 'X'));
}

TEST(TextRegionTest, LinesWrapAndTheRegionScrolls) {
  HeadlessTerminal term;
  ScreenKit kit(term);
  // Columns 5 to 9 and rows 3 to 5, so five wide and three high, in colour 15 on 1.
  TextRegion region(kit, 5, 3, 9, 5, 15, 1);
  region.Clear();
  region.WriteLine("ab");
  region.WriteLine("1234567");  // wraps after five columns; the line break at the bottom scrolls
  // The text is read back from the terminal, which gets it only with a refresh.
  kit.Refresh();
  // "ab" took row 3, 12345 row 4 and 67 row 5. The line break after 67 then moved everything up by
  // one, which pushed "ab" out and left the bottom row empty for the next line.
  EXPECT_EQ(term.TextAt(5, 3, 5), "12345");
  EXPECT_EQ(term.TextAt(5, 4, 5), "67   ");
  EXPECT_EQ(term.TextAt(5, 5, 5), "     ");
  region.WriteLine("last");
  kit.Refresh();
  EXPECT_EQ(term.TextAt(5, 3, 5), "67   ");
  EXPECT_EQ(term.TextAt(5, 4, 5), "last ");
  EXPECT_EQ(term.TextAt(4, 4, 1), " ") << "nothing outside the region";
  EXPECT_EQ(term.Fg(5, 4), 15);
  EXPECT_EQ(term.Bg(5, 4), 1);
}

}  // namespace
}  // namespace qb::test
