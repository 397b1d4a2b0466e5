/*
 * Checks the curses terminal backend from the outside, through a pseudo-terminal pair. The backend
 * is opened on the slave end; the test holds the master end, where it reads the escape sequences
 * sent by Present, Tone and Restore and writes the bytes a keyboard or mouse would send, which
 * come back as events from Poll. Output() consumes what it reads, so tests call it once to drop
 * earlier bytes and again to look at what the next step sent. The fixture makes a new pair for
 * each test and records the terminal modes before the backend changes them, so that giving the
 * terminal back can be proved.
 */
#include "screen/curses_terminal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/signals.h"

namespace qb {
namespace {

// The real terminal backend on a pseudo-terminal: the test reads what reaches the terminal
// and types on its keyboard.
class CursesTerminalPty : public testing::Test {
 protected:
  // NO_COLOR is taken out of the environment first, or a developer's own setting would fail the
  // colour tests. O_NOCTTY keeps the pair from becoming the controlling terminal of the test
  // process, so a closed master or a changed size sends it no signal. The modes are saved last,
  // before a test opens the backend.
  void SetUp() override {
    if (const char* nc = std::getenv("NO_COLOR")) saved_no_color_ = nc;
    unsetenv("NO_COLOR");
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    // The fixture keeps its own slave descriptor open for the whole test: it is needed to read the
    // modes after Restore, and on Linux reading the master fails once no slave is open.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    SetSize(80, 25);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    if (saved_no_color_) setenv("NO_COLOR", saved_no_color_->c_str(), 1);
    // The descriptor is -1 when SetUp stopped early or when a test has closed the master itself.
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  void SetSize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Everything the terminal has been sent since the last call.
  std::string Output() {
    // There is no mark for the end of the output, so 30 ms of silence counts as the end. Each call
    // costs at least that long, unless the terminal is closed, and bytes that come later fall to
    // the next call.
    std::string s;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 30) <= 0) break;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The terminal backend on the pseudo-terminal, of type `term`; null (a failure said) when
  // it cannot be opened.
  std::unique_ptr<CursesTerminal> Open(const char* term) {
    Result<std::unique_ptr<CursesTerminal>> opened = CursesTerminal::Open(slave_, slave_, term);
    EXPECT_TRUE(opened.ok()) << term << ": " << opened.status().message();
    return opened.ok() ? std::move(opened).value() : nullptr;
  }
  // The next event within a second that is not a timeout.
  static TermEvent NextEvent(CursesTerminal& t) {
    // Ten waits of 100 ms. Poll may return None early, as on a signal or a new size, so a second
    // is the upper limit. If nothing comes, the caller gets a default event and its own checks
    // fail.
    for (int i = 0; i < 10; ++i) {
      TermEvent e = t.Poll(100);
      if (e.kind != TermEvent::Kind::None) return e;
    }
    return TermEvent{};
  }
  bool ModesAsBefore() {
    termios now{};
    if (tcgetattr(slave_, &now) != 0) return false;
    // Compared field by field: input, output, control and local flags, then the control
    // characters. Line speeds are not looked at.
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
           now.c_lflag == before_.c_lflag && std::memcmp(now.c_cc, before_.c_cc, sizeof now.c_cc) == 0;
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  // Empty when the variable was not set, which differs from a variable set to an empty text.
  std::optional<std::string> saved_no_color_;
};

bool Has(const std::string& out, std::string_view what) { return out.find(what) != std::string::npos; }

// True when the output holds an SGR colour parameter: 30-37, 40-47, 90-97, 100-107 or 38;/48;.
bool SetsAColour(const std::string& out) {
  // Takes each escape sequence that ends in m and tests its numbers one by one. For "\x1b[0;37m"
  // the list becomes "0;37;", the added semicolon letting the loop find the last number too: 0 is
  // passed over, 37 is a colour. A cursor move such as "\x1b[10;40H" must be skipped by its last
  // letter, or its 40 would count as a background.
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    std::size_t end = out.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || out[end] != 'm') continue;
    std::string params = out.substr(at + 2, end - at - 2) + ";";
    for (std::size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
      std::string n = params.substr(p, q - p);
      if (n.empty()) continue;
      int v = std::stoi(n);
      // 39 and 49 are left out on purpose of the ranges: they select the terminal's default
      // colours and set none.
      if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) || (v >= 100 && v <= 107)) return true;
    }
  }
  return false;
}

