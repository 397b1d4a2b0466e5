/*
 * Runs the whole application against a scripted in-memory terminal and checks what it draws and
 * what it stores. Each test queues keystrokes first, and nothing is processed until RunApp plays
 * them. Screen tests copy the cells from a callback placed just before the quit key, then assert
 * on that copy. The last test instead reads the stored cards back after the run ends.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app_harness.h"
#include "platform/signals.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

class MainScreen : public testing::Test {
 protected:
  // A signal left pending would carry over into the next test's run.
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
};

TEST_F(MainScreen, LayoutTextsAndColours) {
  HeadlessTerminal term;
  // The fifth field is the hour on a 24-hour clock, so 13, 5, 7 must appear as " 1:05:07 p.m.",
  // padded to keep its width.
  term.SetClock(DateTime{2024, 12, 19, 4, 13, 5, 7});
  term.Key(13);
  test::TypeCard(term, Card{.last = "lee", .first = "jo", .zip = "12345", .phone = "2175551234"});
  term.Key(27).Ext(208);
  CellBuffer s;
  // The callback captures s by reference, so s has to outlive RunApp.
  term.Then([&] { s = term.cells(); }).Key(17);
  EXPECT_EQ(test::RunApp(term), 0);
  // Strings count from 0 but cells from 1: substr(10) starts at column 11, the cell attr(11, 9)
  // reads.
  auto line = [&](int y) { return HeadlessTerminal::LineOf(s, y); };
  auto attr = [&](int x, int y) { return s.at(x, y).attr; };
  EXPECT_EQ(line(1).substr(0, 26), "Thursday December 19, 2024");
  EXPECT_EQ(line(1).substr(67, 13), " 1:05:07 p.m.");
  EXPECT_EQ(attr(1, 1), MakeAttr(14, 1));
  EXPECT_EQ(attr(70, 1), MakeAttr(14, 1));
  std::string bar = "  Utilities     Search       Add          Edit         Delete        Print ";
  EXPECT_EQ(line(3).substr(1, bar.size()), bar);
  EXPECT_EQ(s.at(1, 2).ch, 201);
  EXPECT_EQ(s.at(80, 4).ch, 188);
  EXPECT_EQ(attr(1, 2), MakeAttr(15, 1));
  EXPECT_EQ(s.at(1, 5).ch, 177);
  EXPECT_EQ(attr(1, 5), MakeAttr(1, 1));
  EXPECT_EQ(s.at(9, 7).ch, 201);
  EXPECT_EQ(s.at(71, 21).ch, 188);
  EXPECT_EQ(attr(9, 7), MakeAttr(15, 3));
  // The window spans columns 9 to 71 and rows 7 to 21, so these cells lie just left of it and just
  // below it.
  EXPECT_EQ(attr(8, 8), MakeAttr(8, 0));   // the card window's shadow
  EXPECT_EQ(attr(30, 22), MakeAttr(8, 0));
  EXPECT_EQ(line(9).substr(10, 11), "First Name:");
  EXPECT_EQ(attr(11, 9), MakeAttr(0, 3));
  EXPECT_EQ(line(9).substr(49, 6), "Phone:");
  EXPECT_EQ(line(15).substr(43, 6), "State:");
  EXPECT_EQ(line(15).substr(55, 4), "Zip:");
  EXPECT_EQ(line(17).substr(10, 11), "Notes     :");
  std::string help = "[F1=Help]  [F5=Note Pad]  [Ctrl+Q=Quit]";
  // Centred on column 40: 39 characters give 40 - 19 - 1 = 20, which is column 21.
  EXPECT_EQ(line(23).substr(40 - help.size() / 2 - 1, help.size()), help);
  EXPECT_EQ(attr(40, 23), MakeAttr(15, 1));
  std::string banner = "QUILLONDERBROOK v2.0  by  Mizzet Software";
  EXPECT_EQ(line(25).substr(40 - banner.size() / 2 - 1, banner.size()), banner);
  EXPECT_EQ(attr(40, 25), MakeAttr(14, 1));
  EXPECT_NE(line(6).find("Browse Mode"), std::string::npos);
  // The card's fields: the phone and zip pictures show their literals.
  EXPECT_EQ(line(9).substr(55, 14), "(217) 555-1234");
  EXPECT_EQ(line(15).substr(59, 6), "12345-");
  EXPECT_EQ(line(10).substr(22, 3), "LEE");
}

TEST_F(MainScreen, MonochromeCardWindow) {
  HeadlessTerminal term(false);
  term.Key(27);
  CellBuffer s;
  term.Then([&] { s = term.cells(); }).Key(17);
  EXPECT_EQ(test::RunApp(term), 0);
  // The same two cells as in the colour test, where they are 0 on 3 and 15 on 3.
  EXPECT_EQ(s.at(11, 9).attr, MakeAttr(7, 0));
  EXPECT_EQ(s.at(9, 7).attr, MakeAttr(15, 0));
}

TEST_F(MainScreen, ACardSavedWithF10SurvivesEveryEnding) {
  for (int sig : {0, SIGTERM, SIGHUP, SIGINT}) {
    // A fresh directory for each pass, since exactly one stored card is expected.
    TempDir dir;
    // TearDown runs only after the whole loop, so each pass clears the previous signal itself.
    SetPendingSignal(0);
    HeadlessTerminal term;
    term.Key(13);
    test::TypeCard(term, Card{.last = "KEPT"});
    if (sig != 0) term.Signal(sig);  // else the script just ends: the terminal went away
    EXPECT_EQ(test::RunApp(term), 0);
    auto cards = test::StoredCards();
    // ASSERT stops the test here, before cards[0] could index an empty list.
    ASSERT_EQ(cards.size(), 1u) << sig;
    EXPECT_EQ(cards[0].second.LastName.str(), "KEPT");
    EXPECT_EQ(test::CheckIndexes(), "") << sig;
  }
}

}  // namespace
}  // namespace qb
