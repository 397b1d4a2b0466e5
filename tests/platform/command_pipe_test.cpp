/*
 * Runs real shell commands through a CommandPipe and checks what they leave behind: the bytes
 * received, the log, the results of Write and Finish. Commands and checks share relative names,
 * which resolve inside the test's TempDir. The order is Start, Write, Finish, and a command's own
 * failure shows only at Finish.
 */
#include "platform/command_pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

TEST(CommandPipe, BytesReachTheCommandAndItsOutputGoesToTheLog) {
  TempDir dir;
  CommandPipe pipe;
  ASSERT_TRUE(pipe.Start("echo request id is q-1; echo warning >&2; cat > got.bin", "cmd.log"));
  // The length of 6 is given because the text holds a NUL; without it the string would end after
  // the form feed, at 4 bytes.
  EXPECT_TRUE(pipe.Write(std::string("A\r\n\f\0\xff", 6)));
  EXPECT_TRUE(pipe.Finish());
  EXPECT_EQ(test::FileBytes("got.bin"), std::string("A\r\n\f\0\xff", 6));
  EXPECT_EQ(test::FileBytes("cmd.log"), "request id is q-1\nwarning\n");
  EXPECT_FALSE(pipe.Finish()) << "a second finish has nothing to finish";
}

TEST(CommandPipe, AFailingOrMissingCommandIsReportedAtFinish) {
  TempDir dir;
  for (const char* command : {"cat >/dev/null; exit 3", "no-such-command-here", "kill -9 $$"}) {
    CommandPipe pipe;
    // Start succeeds even for an unknown command, since the shell itself does start; the exit
    // status or the killing signal is known only once it ends.
    ASSERT_TRUE(pipe.Start(command, "cmd.log")) << command;
    pipe.Write("text\r\n");
    EXPECT_FALSE(pipe.Finish()) << command;
  }
  EXPECT_NE(test::FileBytes("cmd.log").find("no-such-command-here"), std::string::npos)
      << "the shell's complaint is in the log";
}

// A link where the log should be is never written through: the command is not started.
TEST(CommandPipe, ALinkInPlaceOfTheLogKeepsTheCommandFromStarting) {
  TempDir dir;
  test::WriteBytes("victim", "untouched");
  std::filesystem::create_symlink("victim", "cmd.log");
  std::filesystem::create_symlink("nowhere", "other.log");
  for (const char* log : {"cmd.log", "other.log"}) {
    CommandPipe pipe;
    EXPECT_FALSE(pipe.Start("echo ran > ran.txt; cat", log)) << log;
    EXPECT_EQ(pipe.error(), ELOOP) << log;
    EXPECT_FALSE(pipe.started());
  }
  EXPECT_EQ(test::FileBytes("victim"), "untouched");
  EXPECT_FALSE(std::filesystem::exists("nowhere"));
  EXPECT_FALSE(std::filesystem::exists("ran.txt"));
}

TEST(CommandPipe, ACommandThatEndedFailsTheWritesWithoutASignal) {
  TempDir dir;
  // The default action of SIGPIPE ends the process: the pipe must hold it back itself.
  struct sigaction old {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old);
  CommandPipe pipe;
  ASSERT_TRUE(pipe.Start("exit 0", "cmd.log"));
  const std::string block(64 * 1024, 'x');
  bool failed = false;
  // Early blocks may fit in the pipe's buffer before the command has gone, so up to 64 blocks of
  // 64 KiB, 4 MiB in all, are tried until one fails.
  for (int i = 0; i < 64 && !failed; ++i) failed = !pipe.Write(block);
  EXPECT_TRUE(failed);
  EXPECT_EQ(pipe.error(), EPIPE);
  EXPECT_FALSE(pipe.Finish()) << "exit 0, but the job did not get through";
  sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace qb