CellBuffer Sample() {
  CellBuffer c;
  c.at(1, 1) = {201, MakeAttr(14, 1)};  // double frame corner, yellow on blue
  c.at(2, 1) = {1, MakeAttr(8, 0)};     // smiling face, dark grey
  c.at(3, 1) = {'x', MakeAttr(23, 0)};  // blinking
  const char* hello = "HELLO";
  for (int i = 0; hello[i]; ++i) c.at(10 + i, 25) = {static_cast<std::uint8_t>(hello[i]), 0x07};
  return c;
}

TEST_F(CursesTerminalPty, CellsAppearAsUnicodeInPcColours) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->HasColour());
  t->Present(Sample(), CursorState{});
  std::string out = Output();
  // PC and ANSI number the colours differently. Yellow, 14, is 8 + 6: PC brown 6 is ANSI 3, and
  // bright makes it 93. PC blue 1 is ANSI 4, hence 44.
  EXPECT_TRUE(Has(out, "\x1b[93m\x1b[44m\u2554")) << out;  // bright foreground as a bright colour
  EXPECT_TRUE(Has(out, "\x1b[90m\x1b[40m\u263A")) << out;
  EXPECT_TRUE(Has(out, "5m\x1b[37m\x1b[40mx")) << out;   // blink
  EXPECT_TRUE(Has(out, "HELLO")) << out;
}

TEST_F(CursesTerminalPty, EightColourTerminalShowsBrightAsBold) {
  const std::unique_ptr<CursesTerminal> t = Open("linux");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->HasColour());
  t->Present(Sample(), CursorState{});
  std::string out = Output();
  // With eight colours the bright half is made with bold: 14 becomes bold and 33. The \x0f between
  // them is shift in, which belongs to the linux entry's attribute string.
  EXPECT_TRUE(Has(out, "1m\x0f\x1b[33m\x1b[44m\u2554")) << out;  // bold brown is yellow
  EXPECT_TRUE(Has(out, "\x1b[30m\x1b[40m\u263A")) << out;       // still bold: dark grey
}

TEST_F(CursesTerminalPty, NoColoursWithoutThemOrWithNoColorSet) {
  {
    // The inner block ends this terminal before the next one is opened on the same slave.
    const std::unique_ptr<CursesTerminal> t = Open("vt100");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->HasColour());
  }
  setenv("NO_COLOR", "1", 1);
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->HasColour());
  CellBuffer c;
  c.at(1, 1) = {'R', MakeAttr(0, 7)};
  t->Present(c, CursorState{});
  // Nothing has been read so far in this test, so the output of the vt100 is in here as well and
  // the colour check covers both terminals.
  std::string out = Output();
  EXPECT_TRUE(Has(out, "7mR")) << out;  // dark on light is reverse video
  EXPECT_FALSE(SetsAColour(out)) << out;
}

TEST_F(CursesTerminalPty, PresentWritesOnlyWhatChanged) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  CellBuffer cells = Sample();
  CursorState cursor;
  t->Present(cells, cursor);
  Output();
  t->Present(cells, cursor);
  EXPECT_EQ(Output(), "");
  // Cells are addressed by column and line, the escape sequence by line and column: at(40, 10)
  // becomes "10;40H".
  cells.at(40, 10).ch = 'Z';
  t->Present(cells, cursor);
  std::string out = Output();
  EXPECT_TRUE(Has(out, "\x1b[10;40H")) << out;
  EXPECT_TRUE(Has(out, "Z")) << out;
  EXPECT_FALSE(Has(out, "HELLO")) << out;
  // Fewer bytes than one screen line has columns, so redrawing the whole line for one cell would
  // fail.
  EXPECT_LT(out.size(), 80u) << out;
}

