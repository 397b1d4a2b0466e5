// Printer ports set to a print queue ("cups:QUEUE") and to a command ("|command"): the job
// arrives, a queue or command that fails shows the printer error, and nothing but the program's
// windows reaches the screen. The queue tests need a real queue (scripts/cups-test-queue.sh):
// they skip when QB_CUPS_QUEUE is unset, and fail then under CI=true.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/program_end.h"
#include "print_fixture.h"
#include "support/print_queue_lock.h"

namespace qb::test {
namespace {

// What the process writes on its standard output and error while it lives.
class StdStreamsCapture {
 public:
  StdStreamsCapture() {
    std::fflush(nullptr);
    path_ = "streams.txt";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StdStreamsCapture() { Stop(); }
  std::string Stop() {
    if (saved_out_ >= 0) {
      std::fflush(nullptr);
      ::dup2(saved_out_, 1);
      ::dup2(saved_err_, 2);
      ::close(saved_out_);
      ::close(saved_err_);
      saved_out_ = saved_err_ = -1;
    }
    return FileBytes(path_);
  }

 private:
  std::string path_;
  int saved_out_ = -1, saved_err_ = -1;
};

class PrinterQueueTest : public PrintFixture {
 protected:
  void AddTwo() {
    Add({.last = "QUEUEBELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "12180",
         .tagged = true});
    Add({.last = "QUEUEDOE", .first = "CY", .addr1 = "2 ELM", .city = "RYE", .state = "NH", .zip = "03870",
         .tagged = true});
  }
  // Size A labels of the tagged cards in last-name order, no company, one copy, port 1.
  void Labels() { Pick(1).Key('N').Key(13).Key('P').Key('1').Key(' '); }
  // A detailed report with a title, port 1.
  void Report(const std::string& title) { Pick(1).Text(title).Key(13).Key('P').Key('1').Key(' '); }

