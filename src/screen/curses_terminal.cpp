#include "screen/curses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/signals.h"
#include "platform/pc_charset.h"

namespace qb {
namespace {

// What the crash handler needs to give the terminal back. A signal handler can reach nothing
// else, so this is kept in static storage; it is written only while no handler can read it
// (before the routine is registered and after it is withdrawn).
struct CrashRestoreState {
  int in_fd = -1, out_fd = -1;
  termios modes{};
  bool have_modes = false;
  char bytes[512] = {};
  std::size_t length = 0;
};
CrashRestoreState g_crash;

void RestoreAfterCrash() {
  std::size_t done = 0;
  while (done < g_crash.length) {
    ssize_t n = write(g_crash.out_fd, g_crash.bytes + done, g_crash.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (g_crash.have_modes) tcsetattr(g_crash.in_fd, TCSANOW, &g_crash.modes);
}

long long MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A capability string of the terminal description, or empty.
std::string Capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to ANSI order.
constexpr short kAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                            COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";   // any motion, SGR reports
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
constexpr const char* kConsoleBellDefaults = "\x1b[10]\x1b[11]";

}  // namespace

Result<std::unique_ptr<CursesTerminal>> CursesTerminal::Open(int in_fd, int out_fd, const char* term) {
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal(in_fd, out_fd));
  if (Status started = terminal->Start(term); !started.ok()) return started;
  return terminal;
}

Status CursesTerminal::Start(const char* term) {
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (name == nullptr || *name == '\0') return Status::Failed("the terminal type (TERM) is not set");
  linux_console_ = std::strncmp(name, "linux", 5) == 0;
  decoder_ = KeyDecoder(linux_console_ ? KeyDecoder::Flavour::LinuxConsole : KeyDecoder::Flavour::Xterm);
  have_saved_ = tcgetattr(in_fd_, &saved_) == 0;

  int ofd = dup(out_fd_), ifd = dup(in_fd_);
  if (ofd >= 0) out_file_ = fdopen(ofd, "w");
  if (ifd >= 0) in_file_ = fdopen(ifd, "r");
  if (out_file_ == nullptr || in_file_ == nullptr) {
    if (out_file_ != nullptr) std::fclose(out_file_);
    else if (ofd >= 0) close(ofd);
    if (in_file_ != nullptr) std::fclose(in_file_);
    else if (ifd >= 0) close(ifd);
    return Status::Failed("cannot open the terminal");
  }
  use_env(FALSE);    // the size comes from the terminal, not from $LINES / $COLUMNS
  use_tioctl(TRUE);
  screen_ = newterm(name, out_file_, in_file_);
  if (screen_ == nullptr) {
    std::fclose(out_file_);
    std::fclose(in_file_);
    return Status::Failed(std::string("unknown terminal type ") + name);
  }
  set_term(screen_);
  // Without cursor addressing every cell would land wherever the last one ended.
  if (Capability("cup").empty()) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    if (have_saved_) tcsetattr(in_fd_, TCSADRAIN, &saved_);
    std::fclose(out_file_);
    std::fclose(in_file_);
    return Status::Failed(std::string("the terminal type ") + name +
                          " cannot place the cursor; use one that can, such as xterm or linux");
  }
  restored_ = false;
  raw();     // no flow control, no signal keys: Ctrl+S, Ctrl+Q, Ctrl+C reach the program
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // the decoder reads the keys itself
  typeahead(-1);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  SetUpColours();
  SetUpKeys();
  mouse_ = !Capability("kmous").empty();
  cursor_shape_cap_ = Capability("Ss");

  if (mouse_) leave_sequence_ += kMouseOff;
  std::string reset_shape = Capability("Se");
  if (reset_shape.empty() && !cursor_shape_cap_.empty()) reset_shape = tiparm(cursor_shape_cap_.c_str(), 0);
  leave_sequence_ += reset_shape;
  if (linux_console_) leave_sequence_ += kConsoleBellDefaults;

  // After a crash ncurses cannot be asked: keep the whole way back as bytes.
  std::string crash = leave_sequence_ + Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
  g_crash.in_fd = in_fd_;
  g_crash.out_fd = out_fd_;
  g_crash.modes = saved_;
  g_crash.have_modes = have_saved_;
  g_crash.length = std::min(crash.size(), sizeof g_crash.bytes);
  std::memcpy(g_crash.bytes, crash.data(), g_crash.length);
  SetCrashRestore(&RestoreAfterCrash);

