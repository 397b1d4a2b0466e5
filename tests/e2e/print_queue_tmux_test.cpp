// The full-screen program on a real terminal printing to a print queue, directly (cups:QUEUE)
// and through "|lp": the job arrives, and the screen afterwards is the program's own, with
// nothing the print system said written over it. Needs the test queue (QB_CUPS_QUEUE, see
// scripts/cups-test-queue.sh): skipped without it, failed under CI=true.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/tmux_session.h"
#include "support/card_folder.h"
#include "support/file_bytes.h"
#include "support/print_queue_lock.h"

namespace qb {
namespace {

std::string QueueOutput() {
  const char* o = std::getenv("QB_CUPS_OUTPUT");
  return o != nullptr && *o != '\0' ? o : "/tmp/qb-cups/qbtest.out";
}

bool Arrived(const std::string& bytes) {
  return TmuxSession::WaitFor([&] { return test::FileBytes(QueueOutput()).find(bytes) != std::string::npos; }, 20000);
}

// The screen without its first line, where the clock runs.
std::string BelowTheClock(const std::string& screen) { return screen.substr(screen.find('\n') + 1); }

TEST(PrintQueueInTmux, ReportsAndLabelsArriveAndTheScreenStaysTheProgramsOwn) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const char* q = std::getenv("QB_CUPS_QUEUE");
  if (q == nullptr || *q == '\0') {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "QB_CUPS_QUEUE is not set";
    GTEST_SKIP() << "no print queue: set QB_CUPS_QUEUE (scripts/cups-test-queue.sh)";
  }
  const std::string queue = q;
  test::PrintQueueLock lock;
  // The program waits for its card file, made here once the folder exists.
  TmuxSession s("while [ ! -f go ]; do sleep 0.05; done; export QB_LPT1=" + ShellQuote("cups:" + queue) +
                " QB_LPT2=" + ShellQuote("|lp -d " + queue + " -o raw") + "; exec " + ShellQuote(QB_BINARY));
  const std::string name = "TMUXRUN" + std::to_string(::getpid());
  test::WriteCardFile(s.dir(), {test::Card{.last = name, .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY",
                                           .zip = "12180", .tagged = true}});
  std::ofstream(s.dir() / "go") << "";
  ASSERT_TRUE(s.WaitForScreen(name)) << s.Screen();
  const std::string before = BelowTheClock(s.Screen());

  // A compressed report on LPT1, the queue itself.
  s.Keys({"M-p", "G", "Enter", "Enter", "P", "1", "Space"});
  ASSERT_TRUE(s.WaitUntilGone("Align paper")) << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return BelowTheClock(s.Screen()) == before; })) << s.Screen();
  EXPECT_TRUE(Arrived("* " + name + ", ANN   ")) << test::FileBytes(QueueOutput());

  // Size A labels on LPT2, through lp: what lp says goes to the log, not onto the screen.
  s.Keys({"M-p", "A", "Enter", "N", "Enter", "P", "2", "Space"});
  ASSERT_TRUE(s.WaitUntilGone("Align Labels")) << s.Screen();
  EXPECT_TRUE(Arrived("ANN " + name + "\r\n1 OAK\r\nTROY NY  12180\r\n")) << test::FileBytes(QueueOutput());
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("printer.log").value_or("").find("request id is") != std::string::npos; }))
      << s.File("printer.log").value_or("(no log)");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(BelowTheClock(s.Screen()), before) << s.Screen();
  EXPECT_EQ(s.Screen().find("request id"), std::string::npos) << s.Screen();
  s.Keys({"C-q"});
}

}  // namespace
}  // namespace qb
