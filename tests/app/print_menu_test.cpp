/*
 * Runs the application on a scripted terminal and compares what reaches a printer with exact
 * bytes. Key, Ext and Text put input in a queue that RunApp plays, so the expectations come after
 * it. The fixture points QB_LPT1 at a file in its own directory before a test starts, and both
 * tests begin from the same three typed cards, two of them tagged.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_harness.h"
#include "support/temp_dir.h"

namespace qb {
namespace {


constexpr std::uint8_t kEsc = 27, kUp = 200, kDown = 208, kAltP = 153, kCtrlQ = 17, kCtrlT = 20;

std::string Contents(const std::filesystem::path& path) {
  // Binary mode keeps carriage returns, form feeds and control bytes as written. A file that can't
  // be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t ListFilesLeft() {
  std::size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) n += e.path().extension() == ".LRF";
  return n;
}

class PrintMenuTest : public testing::Test {
 protected:
  PrintMenuTest() { ::setenv("QB_LPT1", (dir_.path() / "printer.out").c_str(), 1); }
  ~PrintMenuTest() override { ::unsetenv("QB_LPT1"); }

  // Three cards typed in; in last-name order ADAMS, BAKER, YOUNG. After the adds the list stands
  // on its last entry: BAKER and ADAMS get tagged on the way and YOUNG is left on display.
  void StartWithTaggedCards() {
    term_.Key(13);
    test::TypeCard(term_, {.last = "YOUNG", .first = "EVE", .addr1 = "3 ASH", .city = "SALEM", .state = "OR",
                           .zip = "97301"});
    test::TypeCard(term_, {.last = "ADAMS", .first = "ZOE", .company = "ACME", .addr1 = "12 OAK ST",
                           .city = "SPRINGFIELD", .state = "IL", .zip = "627011234", .phone = "2175551234",
                           .code = "A"});
    test::TypeCard(term_, {.last = "BAKER", .first = "CY", .addr1 = "1 MAIN ST", .city = "TROY", .state = "NY",
                           .zip = "12180"});
    term_.Key(kEsc);
    // Up from YOUNG shows BAKER, which is tagged; Down returns to YOUNG, the next Down wraps to
    // ADAMS, which is tagged, and Up wraps back.
    term_.Ext(kUp).Key(kCtrlT).Ext(kDown).Ext(kDown).Key(kCtrlT).Ext(kUp);
  }
  std::string Printed() { return Contents(dir_.path() / "printer.out"); }

  TempDir dir_;
  HeadlessTerminal term_;
};

// Print menu line G: the tagged cards only, in the chosen order, on printer port 1.
TEST_F(PrintMenuTest, CompressedReportOfTheTaggedCardsFromTheMenu) {
  StartWithTaggedCards();
  term_.Ext(kAltP).Key('G');
  term_.Key(13).Text("tagged").Key(13).Key('P').Key('1').Key(' ');
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  const std::string head = "\x0F\r\n" + std::string(59, ' ') + "Quillonderbrook\r\n" + std::string(64, ' ') +
                           "Report\r\n" + std::string(65, ' ') + "TAGGED\r\n\r\n";
  // Comparing the whole output also proves that YOUNG isn't printed. An empty phone takes no room,
  // and the dash appears just in the nine-digit zip.
  EXPECT_EQ(Printed(), head +
                           "* ADAMS, ZOE   (217)555-1234 12 OAK ST  SPRINGFIELD, IL  62701-1234\r\n"
                           "* BAKER, CY    1 MAIN ST  TROY, NY  12180\r\n"
                           "\f\x12");
  EXPECT_EQ(ListFilesLeft(), 0u);
}

// Envelope of the card on display, then a shipping label that offers the same return address.
TEST_F(PrintMenuTest, TheReturnAddressStaysForTheNextRun) {
  StartWithTaggedCards();
  term_.Ext(kAltP).Key('D');
  term_.Key(13).Key(13).Key(13).Text("me").Key(13).Key(13).Key(13).Key(13).Key('Y');
  term_.Key('P').Key('1').Key(' ');
  term_.Ext(kAltP).Key('C');
  // No address is typed here, so the ME on the label has to come from the envelope run.
  term_.Key(13).Key(13).Key(13).Key('P').Key('1').Key('N').Key(' ');
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  std::string blank_lines;
  for (int i = 0; i < 8; ++i) blank_lines += "\r\n";
  const std::string envelope = "ME\r\n\r\n\r\n\r\n" + blank_lines +
                               std::string(39, ' ') + "EVE YOUNG\r\n" + std::string(39, ' ') + "3 ASH\r\n" +
                               std::string(39, ' ') + "SALEM OR  97301\r\n";
  const std::string text = Printed();
  // With a shorter output the substr below, which starts at the envelope's length, would throw
  // instead of failing plainly.
  ASSERT_GE(text.size(), envelope.size());
  EXPECT_EQ(text.substr(0, envelope.size()), envelope);
  const std::string label = text.substr(envelope.size());
  // 10 is the FROM line with its line end, 23 the 19 blanks, ME and the line end.
  EXPECT_EQ(label.substr(0, 10 + 23), "  FROM: \r\n" + std::string(19, ' ') + "ME\r\n");
  EXPECT_NE(label.find("   ZOE ADAMS\r\n"), std::string::npos);
  EXPECT_NE(label.find("   CY BAKER\r\n"), std::string::npos);
  EXPECT_EQ(label.find("YOUNG"), std::string::npos) << "not tagged";
}

}  // namespace
}  // namespace qb
