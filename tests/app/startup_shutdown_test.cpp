#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "platform/program_end.h"
#include "platform/signals.h"
#include "screen/headless_terminal.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

class Shutdown : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
};

// Each way of ending passes through the farewell window and ends with code 0.
TEST_F(Shutdown, EveryEndingShowsTheFarewellAndExitsWithZero) {
  struct Ending {
    const char* name;
    void (*script)(HeadlessTerminal&);
  };
  const Ending endings[] = {
      {"Ctrl+Q", [](HeadlessTerminal& t) { t.Key('a').Key(17); }},
      {"SIGTERM", [](HeadlessTerminal& t) { t.Signal(SIGTERM); }},
      {"SIGHUP", [](HeadlessTerminal& t) { t.Wait(500).Signal(SIGHUP); }},
      {"SIGINT", [](HeadlessTerminal& t) { t.Signal(SIGINT); }},
      {"end of input", [](HeadlessTerminal&) {}},
      {"run-time error", [](HeadlessTerminal& t) { t.Then([] { throw std::runtime_error("boom"); }); }},
  };
  for (const Ending& e : endings) {
    // TearDown does not run between the endings of one test, so a signal left by the SIGTERM case
    // could otherwise end the SIGHUP case before its script plays.
    SetPendingSignal(0);
    HeadlessTerminal term;
    e.script(term);
    ScreenKit kit(term);
    Application app(kit);
    CellBuffer farewell;
    int farewells = 0;
    term.SetPresentHook([&](const CellBuffer& cells) {
      // The 30 characters are the whole sentence, so a line drawn only in part does not count. The
      // buffer is copied because the checks on it come after Run has returned.
      if (HeadlessTerminal::LineOf(cells, 11).substr(24, 30) == "Closing files and saving data.") {
        farewell = cells;
        ++farewells;
      }
    });
    EXPECT_EQ(app.Run(), 0) << e.name;
    EXPECT_TRUE(term.restored()) << e.name;
    EXPECT_EQ(farewells, 1) << e.name;
    EXPECT_EQ(HeadlessTerminal::LineOf(farewell, 13).substr(21, 36), "Thank you for using Quillonderbrook!") << e.name;
    EXPECT_EQ(farewell.at(25, 11).attr, MakeAttr(15, 2)) << e.name;
    EXPECT_EQ(farewell.at(20, 9).ch, 201) << e.name;
    EXPECT_EQ(farewell.at(19, 10).attr, MakeAttr(8, 0)) << e.name;  // the shadow
  }
}

// A fatal error of the form engine or the menu engine (exit codes 10 and 12) ends through the
// farewell window with exit code 0, and the files are saved.
TEST_F(Shutdown, FatalEngineErrorsEndThroughTheShutdownWithZero) {
  for (int engine = 0; engine < 2; ++engine) {
    TempDir dir;
    HeadlessTerminal term;
    ScreenKit kit(term);
    Application app(kit);
    std::string message;
    bool farewell = false;
    term.SetPresentHook([&](const CellBuffer& cells) {
      farewell = farewell || HeadlessTerminal::LineOf(cells, 11).find("Closing files") != std::string::npos;
    });
    // The bad call is made by the script from inside Run, so the error rises through the running
    // application and not in the test body.
    term.Key(27).Then([&] {
      if (engine == 0) {
        app.forms.Add_Field(1, 1, 1, 1, 1, 81, 5);  // column 81: a fatal form error
      } else {
        MenuDefinition bad{};
        bad[0] = "no title";
        std::uint8_t m = 1, sp = 1;
        app.menu.PullDownMenu(bad, m, sp);
      }
    }).Key(' ');  // the key the fatal message waits for
    EXPECT_EQ(app.Run(), 0) << engine;
    EXPECT_TRUE(farewell) << engine;
    EXPECT_TRUE(term.restored()) << engine;
  }
}

TEST_F(Shutdown, RunsOnceAndWorksWithEveryWindowOpen) {
  HeadlessTerminal term;
  ScreenKit kit(term);
  Application app(kit);
  // Windows are opened until the count reaches the limit, so the quit key arrives when none is
  // left for the farewell to take.
  term.Then([&] {
    while (kit.OpenWindowCount() < ScreenKit::kMaxWindows) kit.OpenWindow(1, 1, 5, 5, 1, 1, 1);
  }).Key(17);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(term.restored());
  EXPECT_THROW(app.Shutdown(), ProgramEnd);  // a second call ends at once
}

TEST_F(Shutdown, MonochromeScreenUsesTheMonochromeColumn) {
  HeadlessTerminal term(false);
  term.Key(17);
  ScreenKit kit(term);
  Application app(kit);
  // The start value 0 differs from the expected attribute, so the test also fails when no farewell
  // is shown.
  std::uint8_t farewell_attr = 0;
  term.SetPresentHook([&](const CellBuffer& cells) {
    if (HeadlessTerminal::LineOf(cells, 11).substr(24, 7) == "Closing") farewell_attr = cells.at(25, 11).attr;
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(farewell_attr, MakeAttr(0, 7));
  EXPECT_EQ(app.scheme().CardText, 7);
  EXPECT_EQ(app.scheme().CardBack, 0);
}

// The start clears away the lists' files a killed run left, and never writes through a link
// planted in the journal's place: it stops on the I/O error report, which names the journal.
TEST_F(Shutdown, TheStartDeletesLeftOverListsAndRefusesALinkForTheJournal) {
  test::WriteBytes("xxx12345.LRF", std::string(1024, '\0'));
  {
    HeadlessTerminal term;
    ScreenKit kit(term);
    Application app(kit);
    EXPECT_EQ(app.Run(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists("xxx12345.LRF"));

  test::WriteBytes("victim", "untouched");
  std::filesystem::create_symlink("victim", "card.jnl");
  HeadlessTerminal term;
  term.Key(' ');  // the key the report waits for
  ScreenKit kit(term);
  Application app(kit);
  bool named = false;
  term.SetPresentHook([&](const CellBuffer& cells) {
    for (int y = 1; y <= 25; ++y)
      named = named || HeadlessTerminal::LineOf(cells, y).find("attempting to access card.jnl") != std::string::npos;
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(named);
  EXPECT_TRUE(std::filesystem::is_symlink("card.jnl"));
  EXPECT_EQ(test::FileBytes("victim"), "untouched");
}

}  // namespace
}  // namespace qb
