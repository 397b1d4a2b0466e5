/*
 * Runs the label output in its two plain sizes and as shipping labels, and compares the printer
 * file, REPORT.TXT or the screen with the exact lines expected. The questions come in the order
 * sort, company line, number of copies, destination and, for the printer, port; shipping labels
 * then ask about the return address. Start queues the keys up to the port, and the test adds those
 * that follow, such as the one for the alignment notice. The return address stays in the Printing
 * object, so a second run in the same test sees what the first one left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print_fixture.h"

namespace qb::test {
namespace {

class LabelsTest : public PrintFixture {
 protected:
  void AddTwo() {
    // One card has neither company nor second address line and the other has both, so the two
    // labels have a different number of text lines.
    Add({.last = "BELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "121801234",
         .phone = "5551234567", .tagged = true});
    Add({.last = "DOE", .first = "CY", .company = "DOE INC", .addr1 = "2 ELM", .addr2 = "UNIT 4", .city = "RYE",
         .state = "NH", .zip = "03870", .tagged = true});
  }
  std::string Printed() { return FileBytes((dir_.path() / "lpt1.out").string()); }
  // Sort by last name, the company answer, the copies (empty: Enter keeps 1), the printer.
  void Start(std::uint8_t company, const std::string& copies) {
    SetPort(1, "lpt1.out");
    Pick(1).Key(company);
    // The backspace removes the preset 1 before the count is typed.
    if (!copies.empty()) term_.Key(8).Text(copies);
    term_.Key(13).Key('P').Key('1');
  }
};

TEST_F(LabelsTest, SizeAAndBLabelsTakeSixAndNineLines) {
  AddTwo();
  struct Case {
    int pick;
    std::uint8_t company;
    std::vector<std::string> lines;
  };
  // A missing line closes up and the label is filled with empty lines at the bottom. With the
  // company, CY DOE has 5 lines of text and 1 empty one, without it 4 and 2, so a size A label
  // always takes 6 lines.
  const std::vector<Case> cases{
      // company Yes: a card without one gets an empty line in its place
      {1, 'Y', {"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "",
                "CY DOE", "DOE INC", "2 ELM", "UNIT 4", "RYE NH  03870", ""}},
      // company No (Enter on the start answer)
      {1, 13, {"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "",
               "CY DOE", "2 ELM", "UNIT 4", "RYE NH  03870", "", ""}},
      {2, 'n', {"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "", "", "", "",
                "CY DOE", "2 ELM", "UNIT 4", "RYE NH  03870", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Printer output is appended to an existing file, so the previous case's labels would
    // otherwise stand in front of this one's.
    std::filesystem::remove(dir_.path() / "lpt1.out");
    Start(c.company, "");
    term_.Key(' ');  // alignment
    Run(c.pick);
    // The cast prints the key as a number; a std::uint8_t would be streamed as a character, and 13
    // is a carriage return.
    EXPECT_EQ(Printed(), CrLf(c.lines)) << c.pick << " " << int(c.company);
  }
  EXPECT_TRUE(Shown("Align Labels where first line should print"));
  EXPECT_TRUE(Shown("How many copies of each label? 1"));
}

TEST_F(LabelsTest, CopiesRepeatEachLabelInARow) {
  AddTwo();
  Start('N', "3");
  term_.Key(' ');
  Run(2);
  const std::string text = Printed();
  std::size_t lines = 0;
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  // 2 cards times 3 copies times 9 lines.
  EXPECT_EQ(lines, 54u);
  std::vector<std::string> bell{"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "", "", "", ""};
  std::vector<std::string> doe{"CY DOE", "2 ELM", "UNIT 4", "RYE NH  03870", "", "", "", "", ""};
  EXPECT_EQ(text, CrLf(bell) + CrLf(bell) + CrLf(bell) + CrLf(doe) + CrLf(doe) + CrLf(doe));
}

TEST_F(LabelsTest, ATypedCopiesCountReplacesThePresetOne) {
  Add({.last = "BELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "12180",
       .tagged = true});
  SetPort(1, "lpt1.out");
  std::string field_after;
  // Unlike Start, this types over the preset 1 without a backspace, and reads the field before
  // Enter closes it.
  Pick(1).Key('N').Text("3").Then([&] { field_after = term_.Line(12).substr(54, 3); });
  term_.Key(13).Key('P').Key('1').Key(' ');
  Run(1);
  std::vector<std::string> bell{"ANN BELL", "1 OAK", "TROY NY  12180", "", "", ""};
  EXPECT_EQ(Printed(), CrLf(bell) + CrLf(bell) + CrLf(bell));
  EXPECT_EQ(field_after, "3\xfa\xfa") << "the typed 3 took the place of the preset 1";
  // Other inputs keep their own settings.
  EXPECT_FALSE(app_.input.CursorAtStart);
  EXPECT_FALSE(app_.input.NumbersRightAligned);
}

TEST_F(LabelsTest, TheCopiesInputKeepsAskingOutsideOneTo999) {
  AddTwo();
  SetPort(1, "lpt1.out");
  // The 0 is refused and the question stays; the next backspace removes it before 2 is typed.
  Pick(1).Key('N').Key(8).Text("0").Key(13).Key(8).Text("2").Key(13).Key('P').Key('1').Key(' ');
  Run(1);
  std::size_t lines = 0;
  const std::string text = Printed();
  for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 24u) << "two copies of two six-line labels";
}

TEST_F(LabelsTest, ShippingLabelsWithoutAReturnAddressInTheFirstRun) {
  Add({.last = "BELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "12180",
       .tagged = true});
  Start('N', "");
  term_.Key('N').Key(' ');
  Run(3);
  const std::string blank(20, ' ');
  // An empty return address line still prints as 20 blanks, the padding that centres nothing on
  // column 20. The whole label is 18 lines.
  EXPECT_EQ(Printed(), CrLf({"  FROM: ", blank, blank, blank, blank, "", "", "", "  TO: ", "",
                             "   ANN BELL", "   1 OAK", "   TROY NY  12180", "", "", "", "", ""}));
}

TEST_F(LabelsTest, ShippingLabelsCentreTheReturnAddressOnColumnTwenty) {
  Add({.last = "BELL", .first = "ANN", .company = "BELL CO", .addr1 = "1 OAK", .city = "TROY", .state = "NY",
       .zip = "12180", .tagged = true});
  const std::string forty(40, 'R');
  Start('Y', "");
  // The address: answered No at the check once, then edited and confirmed.
  term_.Key('Y').Text(forty).Key(13).Text("ten chars!").Key(13).Text("x").Key(13).Key(13).Key('n');
  // After the No, two Enters keep the first two lines, the backspace turns X into nothing and Y
  // replaces it.
  term_.Key(13).Key(13).Key(8).Text("Y").Key(13).Key(13).Key('Y');
  term_.Key(' ');  // alignment
  Run(3);
  // The padding is half of what the text leaves free of 40, rounded down: 40 characters get 0
  // blanks, 10 get 15, and 1 gets 19. The company line uses up one of the empty lines at the end,
  // so the label stays at 18.
  EXPECT_EQ(Printed(), CrLf({"  FROM: ", forty, std::string(15, ' ') + "TEN CHARS!", std::string(19, ' ') + "Y",
                             std::string(20, ' '), "", "", "", "  TO: ", "", "   ANN BELL", "   BELL CO", "   1 OAK",
                             "   TROY NY  12180", "", "", "", ""}));
  EXPECT_TRUE(Shown("Is this correct?"));
  // The stored line is in capitals but without the padding, which is added only for output.
  EXPECT_EQ(app_.printing.return_address[1].str(), "TEN CHARS!");

  // The next run offers the address as it was left.
  std::filesystem::remove(dir_.path() / "lpt1.out");
  Start('N', "");
  // Answering N skips the editing, not the address: the stored lines are printed all the same.
  term_.Key('N').Key(' ');
  Run(3);
  EXPECT_EQ(Printed().substr(0, 10 + 42), "  FROM: \r\n" + forty + "\r\n");
}

TEST_F(LabelsTest, EveryCancelPointEndsTheRunWithNothingPrinted) {
  Add({.last = "BELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "12180",
       .tagged = true});
  SetPort(1, "lpt1.out");
  struct Case {
    const char* label;
    int pick;
    std::function<void()> keys;
  };
  // Esc on one of the first three address lines only moves on, so the address case goes to the
  // fourth line, where it cancels. The port is set, so a missing file cannot come from a printer
  // error.
  const std::vector<Case> cases{
      {"sort", 1, [&] { term_.Ext(132); }},
      {"company", 1, [&] { Pick(1).Key(27); }},
      {"copies", 2, [&] { Pick(1).Key('N').Key(27); }},
      {"destination", 2, [&] { Pick(1).Key('N').Key(13).Key(27); }},
      {"alignment", 1, [&] { Pick(1).Key('N').Key(13).Key('P').Key('1').Key(27); }},
      {"return address question", 3, [&] { Pick(1).Key('N').Key(13).Key('P').Key('1').Key(27); }},
      {"fourth address line", 3,
       [&] { Pick(1).Key('N').Key(13).Key('P').Key('1').Key('Y').Key(13).Key(13).Key(13).Key(27); }},
      {"address check", 3,
       [&] { Pick(1).Key('N').Key(13).Key('P').Key('1').Key('Y').Key(13).Key(13).Key(13).Key(13).Key(27); }},
      {"screen go-ahead", 1, [&] { Pick(1).Key('N').Key(13).Key('S').Key(27); }},
  };
  for (const Case& c : cases) {
    c.keys();
    Run(c.pick);
    EXPECT_FALSE(std::filesystem::exists("lpt1.out")) << c.label;
  }
}

TEST_F(LabelsTest, LabelsInAFile) {
  AddTwo();
  Pick(1).Key('N').Key(13).Key('F').Key(13).Key(' ');
  Run(1);
  EXPECT_EQ(FileBytes("REPORT.TXT"), CrLf({"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "",
                                          "CY DOE", "2 ELM", "UNIT 4", "RYE NH  03870", "", ""}));
  EXPECT_FALSE(Shown("File created"));
}

TEST_F(LabelsTest, LabelsOnTheScreenAreSizeALabels) {
  AddTwo();
  std::vector<std::string> screen;
  Pick(1).Key('Y').Key(13).Key('S').Key(' ').Then([&] {
    for (int y = 1; y <= 25; ++y) screen.push_back(term_.Line(y));
  });
  term_.Key(' ');
  Run(2);
  ASSERT_EQ(screen.size(), 25u);
  // Size B was picked, yet the second label starts after 6 lines, not 9. Each row is compared over
  // all 47 columns, so text left behind from something else would be noticed.
  const std::vector<std::string> expected{"ANN BELL", "1 OAK", "TROY NY  12180-1234", "", "", "",
                                          "CY DOE", "DOE INC", "2 ELM", "UNIT 4", "RYE NH  03870", "", ""};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(screen[3 + i].substr(16, 47), expected[i] + std::string(47 - expected[i].size(), ' ')) << i;
  EXPECT_EQ(screen[21].substr(27, 25), "Press any key to continue");
}

TEST_F(LabelsTest, ShippingLabelsOnTheScreenOneAtATime) {
  AddTwo();
  std::vector<std::string> first;
  Pick(1).Key('N').Key(13).Key('S').Key('N').Then([&] {
    for (int y = 1; y <= 25; ++y) first.push_back(term_.Line(y));
  });
  term_.Key(' ').Key(' ');
  Run(3);
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[2].substr(3, 11), "  Label 1  ");
  EXPECT_NE(first[3].substr(3, 11).find("of 2"), std::string::npos);
  // The 41 "=" fill the region's width and wrap, so the copy takes one line more than the
  // region has: it has scrolled by one.
  EXPECT_EQ(first[5].substr(19, 10), "  FROM:   ");
  EXPECT_EQ(first[10].substr(19, 41), std::string(41, '='));
  EXPECT_EQ(first[14].substr(19, 6), "  To: ");
  EXPECT_EQ(first[16].substr(19, 12), "   ANN BELL ");
  EXPECT_TRUE(Shown("Label 2"));
  EXPECT_TRUE(Shown("Press any key to continue or \"ESC\" to Abort"));

  // Esc on the first label ends the run.
  shown_.clear();
  Pick(1).Key('N').Key(13).Key('S').Key('N').Key(27);
  Run(3);
  // Screens pile up in shown_ from run to run; without the clearing above, the first run's second
  // label would be found here.
  EXPECT_FALSE(Shown("Label 2"));
}

}  // namespace
}  // namespace qb::test