  CheckSize();
  werase(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  if (mouse_) WriteRaw(kMouseOn);
  return {};
}

CursesTerminal::~CursesTerminal() { Restore(); }

void CursesTerminal::SetUpColours() {
  const char* no_color = std::getenv("NO_COLOR");
  if ((no_color != nullptr && *no_color != '\0') || !has_colors()) return;
  if (start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    sixteen_colours_ = true;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg), static_cast<short>(kAnsi[fg & 7] + (fg & 8)), kAnsi[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    // Pair 0 cannot be defined: make the default colours black on black so that it serves.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (bg + fg != 0) init_pair(static_cast<short>(bg * 8 + fg), kAnsi[fg], kAnsi[bg]);
  } else {
    return;
  }
  colour_ = true;
}

void CursesTerminal::SetUpKeys() {
  // The decoder knows the xterm and Linux console sequences; the terminal description adds
  // its own for any other terminal.
  static constexpr struct {
    const char* cap;
    std::uint8_t scan;
  } kKeys[] = {
      {"kf1", 59},   {"kf2", 60},   {"kf3", 61},    {"kf4", 62},   {"kf5", 63},    {"kf6", 64},
      {"kf7", 65},   {"kf8", 66},   {"kf9", 67},    {"kf10", 68},  {"kf11", 133},  {"kf12", 134},
      {"khome", 71}, {"kend", 79},  {"kpp", 73},    {"knp", 81},   {"kich1", 82},  {"kdch1", 83},
      {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75},  {"kcuf1", 77}, {"kcbt", 15},
  };
  for (const auto& k : kKeys)
    if (std::string s = Capability(k.cap); !s.empty()) decoder_.Define(s, k.scan);
}

bool CursesTerminal::CheckSize() {
  int rows = rows_, cols = cols_;
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    cols = ws.ws_col;
  } else if (rows_ == 0) {
    rows = LINES;
    cols = COLS;
  }
  if (rows == rows_ && cols == cols_) return false;
  rows_ = rows;
  cols_ = cols;
  if (rows != LINES || cols != COLS) resizeterm(rows, cols);
  too_small_ = cols < kMinCols || rows < kMinLines;
  small_shown_ = false;
  need_full_ = true;
  return true;
}

namespace {

// The curses attributes and colour pair of a PC attribute byte.
void CursesAttr(std::uint8_t a, bool colour, bool sixteen, attr_t& attrs, short& pair) {
  int fg = a & 0x0F, bg = (a >> 4) & 0x07;
  attrs = A_NORMAL;
  pair = 0;
  if (colour && sixteen) {
    pair = static_cast<short>(1 + bg * 16 + fg);
  } else if (colour) {
    pair = static_cast<short>(bg * 8 + (fg & 7));
    if (fg & 8) attrs |= A_BOLD;
  } else {
    // Monochrome: a light background is reverse video, a bright foreground bold, and
    // blue on black the underline of the monochrome adapter.
    if (bg != 0) attrs |= A_REVERSE;
    if ((fg & 8) && (fg & 7)) attrs |= A_BOLD;
    if (fg == 1 && bg == 0) attrs |= A_UNDERLINE;
  }
  if (a & 0x80) attrs |= A_BLINK;
}

}  // namespace

void CursesTerminal::DrawCell(int x, int y, const Cell& c) {
  attr_t attrs;
  short pair;
  CursesAttr(c.attr, colour_, sixteen_colours_, attrs, pair);
  wchar_t text[2] = {static_cast<wchar_t>(PcToUnicode(c.ch)), L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, y - 1, x - 1, &cc);  // the bottom-right cell reports ERR but is drawn
}

void CursesTerminal::ShowTooSmall() {
  attr_t attrs;
  short pair;
  CursesAttr(0x07, colour_, sixteen_colours_, attrs, pair);
  werase(stdscr);
  wattr_set(stdscr, attrs, pair, nullptr);
  char size[96];
  std::snprintf(size, sizeof size, "This one has %d columns and %d lines.", cols_, rows_);
  const char* lines[] = {"Quillonderbrook needs a terminal of at least 80 columns and 25 lines.",
                         "With 24 lines it runs without its bottom line.", size,
                         "Please make it larger, or press Ctrl+Q to quit."};
  int y = 0;
  for (const char* l : lines)
    if (y < rows_) mvwaddnstr(stdscr, y++, 0, l, cols_);
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  wmove(stdscr, std::min(y, rows_ - 1), 0);
  wnoutrefresh(stdscr);
  doupdate();
  small_shown_ = true;
  need_full_ = true;
}

void CursesTerminal::Present(const CellBuffer& cells, const CursorState& cursor) {
  if (restored_) return;
  wanted_ = cells;
  wanted_cursor_ = cursor;
  have_cells_ = true;
  CheckSize();
  if (too_small_) {
    if (!small_shown_) ShowTooSmall();
    return;
  }
  bool full = need_full_;
  if (full) {
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  // Only the cells that changed since the last present are handed to curses; a terminal of
  // 24 lines leaves out line 25.
  const int lines = std::min(kScreenLines, rows_);
  for (int y = 1; y <= lines; ++y)
    for (int x = 1; x <= kScreenCols; ++x)
      if (full || !(cells.at(x, y) == shown_.at(x, y))) DrawCell(x, y, cells.at(x, y));
  shown_ = cells;
  need_full_ = false;
  wmove(stdscr, std::clamp(cursor.y, 1, lines) - 1, std::clamp(cursor.x, 1, kScreenCols) - 1);
  wnoutrefresh(stdscr);
  doupdate();
  ApplyCursor(cursor);
}

void CursesTerminal::ApplyCursor(const CursorState& cursor) {
  // A start line with bit 5 set hides the cursor, as on the PC. Start line 0 is the full block,
  // 4 or 8 the half block (shown as a block: no terminal has a half one), the rest underline.
  int visible = cursor.hidden || (cursor.start & 0x20) ? 0 : 1;
  int block = cursor.start == 0 || cursor.start == 4 || cursor.start == 8 ? 1 : 0;
  if (visible == cursor_visible_ && (visible == 0 || block == cursor_block_)) return;
  cursor_visible_ = visible;
  if (visible == 0) {
    curs_set(0);
    return;
  }
  cursor_block_ = block;
  if (!cursor_shape_cap_.empty()) {
    curs_set(1);
    WriteRaw(tiparm(cursor_shape_cap_.c_str(), block ? 2 : 4));  // DECSCUSR steady block / underline
  } else {
    curs_set(block ? 2 : 1);
  }
}

TermEvent CursesTerminal::Poll(int timeout_ms) {
  TermEvent none;
  TermEvent closed;
  closed.kind = TermEvent::Kind::Closed;
  if (restored_ || closed_) return closed;
  const long long start = MonotonicMs();
  bool polled = false;
  for (;;) {
    if (CheckSize() && have_cells_) Present(wanted_, wanted_cursor_);
    DecodedInput in;
    while (decoder_.Next(in)) {
      if (in.type == DecodedInput::Type::Refused) {
        Bell();
        continue;
      }
      if (too_small_) {
        // Nothing can be seen: keys and the mouse are not taken, but the program can be ended.
        const TermEvent& e = in.event;
        if (e.kind == TermEvent::Kind::Key && !e.extended && (e.value == 17 || e.value == 3)) {
          TermEvent quit;
          quit.kind = TermEvent::Kind::Quit;
          return quit;
        }
        continue;
      }
      return in.event;
    }
    long long now = MonotonicMs();
    long long left = timeout_ms - (now - start);
    if (decoder_.Waiting()) {
      long long escape_left = kEscapeDelayMs - (now - last_byte_ms_);
      if (escape_left <= 0) {
        decoder_.Expire();
        continue;
      }
      left = std::min(left, escape_left);
    }
    if (left <= 0) {
      if (polled) return none;
      left = 0;
    }
    pollfd p{in_fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left));
    polled = true;
    if (r < 0) {
      if (errno != EINTR) {
        closed_ = true;
        return closed;
      }
      // A signal: the caller looks at its flag; a resize is drawn at once.
      if (CheckSize() && have_cells_) Present(wanted_, wanted_cursor_);
      return none;
    }
    if (r == 0) continue;
    if (p.revents & POLLNVAL) {
      closed_ = true;
      return closed;
    }
    char buf[256];
    ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
      last_byte_ms_ = MonotonicMs();
      continue;
    }
    if (n < 0 && errno == EINTR) return none;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    closed_ = true;  // end of input, or the terminal is gone (EIO)
    return closed;
  }
}

