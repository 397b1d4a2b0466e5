// CursesTerminal: the real terminal, drawn through ncursesw. Cells appear as their Unicode
// characters at the top left of the terminal in the PC colours (bright colours, or bold where
// the terminal has only eight). A terminal of 24 lines shows lines 1 to 24 (line 25 holds
// only the banner and the bottom edge of full-screen windows); a smaller one shows a plain
// message instead until it is made larger, and takes no key then but Ctrl+Q and Ctrl+C, which
// come as Kind::Quit. Input is read as raw bytes (flow control and signal keys off, so Ctrl+S,
// Ctrl+Q and Ctrl+C reach the program) and decoded by KeyDecoder; the mouse is reported where
// the terminal has one. A terminal type that cannot place the cursor (dumb, hard copy) is
// refused.
//
// The terminal is given back as it was found (modes, cursor, main screen) by Restore, by the
// destructor, and, after a crash signal, by an async-signal-safe routine registered with
// SetCrashRestore. Only one CursesTerminal may exist at a time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <termios.h>

#include "platform/status.h"
#include "screen/key_decoder.h"
#include "screen/terminal.h"

typedef struct screen SCREEN;

namespace qb {

class CursesTerminal : public Terminal {
 public:
  // Takes over the terminal on in_fd / out_fd, of type `term` (nullptr: $TERM); a kFailed
  // error saying why when the terminal cannot be used (it is then left as it was).
  static Result<std::unique_ptr<CursesTerminal>> Open(int in_fd = 0, int out_fd = 1, const char* term = nullptr);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  bool HasColour() const override { return colour_; }
  void Present(const CellBuffer& cells, const CursorState& cursor) override;
  TermEvent Poll(int timeout_ms) override;
  void FlushInput() override;
  void Tone(int hz, int ms) override;
  void Silence() override;
  DateTime Now() override;
  void Sleep(int ms) override;
  void Restore() override;

  // True while the terminal is too small to show the screen.
  bool TooSmall() const { return too_small_; }

  // The smallest usable size.
  static constexpr int kMinCols = 80, kMinLines = 24;
  // How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscapeDelayMs = 50;

 private:
  CursesTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  Status Start(const char* term);
  void SetUpColours();
  void SetUpKeys();
  bool CheckSize();
  void DrawCell(int x, int y, const Cell& c);
  void ShowTooSmall();
  void ApplyCursor(const CursorState& cursor);
  void Bell();
  void WriteRaw(const std::string& bytes);

  int in_fd_, out_fd_;
  std::FILE* in_file_ = nullptr;
  std::FILE* out_file_ = nullptr;
  SCREEN* screen_ = nullptr;
  termios saved_{};
  bool have_saved_ = false;
  bool restored_ = true;  // nothing to give back until Start has taken the terminal
  bool closed_ = false;
  bool linux_console_ = false;
  bool colour_ = false;
  bool sixteen_colours_ = false;  // bright colours of their own, else bold
  bool mouse_ = false;
  std::string cursor_shape_cap_;  // DECSCUSR with %d, or empty
  std::string leave_sequence_;    // what undoes our own modes (mouse, cursor shape, bell)
  KeyDecoder decoder_;
  long long last_byte_ms_ = 0;
  long long tone_end_ms_ = -1;  // when the last tone of the sound ended; -1: silent

  int rows_ = 0, cols_ = 0;
  bool too_small_ = false;
  bool small_shown_ = false;
  bool need_full_ = true;
  bool have_cells_ = false;
  CellBuffer shown_;       // what the terminal shows now
  CellBuffer wanted_;      // the last cells presented
  CursorState wanted_cursor_;
  int cursor_visible_ = -1;  // -1 not yet set, 0 hidden, 1 shown
  int cursor_block_ = -1;    // -1 not yet set, 0 underline, 1 block
};

}  // namespace qb
