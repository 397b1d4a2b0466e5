// The real program in a real terminal: tmux at 80x25 on a private server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"

namespace qb {
namespace {

// Runs the program and records, beside it, its process id, its exit code and the terminal
// modes before and after it. The shell then stays, so that the terminal is read as the program
// left it (tmux hides the cursor of a pane whose process has ended).
std::string ProgramScript(const std::string& term) {
  return "export TERM=" + term +
         "\n"
         "stty -g > modes.before\n"
         "sh -c 'echo $$ > pid; exec \"$0\"' " +
         ShellQuote(QB_BINARY) +
         "\n"
         "echo $? > rc.tmp\n"
         "stty -g > modes.after\n"
         "mv rc.tmp rc\n"
         "exec sleep 600\n";
}

std::optional<int> WaitExit(TmuxSession& s, int ms = 15000) {
  if (!TmuxSession::WaitFor([&] { return s.File("rc").has_value(); }, ms)) return std::nullopt;
  return std::stoi(*s.File("rc"));
}

pid_t ProgramPid(TmuxSession& s) {
  TmuxSession::WaitFor([&] { return s.File("pid").has_value(); });
  return static_cast<pid_t>(std::stol(s.File("pid").value_or("0")));
}

constexpr const char* kHelpLine = "[F1=Help]  [F5=Note Pad]  [Ctrl+Q=Quit]";

bool MenuOpen(TmuxSession& s) { return s.Screen().find("\u25BA") != std::string::npos; }

// Ctrl+Q from browse mode; a pull-down menu that is open (an empty card file starts in one) is
// closed with Esc first.
void QuitWithCtrlQ(TmuxSession& s) {
  for (int attempt = 0; attempt < 5 && !s.File("rc"); ++attempt) {
    if (MenuOpen(s)) {
      s.Keys({"Escape"});
      TmuxSession::WaitFor([&] { return !MenuOpen(s); }, 2000);
    }
    s.Keys({"C-q"});
    TmuxSession::WaitFor([&] { return s.File("rc").has_value(); }, 3000);
  }
}

// The terminal is as the program found it: main screen, cursor shown, the same modes.
void ExpectTerminalGivenBack(TmuxSession& s) {
  EXPECT_EQ(s.Display("#{alternate_on}"), "0");
  EXPECT_EQ(s.Display("#{cursor_flag}"), "1");
  EXPECT_EQ(s.Display("#{mouse_any_flag}"), "0");
  ASSERT_TRUE(s.File("modes.before") && s.File("modes.after"));
  EXPECT_EQ(*s.File("modes.before"), *s.File("modes.after"));
}

class ProgramInTmux : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ProgramInTmux, CtrlQShowsTheClosingMessageAndEndsWithZero) {
  TmuxSession s(ProgramScript(GetParam()));
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  if (std::string(GetParam()) != "linux") {  // the console has no second screen
    EXPECT_EQ(s.Display("#{alternate_on}"), "1");
  }
  QuitWithCtrlQ(s);
  std::optional<int> rc = WaitExit(s);
  ASSERT_TRUE(rc.has_value()) << s.Screen();
  EXPECT_EQ(*rc, 0);
  // tmux copies the pane's output to the log on its own time: under load it can come late.
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return s.File("output.log").value_or("").find("Closing files and saving data.") != std::string::npos; },
      5000));
  ExpectTerminalGivenBack(s);
}