void CursesTerminal::FlushInput() {
  if (restored_) return;
  tcflush(in_fd_, TCIFLUSH);
  decoder_.Clear();
}

void CursesTerminal::Bell() {
  if (restored_) return;
  beep();
}

void CursesTerminal::Tone(int hz, int ms) {
  if (restored_ || ms <= 0) return;
  if (hz > 0) {
    if (linux_console_) {
      // The console's bell pitch and duration, then the bell itself.
      WriteRaw("\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(ms) + "]\a");
    } else if (tone_end_ms_ < 0 || MonotonicMs() > tone_end_ms_ + 20) {
      Bell();  // one bell for a sound, however many tones it has
    }
  }
  Sleep(ms);
  tone_end_ms_ = MonotonicMs();
}

void CursesTerminal::Silence() { tone_end_ms_ = -1; }

DateTime CursesTerminal::Now() { return SystemNow(); }

void CursesTerminal::Sleep(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) == -1 && errno == EINTR)
    if (PendingSignal() != 0) break;  // the program is being ended: do not hold it up
}

void CursesTerminal::WriteRaw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void CursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  SetCrashRestore(nullptr);
  WriteRaw(leave_sequence_);
  endwin();  // main screen, normal cursor, the modes curses found
  delscreen(screen_);
  screen_ = nullptr;
  if (have_saved_) tcsetattr(in_fd_, TCSADRAIN, &saved_);
  std::fclose(out_file_);
  std::fclose(in_file_);
  out_file_ = in_file_ = nullptr;
}

}  // namespace qb
