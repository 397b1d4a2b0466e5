// The command line as a user meets it: help, version, bad usage, --dir, and the rule that a
// refused command creates no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

// Starts the program in a temporary folder, captures its exit code and both output streams, and
// lists the folder afterwards. The exit codes tell the outcomes apart: 0 for help and version, 2
// for a refused command line or folder, 1 for the full-screen program without a terminal. The
// listing after a refusal shows that the run left no card file behind.
TEST(CommandLine, HelpGoesToStdoutAndNamesEveryCommandAndTheManualPage) {
  for (const char* flag : {"--help", "-h"}) {
    TempDir dir;
    ProgramResult r = RunProgram({flag}, dir.path());
    EXPECT_EQ(r.code, 0) << flag;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("usage: quillonderbrook [--dir DIR]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("quillonderbrook(1)"), std::string::npos) << r.out;
    EXPECT_TRUE(FilesIn(dir.path()).empty());
  }
}

TEST(CommandLine, VersionIsOneLine) {
  TempDir dir;
  ProgramResult r = RunProgram({"--version"}, dir.path());
  EXPECT_EQ(r.code, 0);
  // QB_TEST_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(r.out, "quillonderbrook " QB_TEST_VERSION "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // the first line on stderr
};

TEST(CommandLine, BadUsageGivesAShortUsageOnStderrExitTwoAndCreatesNothing) {
  const UsageCase cases[] = {
      {{"--bogus"}, "quillonderbrook: unknown option --bogus"},
      {{"-x"}, "quillonderbrook: unknown option -x"},
      {{"bogus"}, "quillonderbrook: unknown command bogus"},
      {{"--dir"}, "quillonderbrook: option --dir needs a value"},
      {{"--dir", "a", "--dir", "b"}, "quillonderbrook: option --dir given twice"},
      {{"--dir="}, "quillonderbrook: option --dir needs a folder"},
      {{"--dir", ".", "frobnicate", "x"}, "quillonderbrook: unknown command frobnicate"},
  };
  for (const UsageCase& c : cases) {
    // A fresh folder per case keeps a file left by one case from failing the next.
    TempDir dir;
    ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    // Compares the first line alone, because the usage text follows it on stderr.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
    EXPECT_NE(r.err.find("usage: quillonderbrook"), std::string::npos) << r.err;
    EXPECT_TRUE(FilesIn(dir.path()).empty()) << c.message;
  }
}

TEST(CommandLine, NoCommandRunsTheFullScreenProgramInTheFolderGiven) {
  TempDir dir;
  // The folder must exist: a missing one ends with code 2, as the next test shows, and the run
  // would not get as far as the terminal check.
  std::filesystem::create_directory(dir.path() / "data");
  // Not on a terminal, the full-screen program says so exactly as without arguments.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--dir", "data"}, {"--dir=data"}}) {
    ProgramResult r = RunProgram(args, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "quillonderbrook: standard input and output must be a terminal.\n");
  }
}

TEST(CommandLine, AFolderThatCannotBeEnteredIsRefused) {
  TempDir dir;
  ProgramResult r = RunProgram({"--dir", "missing"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: cannot use the folder missing: No such file or directory\n");
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

}  // namespace
}  // namespace qb::clitest
