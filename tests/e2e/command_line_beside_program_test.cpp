// The command line beside the real full-screen program in the same folder: a command that
// reads works while it runs, one that changes files is refused and changes nothing, and once
// the program has ended the change goes through.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "e2e/tmux_session.h"

namespace qb {
namespace {

TEST(CommandLineBesideTheProgram, ReadsWhileItRunsChangesOnlyAfter) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s("export TERM=tmux-256color\n" + ShellQuote(QB_BINARY) + "\necho $? > rc\n");
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  const std::string dir = s.dir().string();
  s.Keys({"Enter"});  // the menu that the empty card file opened: Add
  ASSERT_TRUE(s.WaitForScreen("Add Mode")) << s.Screen();
  s.Keys({"-l", "john"});
  s.Keys({"Enter"});
  s.Keys({"-l", "smith"});
  s.Keys({"F10"});
  ASSERT_TRUE(s.WaitUntilGone("SMITH")) << s.Screen();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  s.Keys({"C-s"});  // what the program has written is what the commands read
  ASSERT_TRUE(TmuxSession::WaitFor(
      [&] { return s.File("output.log").value_or("").find("Copying data from memory to disk") != std::string::npos; },
      5000));
  ASSERT_TRUE(s.WaitUntilGone("Copying data from memory to disk")) << s.Screen();
  int status = -1;
  std::string out = RunCommand({QB_BINARY, "--dir", dir, "export", "--format", "dos"}, &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "\"SMITH\",\"JOHN\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  out = RunCommand({QB_BINARY, "--dir", dir, "find", "smith"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(out, "SMITH, JOHN\n");
  out = RunCommand({QB_BINARY, "--dir", dir, "check"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  const std::string lname = s.File("lname.ndx").value_or("");
  RunCommand({QB_BINARY, "--dir", dir, "tag", "--all"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(s.File("lname.ndx").value_or(""), lname);

  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc").has_value(); }, 10000)) << s.Screen();
  RunCommand({QB_BINARY, "--dir", dir, "tag", "--all"}, &status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  out = RunCommand({QB_BINARY, "--dir", dir, "export", "--tagged", "--format", "dos"}, &status);
  EXPECT_NE(out.find("SMITH"), std::string::npos) << out;
}

}  // namespace
}  // namespace qb