TEST_P(ProgramInTmux, HangupEndsWithZeroOnTheMainScreen) {
  TmuxSession s(ProgramScript(GetParam()));
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  ASSERT_EQ(kill(ProgramPid(s), SIGHUP), 0);
  std::optional<int> rc = WaitExit(s);
  ASSERT_TRUE(rc.has_value()) << s.Screen();
  EXPECT_EQ(*rc, 0);
  ExpectTerminalGivenBack(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProgramInTmux,
                         testing::Values("xterm-256color", "tmux-256color", "screen-256color", "linux"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string n = p.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

class SignalInTmux : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// Termination signals end the program through its shutdown (exit code 0); crash signals end
// it as the signal does, with the terminal given back all the same.
TEST_P(SignalInTmux, TerminalIsGivenBack) {
  auto [sig, expected_rc] = GetParam();
  TmuxSession s(ProgramScript("tmux-256color"));
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  ASSERT_EQ(kill(ProgramPid(s), sig), 0);
  std::optional<int> rc = WaitExit(s);
  ASSERT_TRUE(rc.has_value()) << s.Screen();
  EXPECT_EQ(*rc, expected_rc);
  ExpectTerminalGivenBack(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalInTmux,
                         testing::Values(std::pair{SIGTERM, 0}, std::pair{SIGINT, 0}, std::pair{SIGHUP, 0},
                                         std::pair{SIGSEGV, 128 + SIGSEGV}, std::pair{SIGABRT, 128 + SIGABRT}),
                         [](const testing::TestParamInfo<std::pair<int, int>>& p) {
                           return std::string(sigabbrev_np(p.param.first));
                         });

class TerminalInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The characters of a UTF-8 line.
std::u32string Chars(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

TEST_F(TerminalInTmux, SmallTerminalWaitsUntilLargeEnough) {
  TmuxSession s(ProgramScript("tmux-256color"), 70, 20);
  ASSERT_TRUE(s.WaitForScreen("at least 80 columns and 25 lines")) << s.Screen();
  EXPECT_EQ(s.Screen().find(kHelpLine), std::string::npos);
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  EXPECT_EQ(s.Screen().find("at least 80 columns"), std::string::npos);
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
}

TEST_F(TerminalInTmux, LargerTerminalShowsTheScreenAtItsTopLeft) {
  TmuxSession s(ProgramScript("tmux-256color"), 100, 30);
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  std::vector<std::string> lines = Lines(s.Screen());
  ASSERT_GE(lines.size(), 25u);
  std::u32string help = Chars(lines[22]);
  std::u32string expected = Chars(kHelpLine);
  ASSERT_GE(help.size(), 20 + expected.size());
  EXPECT_EQ(help.substr(20, expected.size()), expected);  // centred on column 40 of 80
  for (std::size_t y = 0; y < lines.size(); ++y) {
    std::u32string l = Chars(lines[y]);
    if (y >= 25) {
      EXPECT_TRUE(l.find_first_not_of(U' ') == std::u32string::npos) << "line " << y + 1;
    } else {
      for (std::size_t x = 80; x < l.size(); ++x) EXPECT_EQ(l[x], U' ') << "line " << y + 1 << " column " << x + 1;
    }
  }
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
}

TEST_F(TerminalInTmux, ResizeRedrawsTheScreen) {
  TmuxSession s(ProgramScript("tmux-256color"));
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  s.Resize(60, 20);
  ASSERT_TRUE(s.WaitForScreen("at least 80 columns")) << s.Screen();
  s.Resize(90, 28);
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
}

TEST_F(TerminalInTmux, RightMouseButtonCancelsTheMenu) {
  TmuxSession s(ProgramScript("tmux-256color"));
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return MenuOpen(s); }, 5000)) << s.Screen();  // an empty card file
  EXPECT_EQ(s.Display("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1");
  s.Bytes("\x1b[<2;40;13M\x1b[<2;40;13m");  // right button pressed and released
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return !MenuOpen(s); }, 5000)) << s.Screen();
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
}

TEST_F(TerminalInTmux, EightyByTwentyFourRunsWithoutTheBottomLine) {
  TmuxSession s(ProgramScript("tmux-256color"), 80, 24);
  ASSERT_TRUE(s.WaitForScreen(kHelpLine)) << s.Screen();
  std::vector<std::string> lines = Lines(s.Screen());
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(s.Screen().find("Please make it larger"), std::string::npos);
  std::u32string help = Chars(lines[22]);
  std::u32string expected = Chars(kHelpLine);
  ASSERT_GE(help.size(), 20 + expected.size());
  EXPECT_EQ(help.substr(20, expected.size()), expected);  // line 23 where it always is
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
  ExpectTerminalGivenBack(s);
}

TEST_F(TerminalInTmux, TooSmallATerminalStillEndsWithCtrlQOrCtrlC) {
  for (const char* key : {"C-q", "C-c"}) {
    TmuxSession s(ProgramScript("tmux-256color"), 80, 23);
    ASSERT_TRUE(s.WaitForScreen("press Ctrl+Q to quit")) << s.Screen();
    s.Keys({key});
    EXPECT_EQ(WaitExit(s).value_or(-1), 0) << key << "\n" << s.Screen();
    ExpectTerminalGivenBack(s);
  }
}

TEST_F(TerminalInTmux, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TmuxSession s(ProgramScript("dumb"));
  std::optional<int> rc = WaitExit(s);
  ASSERT_TRUE(rc.has_value()) << s.Screen();
  EXPECT_EQ(*rc, 1);
  EXPECT_NE(s.Screen().find("cannot place the cursor"), std::string::npos) << s.Screen();
}

// The Linux console sends Esc Tab for Shift+Tab: it moves back a field and the card typed is
// kept, where an Esc would have abandoned it.
TEST_F(TerminalInTmux, ShiftTabOfTheLinuxConsoleMovesBackAField) {
  TmuxSession s(ProgramScript("linux"));
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  s.Keys({"Enter"});  // the menu opened on Add: "Add card"
  ASSERT_TRUE(s.WaitForScreen("Add Mode")) << s.Screen();
  s.Keys({"-l", "john"});
  s.Keys({"Enter"});
  s.Keys({"-l", "smith"});
  s.Bytes("\x1b\t");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(s.Screen().find("Add Mode"), std::string::npos) << s.Screen();
  s.Keys({"F10"});
  ASSERT_TRUE(s.WaitUntilGone("SMITH")) << s.Screen();  // saved: the next, empty card form
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  ASSERT_TRUE(s.WaitForScreen("SMITH")) << s.Screen();
  EXPECT_NE(s.Screen().find("JOHN"), std::string::npos) << s.Screen();
  QuitWithCtrlQ(s);
  EXPECT_EQ(WaitExit(s).value_or(-1), 0);
}

TEST(ProgramOutsideATerminal, SaysSoAndEndsWithOne) {
  int status = -1;
  RunCommand({"sh", "-c", "exec " + ShellQuote(QB_BINARY) + " < /dev/null"}, &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace qb