  // The queue to test on, or empty (the test then skips, or fails under CI).
  static std::string Queue() {
    const char* q = std::getenv("QB_CUPS_QUEUE");
    return q != nullptr ? q : "";
  }
  static std::string QueueOutput() {
    const char* o = std::getenv("QB_CUPS_OUTPUT");
    return o != nullptr && *o != '\0' ? o : "/tmp/qb-cups/qbtest.out";
  }
  // Waits (up to 20 s) until the queue's output file holds `bytes`.
  static bool Arrived(const std::string& bytes) {
    for (int i = 0; i < 200; ++i) {
      if (FileBytes(QueueOutput()).find(bytes) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

#define QB_NEED_QUEUE(queue)                                                       \
  const std::string queue = Queue();                                               \
  if (queue.empty()) {                                                             \
    const char* ci = std::getenv("CI");                                            \
    if (ci != nullptr && std::string(ci) == "true")                                \
      FAIL() << "QB_CUPS_QUEUE is not set: start scripts/cups-test-queue.sh";      \
    GTEST_SKIP() << "no print queue: set QB_CUPS_QUEUE (scripts/cups-test-queue.sh)"; \
  }

// One test, so that taking the queue off line cannot meet another test's job.
TEST_F(PrinterQueueTest, LabelsAndAReportArriveThenAStoppedQueueIsAPrinterError) {
  QB_NEED_QUEUE(queue);
  PrintQueueLock lock;
  AddTwo();
  ::setenv("QB_LPT1", ("cups:" + queue).c_str(), 1);
  StdStreamsCapture streams;
  Labels();
  Run(1);
  Report("queue run " + std::to_string(::getpid()));
  Run(6);
  EXPECT_FALSE(Shown("**** Printer ERROR ****"));
  const std::string labels = CrLf({"ANN QUEUEBELL", "1 OAK", "TROY NY  12180", "", "", "",
                                   "CY QUEUEDOE", "2 ELM", "RYE NH  03870", "", "", ""});
  EXPECT_TRUE(Arrived(labels)) << "the labels reach the queue byte for byte";
  EXPECT_TRUE(Arrived("QUEUE RUN " + std::to_string(::getpid()) + "\r\n")) << "the report too";
  EXPECT_TRUE(Arrived("* QUEUEDOE, CY      Phone# \r\n"));

  ASSERT_EQ(std::system(("cupsdisable " + queue).c_str()), 0);
  struct Enable {
    std::string q;
    ~Enable() { (void)std::system(("cupsenable " + q).c_str()); }
  } enable{queue};
  shown_.clear();
  Labels();
  term_.Key(' ');  // the error window
  Run(1);
  EXPECT_TRUE(Shown("**** Printer ERROR ****"));
  EXPECT_EQ(streams.Stop(), "") << "nothing but the program's windows on the screen";
}

TEST_F(PrinterQueueTest, AQueueThatDoesNotExistIsOffLine) {
  AddTwo();
  for (const char* setting : {"cups:qb-no-such-queue-here", "cups:", "cups:../x"}) {
    shown_.clear();
    ::setenv("QB_LPT1", setting, 1);
    StdStreamsCapture streams;
    Labels();
    term_.Key(' ');
    Run(1);
    EXPECT_TRUE(Shown("**** Printer ERROR ****")) << setting;
    EXPECT_EQ(streams.Stop(), "") << setting;
  }
  EXPECT_FALSE(std::filesystem::exists("cups:")) << "the setting is not a file name";
}

TEST_F(PrinterQueueTest, ACommandsOwnOutputGoesToTheLogAndItsBytesToItsInput) {
  AddTwo();
  ::setenv("QB_LPT1", "|cat > piped.out; echo request id is office-7; echo note >&2", 1);
  StdStreamsCapture streams;
  Labels();
  Run(1);
  EXPECT_EQ(streams.Stop(), "");
  EXPECT_FALSE(Shown("**** Printer ERROR ****"));
  EXPECT_EQ(FileBytes("piped.out"), CrLf({"ANN QUEUEBELL", "1 OAK", "TROY NY  12180", "", "", "",
                                         "CY QUEUEDOE", "2 ELM", "RYE NH  03870", "", "", ""}));
  EXPECT_EQ(FileBytes("printer.log"), "request id is office-7\nnote\n");
}

// A link where the command's log should be: nothing is run or written through the link, and
// the I/O error report names the log.
TEST_F(PrinterQueueTest, ALinkInPlaceOfTheLogIsAnErrorNamingIt) {
  AddTwo();
  test::WriteBytes("victim", "untouched");
  std::filesystem::create_symlink("victim", "printer.log");
  ::setenv("QB_LPT1", "|cat > piped.out", 1);
  Labels();
  std::string reason;
  try {
    app_.printing.Labels(LabelSize::kA);
  } catch (const ProgramAbort& abort) {
    reason = abort.reason;
  }
  EXPECT_NE(reason.find("Catestrophic I/O error --->> 40\n"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Error Occurred when attempting to access printer.log\n"), std::string::npos) << reason;
  EXPECT_EQ(test::FileBytes("victim"), "untouched");
  EXPECT_FALSE(std::filesystem::exists("piped.out"));
}

TEST_F(PrinterQueueTest, ACommandThatFailsOrEndsEarlyIsAPrinterErrorNotTheEnd) {
  for (int i = 0; i < 600; ++i)
    Add({.last = "NUMBER" + std::to_string(i), .first = "CARD", .addr1 = "1 LONG ROAD", .city = "TOWN", .state = "ST",
         .zip = "12345", .tagged = true});
  struct Case {
    const char* label;
    const char* command;
    int pick;
  };
  for (const Case& c : {Case{"a wrong queue name", "|lp -d qb-no-such-queue -o raw", 1},
                        Case{"exits non-zero after reading", "|cat >/dev/null; exit 2", 6},
                        Case{"ends before the job is in", "|head -c 10 >/dev/null", 6}}) {
    shown_.clear();
    ::setenv("QB_LPT1", c.command, 1);
    StdStreamsCapture streams;
    if (c.pick == 1) {
      Labels();
    } else {
      Report("");
    }
    term_.Key(' ');  // the error window
    Run(c.pick);
    EXPECT_TRUE(Shown("**** Printer ERROR ****")) << c.label;
    EXPECT_EQ(streams.Stop(), "") << c.label;
  }
}

}  // namespace
}  // namespace qb::test