TEST_F(CursesTerminalPty, CursorShapes) {
  struct Case {
    const char* term;
    CursorState cursor;
    const char* expected;
  };
  // The numbers are column, line, first and last scan line of the cursor, and whether it is
  // hidden. A start at 0 or 4 of 7 gives a block; 6 of 7 and 12 of 13, a start just above the end,
  // give an underline.
  const Case cases[] = {
      {"xterm-256color", {5, 3, 0, 7, false}, "\x1b[2 q"},    // full block
      {"xterm-256color", {5, 3, 4, 7, false}, "\x1b[2 q"},    // half block: a block
      {"xterm-256color", {5, 3, 6, 7, false}, "\x1b[4 q"},    // underline
      {"xterm-256color", {5, 3, 12, 13, false}, "\x1b[4 q"},  // monochrome underline
      {"xterm-256color", {5, 3, 6, 7, true}, "\x1b[?25l"},    // hidden
      {"linux", {5, 3, 0, 7, false}, "\x1b[?8c"},             // no DECSCUSR: the very visible cursor
      {"linux", {5, 3, 6, 7, false}, "\x1b[?0c"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CursesTerminal> t = Open(c.term);
    ASSERT_NE(t, nullptr);
    Output();
    t->Present(CellBuffer{}, c.cursor);
    std::string out = Output();
    EXPECT_TRUE(Has(out, c.expected)) << c.term << " start " << int(c.cursor.start) << ": " << out;
    // The position is sent in every case, for the hidden cursor too.
    EXPECT_TRUE(Has(out, "\x1b[3;5H")) << out;
    t->Restore();
    Output();
  }
}

TEST_F(CursesTerminalPty, KeysReachTheProgram) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  // Flow control and the signal keys are off: Ctrl+Q, Ctrl+S, Ctrl+C and Ctrl+Z arrive.
  Type("\x11\x13\x03\x1a\r");
  // Enter must arrive as 13: the terminal's usual change of carriage return to line feed has to be
  // off as well.
  for (int code : {17, 19, 3, 26, 13}) {
    TermEvent e = NextEvent(*t);
    EXPECT_EQ(e.kind, TermEvent::Kind::Key);
    EXPECT_FALSE(e.extended);
    EXPECT_EQ(e.value, code);
  }
  // The xterm sequence for Ctrl+Home, reported as a PC extended key code, which is why the
  // extended flag matters: a plain 119 is the letter w.
  Type("\x1b[1;5H");
  TermEvent e = NextEvent(*t);
  EXPECT_TRUE(e.extended);
  EXPECT_EQ(e.value, 119);  // Ctrl+Home
  Type("\x1b");             // a lone Esc is taken once the escape delay has passed
  e = NextEvent(*t);
  EXPECT_EQ(e.kind, TermEvent::Kind::Key);
  EXPECT_FALSE(e.extended);
  EXPECT_EQ(e.value, 27);
  Type("\x1b[<0;12;7M");
  e = NextEvent(*t);
  EXPECT_EQ(e.kind, TermEvent::Kind::MouseLeft);
  EXPECT_EQ(e.x, 12);
  EXPECT_EQ(e.y, 7);
}

TEST_F(CursesTerminalPty, TypedTextOutsideTheSetBeeps) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  Output();
  // The UTF-8 form of e with an acute accent, which is 130 in code page 437. The euro sign has no
  // place in that set, so it gives a bell and no event.
  Type("\xc3\xa9");
  TermEvent e = NextEvent(*t);
  EXPECT_EQ(e.value, 130);
  Type("\xe2\x82\xac");  // euro sign
  EXPECT_EQ(t->Poll(200).kind, TermEvent::Kind::None);
  EXPECT_TRUE(Has(Output(), "\a"));
}

TEST_F(CursesTerminalPty, FlushInputDiscardsWhatWaits) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  // Input can wait in two places: the half sequence already read by the backend and abc still in
  // the system's queue. The flush must empty both. With the half sequence left, x would be taken
  // as its end; with abc left, the next event would be a.
  Type("\x1b[");
  EXPECT_EQ(t->Poll(10).kind, TermEvent::Kind::None);  // half a sequence held
  Type("abc");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  t->FlushInput();
  Type("x");
  TermEvent e = NextEvent(*t);
  EXPECT_EQ(e.kind, TermEvent::Kind::Key);
  EXPECT_FALSE(e.extended);
  EXPECT_EQ(e.value, 'x');
}

TEST_F(CursesTerminalPty, EndOfInputClosesInsteadOfSpinning) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  Output();
  close(master_);  // the terminal goes away
  // Keeps TearDown from closing the same number a second time.
  master_ = -1;
  EXPECT_EQ(t->Poll(5000).kind, TermEvent::Kind::Closed);
  // Asked twice because the state must last: a caller that polls again still gets Closed at once.
  // Restore then runs with no one at the other end.
  EXPECT_EQ(t->Poll(5000).kind, TermEvent::Kind::Closed);
  t->Restore();
}

// Empty, but needed: the default action of SIGUSR1 would end the process, and an ignored signal
// would not interrupt the wait.
void OnUsr1(int) {}

TEST_F(CursesTerminalPty, SignalEndsTheWait) {
  struct sigaction sa {}, old {};
  sa.sa_handler = OnUsr1;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, &old);
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  // The signal is sent to this very thread, since one delivered to the helper thread would leave
  // Poll waiting.
  pthread_t self = pthread_self();
  std::thread poke([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(self, SIGUSR1);
  });
  auto start = std::chrono::steady_clock::now();
  TermEvent e = t->Poll(60000);
  auto waited = std::chrono::steady_clock::now() - start;
  poke.join();
  // Put back only after the join, so the signal cannot arrive when the default action is in force
  // again.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(e.kind, TermEvent::Kind::None);
  EXPECT_LT(waited, std::chrono::seconds(30));  // returned long before its timeout
}

