/*
 * Drives whole envelope runs from a scripted keyboard and checks the bytes that reached a printer
 * file or the rows left on the screen. A test queues its keys before it calls Run, which fails on
 * leftover keys, so a script has to follow the order of the questions: current card or not, sort
 * order if not, company line, return address, destination, port, and an alignment notice for each
 * envelope. The card on display lives only in the shared state, set by the constructor; tests of
 * tagged cards put theirs in the card file with AddCards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print_fixture.h"

namespace qb::test {
namespace {

class EnvelopesTest : public PrintFixture {
 protected:
  EnvelopesTest() {
    app_.state.CurrentCard = Card{.last = "BELL", .first = "ANN", .company = "BELL CO", .addr1 = "1 OAK",
                                  .city = "TROY", .state = "NY", .zip = "121801234", .tagged = true};
  }
  std::string Printed() { return FileBytes((dir_.path() / "lpt1.out").string()); }
  void AddCards(int n) {
    // Up to nine cards come out in the order they were added; as text, L10 would sort before L2.
    for (int i = 1; i <= n; ++i) Add({.last = "L" + std::to_string(i), .first = "P" + std::to_string(i), .addr1 = "A",
                                      .city = "C", .state = "ST", .zip = "1", .tagged = true});
  }
  // Enters the return address lines, sees the preview and confirms.
  void ReturnAddressKeys(const std::vector<std::string>& lines) {
    // The address has four lines, so callers pass four entries, "" for a blank one. With fewer,
    // the Y would be typed into a line instead of answering the check.
    for (const std::string& l : lines) term_.Text(l).Key(13);
    term_.Key('Y');
  }
};

TEST_F(EnvelopesTest, BusinessEnvelopeWithoutReturnAddress) {
  SetPort(1, "lpt1.out");
  // Current card, company No (start), return address No, printer, LPT1, alignment.
  term_.Key(13).Key(13).Key('n').Key('P').Key('1').Key(' ');
  Run(4);
  const std::string in(39, ' ');
  std::vector<std::string> lines(12, "");
  for (const char* l : {"ANN BELL", "1 OAK", "TROY NY  12180-1234"}) lines.push_back(in + l);
  EXPECT_EQ(Printed(), CrLf(lines));
  EXPECT_TRUE(Shown("1 Envelope(s) prepared."));
  EXPECT_TRUE(Shown("Align Envelope so top of envelope is at printer head"));
  EXPECT_TRUE(Shown("Press \"Esc\" to quit, or Turn printer on and press any other key to continue"));
  // The printed form is 12180-1234, so a dash put into the card itself would show up here.
  EXPECT_EQ(app_.state.CurrentCard.ZipCode.str(), "121801234") << "the card on display is not changed";
  EXPECT_EQ(kit_.DefaultForeground(), app_.scheme().ListingText);
}

TEST_F(EnvelopesTest, SmallEnvelopeWithReturnAddressAndCompany) {
  SetPort(1, "lpt1.out");
  term_.Key(13).Key('Y').Key(13);
  ReturnAddressKeys({"me", "1 my road", "my town", "zz 99999"});
  term_.Key('p').Key('1').Key(' ');
  Run(5);
  const std::string in(24, ' ');
  // Four address lines and six empty ones make ten, the same ten lines that stand empty above a
  // small envelope's address when no return address is given.
  std::vector<std::string> lines{"ME", "1 MY ROAD", "MY TOWN", "ZZ 99999", "", "", "", "", "", ""};
  for (const char* l : {"ANN BELL", "BELL CO", "1 OAK", "TROY NY  12180-1234"}) lines.push_back(in + l);
  EXPECT_EQ(Printed(), CrLf(lines));
}

TEST_F(EnvelopesTest, TheReturnAddressCheckRepeatsOnNo) {
  SetPort(1, "lpt1.out");
  term_.Key(13).Key(13).Key(13);
  term_.Text("first").Key(13).Key(13).Key(13).Key(13).Key('N');  // not right: edit again
  // The second edit starts from FIRST, so five backspaces remove its five letters; the other three
  // Enters keep their lines empty.
  term_.Key(8).Key(8).Key(8).Key(8).Key(8).Text("second").Key(13).Key(13).Key(13).Key(13).Key('Y');
  term_.Key('P').Key('1').Key(' ');
  Run(4);
  EXPECT_EQ(Printed().substr(0, 8), "SECOND\r\n");
  EXPECT_TRUE(Shown("Is this correct?"));
  EXPECT_TRUE(Shown("~~~~~"));
}

TEST_F(EnvelopesTest, NoTaggedCardsCountAsOneAndNothingIsPrinted) {
  SetPort(1, "lpt1.out");
  AddCards(2);
  app_.UntagAll();
  term_.Key('N');
  // The script ends at the port: with no card selected no alignment notice appears, and a key
  // queued for one would be left over and fail Run.
  Pick(1).Key(13).Key('N').Key('P').Key('1');
  Run(4);
  EXPECT_TRUE(Shown("1 Envelope(s) prepared."));
  EXPECT_FALSE(std::filesystem::exists("lpt1.out"));
  EXPECT_FALSE(Shown("Align Envelope"));
}

// Refusing the alignment of the third of five envelopes ends the run after two.
TEST_F(EnvelopesTest, EscAtTheThirdAlignmentEndsTheRun) {
  SetPort(1, "lpt1.out");
  AddCards(5);
  term_.Key('N');
  // The two Spaces accept the first two alignments and Esc refuses the third. Each printed
  // envelope is 10 empty lines plus 3 of text, so 26 lines are expected.
  Pick(1).Key(13).Key('N').Key('P').Key('1').Key(' ').Key(' ').Key(27);
  Run(5);
  const std::string in(24, ' ');
  std::vector<std::string> lines;
  for (int i = 1; i <= 2; ++i) {
    lines.insert(lines.end(), 10, "");
    lines.push_back(in + "P" + std::to_string(i) + " L" + std::to_string(i));
    lines.push_back(in + "A");
    lines.push_back(in + "C ST  1");
  }
  EXPECT_EQ(Printed(), CrLf(lines));
  EXPECT_TRUE(Shown("5 Envelope(s) prepared."));
  EXPECT_TRUE(Shown("Envelope 3 of 5"));
  EXPECT_FALSE(Shown("Envelope 4 of 5"));
}

// The printer is checked before every envelope; an error costs only that envelope.
TEST_F(EnvelopesTest, APrinterErrorSkipsOnlyThatEnvelope) {
  AddCards(2);
  term_.Key('N');
  Pick(1).Key(13).Key('N').Key('P').Key('2');
  term_.Key(' ').Key(' ');  // first: alignment, error
  // The port gets its file only after the first error has been dismissed, so the second envelope's
  // own check finds it.
  term_.Then([&] { SetPort(2, "lpt2.out"); });
  term_.Key(' ');  // second: alignment
  Run(4);
  EXPECT_TRUE(Shown("**** Printer ERROR ****"));
  // Twelve empty lines of two bytes (CR LF) put the name line at byte 24; it is 39 blanks and the
  // 5 characters of "P2 L2".
  EXPECT_EQ(FileBytes((dir_.path() / "lpt2.out").string()).substr(12 * 2, 39 + 5), std::string(39, ' ') + "P2 L2");
}

TEST_F(EnvelopesTest, CurrentCardPreviewOnTheScreen) {
  std::vector<std::string> screen;
  term_.Key(13).Key('Y').Key('N').Key('S').Then([&] {
    // Terminal rows count from 1 and the vector from 0, so screen[8] is row 9.
    for (int y = 1; y <= 25; ++y) screen.push_back(term_.Line(y));
  });
  term_.Key(' ');
  Run(4);
  ASSERT_EQ(screen.size(), 25u);
  EXPECT_EQ(screen[8].substr(63, 5), "~~~~~");
  EXPECT_EQ(screen[9].substr(63, 5), "~~~~~");
  EXPECT_EQ(screen[13].substr(27, 8), "ANN BELL");
  EXPECT_EQ(screen[14].substr(27, 7), "BELL CO");
  EXPECT_EQ(screen[16].substr(27, 19), "TROY NY  12180-1234");
  EXPECT_EQ(screen[8].substr(12, 20), std::string(20, ' ')) << "no return address";
  EXPECT_EQ(screen[3].substr(27, 25), "Press any key to continue");
}

TEST_F(EnvelopesTest, TaggedCardsPreviewedOneAfterTheOther) {
  AddCards(3);
  std::vector<std::string> second;
  term_.Key('N');
  Pick(1).Key(13).Key(13);
  ReturnAddressKeys({"from", "", "", ""});
  term_.Key('S').Key(' ').Then([&] {
    for (int y = 1; y <= 25; ++y) second.push_back(term_.Line(y));
  });
  term_.Key(27);
  Run(4);
  ASSERT_EQ(second.size(), 25u);
  EXPECT_NE(second[2].find("Envelope 2"), std::string::npos);
  EXPECT_NE(second[3].find("of 3"), std::string::npos);
  EXPECT_EQ(second[7].substr(12, 4), "FROM");
  EXPECT_EQ(second[13].substr(27, 6), "P2 L2 ");
  EXPECT_FALSE(Shown("Envelope 3"));
}

TEST_F(EnvelopesTest, EveryQuestionCancels) {
  SetPort(1, "lpt1.out");
  AddCards(1);
  struct Case {
    const char* label;
    std::function<void()> keys;
  };
  // The keys are kept as functions so that each script is queued just before its own run. LPT1 is
  // set, so a missing file means the run was cancelled, not that the printer was off line.
  const std::vector<Case> cases{
      {"current card", [&] { term_.Key(27); }},
      {"sort", [&] { term_.Key('N').Key(27); }},
      {"company", [&] { term_.Key(13).Ext(132); }},
      {"return address", [&] { term_.Key(13).Key(13).Key(27); }},
      {"fourth line", [&] { term_.Key(13).Key(13).Key(13).Key(13).Key(13).Key(13).Key(27); }},
      {"check", [&] { term_.Key(13).Key(13).Key(13).Key(13).Key(13).Key(13).Key(13).Key(27); }},
      {"destination", [&] { term_.Key(13).Key(13).Key('N').Key(27); }},
      {"port", [&] { term_.Key(13).Key(13).Key('N').Key('P').Key(27); }},
      {"alignment", [&] { term_.Key(13).Key(13).Key('N').Key('P').Key('1').Key(27); }},
  };
  for (const Case& c : cases) {
    c.keys();
    Run(4);
    EXPECT_FALSE(std::filesystem::exists("lpt1.out")) << c.label;
  }
}

}  // namespace
}  // namespace qb::test
