/*
 * Runs the detailed card report (pick 6) and the compressed one (pick 7) from scripted keys and
 * compares what comes out with text built here. A test stores its cards, queues the answers to the
 * prompts and only then calls Run, which works through the waiting keys. The result is read back
 * from the file set as printer port 1, from REPORT.TXT, or from screen lines copied by a step
 * inside the key script. The expected text spells out blanks, page breaks and printer codes, so a
 * change of one space in a report fails here.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print_fixture.h"
#include "support/record_store_parts.h"

namespace qb::test {
namespace {

const std::string kTen(10, ' ');

class ReportsTest : public PrintFixture {
 protected:
  // SMITH has names, company, two address parts, phone and notes; GLOBEX has no name at all; JONES
  // has a first name of one space. The card NOT TAGGED is left untagged and must stay out of the
  // reports. The cards are stored out of order: sorted by last name they come out as GLOBEX
  // (blank), JONES, SMITH.
  void AddThree() {
    Add({.last = "SMITH", .first = "JOHN", .company = "ACME", .addr1 = "1 MAIN ST", .addr2 = "SUITE 2",
         .city = "SPRINGFIELD", .state = "IL", .zip = "627011234", .phone = "2175551234", .note1 = "FIRST NOTE",
         .note3 = "THIRD NOTE", .code = "A", .tagged = true});
    Add({.company = "GLOBEX", .addr1 = "9 ELM", .city = "OGDEN", .state = "UT", .zip = "84401", .code = "B",
         .tagged = true});
    Add({.last = "JONES", .first = " ", .addr1 = "5 PINE", .zip = "12345-6789", .code = "C", .tagged = true});
    Add({.last = "TAGGED", .first = "NOT"});
  }
  // Sort by last name, the title, then the printer on port 1 and the alignment key.
  void ToPrinter(const std::string& title) {
    SetPort(1, "lpt1.out");
    Pick(1).Text(title).Key(13).Key('P').Key('1').Key(' ');
  }
  std::string Printed() { return FileBytes((dir_.path() / "lpt1.out").string()); }

  // The caller passes the title line with its blanks, since they depend on the title's length: 40
  // for an empty title, 36 before the seven letters of MY LIST.
  static std::vector<std::string> DetailedHeader(const std::string& title_line) {
    return {"", std::string(32, ' ') + "Quillonderbrook", std::string(36, ' ') + "Report", title_line, ""};
  }
  static std::vector<std::string> CompressedHeader(const std::string& title_line) {
    return {"", std::string(59, ' ') + "Quillonderbrook", std::string(64, ' ') + "Report", title_line, ""};
  }
  // The block of a card with first name A, a last name and nothing else.
  static std::vector<std::string> PlainBlock(const std::string& last) {
    // Eight lines per card, a number the page test counts on. Empty fields do not remove the
    // address and city lines: one blank, and a comma with three blanks, are what is left of them.
    return {std::string(79, '-'), "* " + last + ", A      Phone# ", "", kTen + "A " + last, kTen + " ",
            kTen + ",   ", "", ""};
  }
};

TEST_F(ReportsTest, DetailedReportOnThePrinter) {
  AddThree();
  ToPrinter("my list");
  Run(6);
  const std::vector<std::string> lines = {
      // header; the title in capitals, centred on column 40
      "", std::string(32, ' ') + "Quillonderbrook", std::string(36, ' ') + "Report",
      std::string(36, ' ') + "MY LIST", "",
      // no names: the company heads the block, and the names line is left out
      std::string(79, '-'), "* GLOBEX          Phone# ", "", kTen + "GLOBEX", kTen + "9 ELM ",
      kTen + "OGDEN, UT  84401", "", "",
      // a first name of one space still gives the name heading, but no names line
      std::string(79, '-'), "* JONES,        Phone# ", "", kTen + "5 PINE ", kTen + ",   12345-6789", "", "",
      std::string(79, '-'), "* SMITH, JOHN      Phone# (217)555-1234", "", kTen + "JOHN SMITH", kTen + "ACME",
      kTen + "1 MAIN ST SUITE 2", kTen + "SPRINGFIELD, IL  62701-1234", "", "          Notes: FIRST NOTE",
      "          Notes: THIRD NOTE", ""};
  EXPECT_EQ(Printed(), CrLf(lines) + "\f");
  // The stored cards keep their own forms.
  CardRecord c;
  // Record 1 is SMITH, the first card added. The report shows 62701-1234 and (217)555-1234, so
  // formatting written back to the card would be caught here.
  StoreOf(app_.cardfile).GetDataRecord("card.dat", 1, c);
  EXPECT_EQ(c.ZipCode.str(), "627011234");
  EXPECT_EQ(c.Phone.str(), "2175551234");
}

TEST_F(ReportsTest, CompressedReportOnThePrinter) {
  AddThree();
  ToPrinter("");
  Run(7);
  std::vector<std::string> lines = CompressedHeader(std::string(68, ' '));
  // A card is one line in this form. GLOBEX is still headed by its company, but SMITH's company
  // and notes are left out.
  lines.push_back("* GLOBEX    9 ELM  OGDEN, UT  84401");
  lines.push_back("* JONES,      5 PINE  ,   12345-6789");
  lines.push_back("* SMITH, JOHN   (217)555-1234 1 MAIN ST SUITE 2 SPRINGFIELD, IL  62701-1234");
  // SI (0x0F) and DC2 (0x12) switch condensed print on and off on Epson-style printers. DC2 comes
  // after the last form feed, so the printer is back to normal width for the next job.
  EXPECT_EQ(Printed(), "\x0F" + CrLf(lines) + "\f\x12");
}

TEST_F(ReportsTest, AnEmptySelectionPrintsTheHeaderOnly) {
  Add({.last = "TAGGED", .first = "NOT"});
  ToPrinter("");
  Run(6);
  EXPECT_TRUE(Shown("0 Card(s) found."));
  EXPECT_EQ(Printed(), CrLf(DetailedHeader(std::string(40, ' '))) + "\f");
  // With the first report gone, what Printed() reads next can only come from the second run.
  std::filesystem::remove(dir_.path() / "lpt1.out");
  ToPrinter("");
  Run(7);
  EXPECT_EQ(Printed(), "\x0F" + CrLf(CompressedHeader(std::string(68, ' '))) + "\f\x12");
}

// 55 card lines fill a compressed page; the 56th card opens the next page after its header.
TEST_F(ReportsTest, CompressedPagesHoldFiftyFiveCards) {
  // The zero in N01 to N09 makes the order by name the same as the order by number; without it N10
  // would sort before N2.
  auto name = [](int i) { return std::string(i < 10 ? "N0" : "N") + std::to_string(i); };
  for (int i = 1; i <= 56; ++i) Add({.last = name(i), .tagged = true});
  ToPrinter("T");
  Run(7);
  const std::string title = std::string(67, ' ') + "T";  // centred on column 68
  std::string expected = "\x0F" + CrLf(CompressedHeader(title));
  auto card = [&](int i) {
    return "* " + name(i) + "," + std::string(7, ' ') + "," + std::string(3, ' ') + "\r\n";
  };
  for (int i = 1; i <= 55; ++i) expected += card(i);
  // Five header lines and 55 cards make 60 lines. The new page sends SI again after the form feed,
  // while DC2 is sent once, at the very end.
  expected += "\f\x0F" + CrLf(CompressedHeader(title)) + card(56) + "\f\x12";
  EXPECT_EQ(Printed(), expected);
}

// A card block that the 60th line cuts is continued on the next page after its header.
TEST_F(ReportsTest, DetailedPagesOfSixtyLines) {
  const std::vector<std::string> names{"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"};
  for (const std::string& n : names) Add({.last = n, .first = "A", .tagged = true});
  ToPrinter("");
  Run(6);
  std::vector<std::string> page = DetailedHeader(std::string(40, ' '));
  for (int i = 0; i < 7; ++i)
    for (const std::string& l : PlainBlock(names[static_cast<std::size_t>(i)])) page.push_back(l);
  // Five header lines and seven blocks of eight make 61, one more than the page holds. The closing
  // blank line of B7 therefore moves below the second header, ahead of B8.
  ASSERT_EQ(page.size(), 61u);
  const std::string last_line = page.back();
  page.pop_back();
  std::vector<std::string> next = DetailedHeader(std::string(40, ' '));
  next.push_back(last_line);
  for (const std::string& l : PlainBlock("B8")) next.push_back(l);
  EXPECT_EQ(Printed(), CrLf(page) + "\f" + CrLf(next) + "\f");
}

TEST_F(ReportsTest, FileDestinationEndsWithTheFileCreatedNotice) {
  AddThree();
  Pick(1).Key(27)  // Esc in the title keeps it empty and goes on
      .Key('f').Key(13).Key(' ');
  term_.Key(' ');  // the "File created" notice
  Run(7);
  EXPECT_TRUE(Shown("File created"));
  EXPECT_TRUE(Shown("Sending to current directory"));
  const std::string text = FileBytes("REPORT.TXT");
  EXPECT_EQ(text.substr(0, 3), "\x0F\r\n");
  EXPECT_NE(text.find(std::string(68, ' ') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\f\x12");
  // The report file must not stay open in the store's file table once the run is over.
  EXPECT_EQ(TableOf(StoreOf(app_.cardfile)).open_count() <= 4, true);
  EXPECT_FALSE(TableOf(StoreOf(app_.cardfile)).IsOpen("REPORT.TXT"));
}

TEST_F(ReportsTest, TheFileCreatedNoticeLeavesAfterTenSeconds) {
  AddThree();
  // No key is queued for the notice: the scripted wait of 10000 ms has to end it.
  Pick(1).Key(13).Key('f').Key(13).Key(' ').Wait(10000);
  Run(6);
  EXPECT_TRUE(Shown("File created"));
  EXPECT_FALSE(FileBytes("REPORT.TXT").empty());
}

TEST_F(ReportsTest, PrinterErrors) {
  AddThree();
  // Nothing set for the port: off line, reported after the alignment key.
  Pick(1).Key(13).Key('P').Key('2').Key(' ').Key(' ');
  Run(6);
  EXPECT_TRUE(Shown("**** Printer ERROR ****"));
  // A port that takes nothing: the first write of the page fails.
  if (std::filesystem::exists("/dev/full")) {
    // Cleared so that the error window of the first run cannot satisfy the check on the second. On
    // Linux a write to /dev/full fails for lack of space, though opening it works.
    shown_.clear();
    ::setenv("QB_LPT3", "/dev/full", 1);
    Pick(1).Key(13).Key('P').Key('3').Key(' ').Key(' ');
    Run(7);
    EXPECT_TRUE(Shown("**** Printer ERROR ****"));
  }
}

TEST_F(ReportsTest, EveryCancelPointEndsTheRunWithNothingWritten) {
  AddThree();
  SetPort(1, "lpt1.out");
  struct Case {
    const char* label;
    std::function<void()> keys;
  };
  // Each entry answers the prompts up to one point and cancels there. The keys are queued when the
  // function is called, so the loop calls it again for each of the two reports.
  const std::vector<Case> cases{
      {"sort order", [&] { term_.Key(27); }},
      {"destination", [&] { Pick(1).Key(13).Key(27); }},
      {"port", [&] { Pick(1).Key(13).Key('P').Ext(132); }},
      {"alignment", [&] { Pick(1).Key(13).Key('P').Key('1').Key(27); }},
      {"file name", [&] { Pick(1).Key(13).Key('F').Key(27); }},
      {"file notice", [&] { Pick(1).Key(13).Key('F').Key(13).Key(27); }},
      {"screen go-ahead", [&] { Pick(1).Key(13).Key('S').Key(27); }},
  };
  for (const Case& c : cases) {
    for (int pick : {6, 7}) {
      c.keys();
      Run(pick);
      EXPECT_FALSE(std::filesystem::exists("lpt1.out")) << c.label;
      EXPECT_FALSE(std::filesystem::exists("REPORT.TXT")) << c.label;
    }
  }
}

TEST_F(ReportsTest, DetailedReportOnTheScreen) {
  AddThree();
  std::vector<std::string> screen;
  Pick(1).Text("abc").Key(13).Key('S').Key(' ').Then([&] {
    for (int y = 1; y <= 25; ++y) screen.push_back(term_.Line(y));
  });
  term_.Key(' ');
  Run(6);
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_TRUE(Shown("Press Esc to quit or press any other key to contuine"));
  // The region, columns 5-75 of lines 4-20, has scrolled: the last block stands at its foot.
  EXPECT_EQ(screen[21].substr(27, 25), "Press any key to continue");
  EXPECT_EQ(screen[8].substr(4, 71), std::string(71, '-'));
  EXPECT_EQ(screen[10].substr(4, 71), "* SMITH, JOHN      Phone# (217)555-1234" + std::string(32, ' '));
  EXPECT_EQ(screen[12].substr(4, 20), kTen + "JOHN SMITH");
  EXPECT_EQ(screen[18].substr(4, 27), kTen + "Notes: THIRD NOTE");
  EXPECT_EQ(screen[19].substr(4, 71), std::string(71, ' ')) << "no closing empty line but the line break";
}

TEST_F(ReportsTest, ScreenReportsWithNoCards) {
  // Detailed: nothing at all is shown.
  Pick(1).Key(13).Key('S');
  Run(6);
  // Checked before the compressed run, which does show this text.
  EXPECT_FALSE(Shown("Press any key to continue"));
  // Compressed: the header and the closing line.
  std::vector<std::string> screen;
  Pick(1).Text("t").Key(13).Key('S').Key(' ').Then([&] {
    for (int y = 1; y <= 25; ++y) screen.push_back(term_.Line(y));
  });
  term_.Key(' ');
  Run(7);
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[1].substr(1, 48), std::string(33, ' ') + "Quillonderbrook");
  EXPECT_EQ(screen[2].substr(1, 43), std::string(37, ' ') + "Report");
  // On the screen the title is centred on column 40 in the compressed report too: 39 blanks, then
  // the T, against 67 blanks on the printer.
  EXPECT_EQ(screen[3].substr(1, 41), std::string(39, ' ') + "T ");
  EXPECT_EQ(screen[23].substr(27, 25), "Press any key to continue");
}

TEST_F(ReportsTest, CompressedReportOnTheScreen) {
  AddThree();
  std::vector<std::string> screen;
  Pick(1).Key(13).Key('S').Key(' ').Then([&] {
    for (int y = 1; y <= 25; ++y) screen.push_back(term_.Line(y));
  });
  term_.Key(' ');
  Run(7);
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[5].substr(1, 39), "* GLOBEX       9 ELM  OGDEN, UT  84401 ");
  EXPECT_EQ(screen[6].substr(1, 40), "* JONES,         5 PINE  ,   12345-6789 ");
  // The longest card line here is 78 characters, columns 2 to 79, and still stays on one line.
  EXPECT_EQ(screen[7].substr(1, 78),
            "* SMITH, JOHN     (217)555-1234  1 MAIN ST SUITE 2 SPRINGFIELD, IL  62701-1234");
}

}  // namespace
}  // namespace qb::test