TEST_F(CursesTerminalPty, RestoreGivesTheTerminalBackOnce) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  std::string start = Output();
  EXPECT_TRUE(Has(start, "\x1b[?1049h")) << start;   // alternate screen
  EXPECT_TRUE(Has(start, "\x1b[?1003h\x1b[?1006h")) << start;  // any-motion mouse, SGR reports
  termios during{};
  tcgetattr(slave_, &during);
  EXPECT_EQ(during.c_iflag & IXON, 0u);
  EXPECT_EQ(during.c_lflag & (ICANON | ISIG | ECHO), 0u);
  // Leaves the cursor hidden and in block shape, so that Restore has both to undo.
  CursorState hidden;
  hidden.hidden = true;
  hidden.start = 0;
  t->Present(Sample(), hidden);
  Output();
  t->Restore();
  std::string out = Output();
  EXPECT_TRUE(Has(out, "\x1b[?1003l")) << out;
  EXPECT_TRUE(Has(out, "\x1b[?25h")) << out;     // cursor shown
  EXPECT_TRUE(Has(out, "\x1b[2 q")) << out;      // cursor shape reset
  EXPECT_TRUE(Has(out, "\x1b[?1049l")) << out;   // main screen
  EXPECT_TRUE(ModesAsBefore());
  // After the first Restore the terminal belongs to someone else: a second Restore and a Present
  // must send nothing, and Poll reports Closed.
  t->Restore();
  t->Present(Sample(), CursorState{});
  EXPECT_EQ(t->Poll(10).kind, TermEvent::Kind::Closed);
  EXPECT_EQ(Output(), "");
}

TEST_F(CursesTerminalPty, CrashSignalGivesTheTerminalBack) {
  Output();
  // The crash happens in a child process on the same slave. _exit(3) is reached only if the
  // terminal did not open or the signal did not kill; it leaves without running the test program's
  // own exit work in the child.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InstallSignalHandlers();
    const Result<std::unique_ptr<CursesTerminal>> t = CursesTerminal::Open(slave_, slave_, "xterm-256color");
    if (t.ok()) {
      (*t)->Present(Sample(), CursorState{});
      raise(SIGABRT);
    }
    _exit(3);
  }
  int status = 0;
  std::string out;
  // Reading while waiting keeps the child from blocking on a full terminal buffer. Each round
  // takes about 30 ms, so a hung child is given up after some three seconds, with status still 0
  // and the next check failing. The read after the loop picks up the last bytes.
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) out += Output();
  out += Output();
  // The handler must still let the signal end the process, so that the parent sees a crash and not
  // a normal exit.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  // Only what follows the last switch to the alternate screen can count as giving the terminal
  // back.
  std::size_t entered = out.rfind("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos) << out;
  std::string after = out.substr(entered);
  EXPECT_TRUE(Has(after, "\x1b[?1049l")) << after;
  EXPECT_TRUE(Has(after, "\x1b[?1003l")) << after;
  EXPECT_TRUE(Has(after, "\x1b[?25h")) << after;
  // The modes belong to the terminal and not to a process, so the parent can see what the child
  // left.
  EXPECT_TRUE(ModesAsBefore());
}

TEST_F(CursesTerminalPty, SmallTerminalShowsAMessageUntilEnlarged) {
  SetSize(70, 20);
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  t->Present(Sample(), CursorState{});
  std::string out = Output();
  EXPECT_TRUE(t->TooSmall());
  EXPECT_TRUE(Has(out, "at least 80 columns and 25 lines")) << out;
  EXPECT_TRUE(Has(out, "70 columns and 20 lines")) << out;
  EXPECT_FALSE(Has(out, "HELLO")) << out;
  Type("q");  // not taken while nothing can be seen
  EXPECT_EQ(t->Poll(200).kind, TermEvent::Kind::None);
  // No new Present follows: the backend has to draw the cells it was given while too small. The q
  // typed before must be gone, as this Poll would otherwise return it.
  SetSize(80, 25);
  EXPECT_EQ(t->Poll(50).kind, TermEvent::Kind::None);  // the wait notices the new size
  out = Output();
  EXPECT_FALSE(t->TooSmall());
  EXPECT_TRUE(Has(out, "HELLO")) << out;
  EXPECT_TRUE(Has(out, "\u2554")) << out;
}

TEST_F(CursesTerminalPty, TwentyFourLinesShowAllButTheBottomLine) {
  SetSize(80, 24);
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  CellBuffer cells = Sample();
  const char* top = "LINE24";
  for (int i = 0; top[i]; ++i) cells.at(10 + i, 24) = {static_cast<std::uint8_t>(top[i]), 0x07};
  CursorState cursor;
  cursor.x = 5;
  // The cursor is on the line that this terminal does not have, which must not disturb the drawing
  // of the other 24.
  cursor.y = 25;
  t->Present(cells, cursor);
  std::string out = Output();
  EXPECT_FALSE(t->TooSmall());
  EXPECT_TRUE(Has(out, "LINE24")) << out;
  EXPECT_TRUE(Has(out, "\u2554")) << out;
  EXPECT_FALSE(Has(out, "HELLO")) << out;  // line 25 is left out
  EXPECT_FALSE(Has(out, "Please make it larger")) << out;
  Type("q");
  TermEvent e = NextEvent(*t);
  EXPECT_EQ(e.kind, TermEvent::Kind::Key);
  EXPECT_EQ(e.value, 'q');
}

TEST_F(CursesTerminalPty, SmallTerminalTakesCtrlQAndCtrlCToEnd) {
  for (const char* key : {"\x11", "\x03"}) {
    // One column short, while 24 lines would be enough. The x typed first must be dropped, so that
    // the first event is Quit; on a large enough terminal the same two control keys arrive as
    // plain keys.
    SetSize(79, 24);
    const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
    ASSERT_NE(t, nullptr);
    t->Present(Sample(), CursorState{});
    std::string out = Output();
    EXPECT_TRUE(t->TooSmall());
    EXPECT_TRUE(Has(out, "press Ctrl+Q to quit")) << out;
    Type(std::string("x") + key);
    EXPECT_EQ(NextEvent(*t).kind, TermEvent::Kind::Quit) << int(key[0]);
  }
}

TEST_F(CursesTerminalPty, TerminalsThatCannotPlaceTheCursorAreRefused) {
  for (const char* term : {"dumb"}) {
    // Calls the backend directly, because the fixture's Open counts a refusal as a test failure. A
    // refused terminal must also be left with its modes unchanged.
    const Result<std::unique_ptr<CursesTerminal>> opened = CursesTerminal::Open(slave_, slave_, term);
    EXPECT_FALSE(opened.ok()) << term << " was accepted";
    EXPECT_TRUE(Has(opened.status().message(), "cannot place the cursor")) << opened.status().message();
    EXPECT_TRUE(ModesAsBefore()) << term;
  }
}

TEST_F(CursesTerminalPty, ResizeRedrawsEverything) {
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  t->Present(Sample(), CursorState{});
  Output();
  SetSize(100, 40);
  // The cells are the same as before, which would normally send nothing; the new size alone must
  // force the full drawing.
  t->Present(Sample(), CursorState{});
  std::string out = Output();
  EXPECT_TRUE(Has(out, "HELLO")) << out;
  EXPECT_TRUE(Has(out, "\u2554")) << out;
}

TEST_F(CursesTerminalPty, TonesOnTheLinuxConsoleAndElsewhere) {
  {
    const std::unique_ptr<CursesTerminal> t = Open("linux");
    ASSERT_NE(t, nullptr);
    Output();
    t->Tone(800, 20);
    t->Tone(600, 10);
    // On the Linux console "\x1b[10;800]" sets the bell's pitch in hertz and "\x1b[11;20]" its
    // length in milliseconds; the bell that follows then sounds as the tone. The same sequences
    // without numbers bring back the defaults.
    EXPECT_EQ(Output(), "\x1b[10;800]\x1b[11;20]\a\x1b[10;600]\x1b[11;10]\a");
    t->Restore();
    EXPECT_TRUE(Has(Output(), "\x1b[10]\x1b[11]"));  // the console's own bell again
  }
  const std::unique_ptr<CursesTerminal> t = Open("xterm-256color");
  ASSERT_NE(t, nullptr);
  Output();
  t->Tone(800, 20);
  t->Tone(600, 10);  // one sound: one bell
  EXPECT_EQ(Output(), "\a");
  // Three sounds, as three beeps make them: three bells, each after the last one's tones.
  for (int i = 0; i < 3; ++i) {
    // Silence ends the current sound, so the next Tone rings again; without it all six tones would
    // be one sound and one bell.
    t->Silence();
    t->Tone(800, 20);
    t->Tone(600, 10);
  }
  EXPECT_EQ(Output(), "\a\a\a");
}

}  // namespace
}  // namespace qb
