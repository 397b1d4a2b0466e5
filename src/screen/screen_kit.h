// ScreenKit: the 80x25 PC text screen the whole program draws on. Positions are 1-based
// (column, line) and absolute, also inside windows; colours are PC colours (foreground 0..15,
// above 15 blinks; background 0..7). Text is in PC character-set bytes. Writes change the
// kit's cell buffer; the backend is shown the buffer whenever the kit waits for input, opens a
// window, or Refresh is called. Windows save what lies beneath them (and the cursor) and put it
// back when closed; at most kMaxWindows are open at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cell_buffer.h"
#include "screen/terminal.h"

namespace qb {

class ScreenKit {
 public:
  static constexpr int kMaxWindows = 10;

  explicit ScreenKit(Terminal& terminal);
  ScreenKit(const ScreenKit&) = delete;
  ScreenKit& operator=(const ScreenKit&) = delete;

  bool IsColourScreen() const { return colour_; }

  // Windows. Style 0 blank border, 1 single lines, 2 double lines, 3 double across and single
  // down, 4 single across and double down; 5..9 as style - 5 with a dark-grey shadow one column
  // to the left and one line below. An eleventh window ends the program with a message.
  void OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  void CloseWindow();
  int OpenWindowCount() const { return static_cast<int>(windows_.size()); }

  // Text. Writes stop at column 80; the cursor does not move.
  void PutText(int x, int y, int fg, int bg, std::string_view text);
  void PutTextDefault(int x, int y, std::string_view text);
  void SetDefaultColours(int fg, int bg) { default_fg_ = fg; default_bg_ = bg; }
  int DefaultForeground() const { return default_fg_; }
  int DefaultBackground() const { return default_bg_; }
  void PutCentred(int line, int fg, int bg, std::string_view text);
  void PutCentredBetween(int x1, int x2, int line, int fg, int bg, std::string_view text);
  void ClearArea(int x1, int y1, int x2, int y2, int fg, int bg);
  // Lines y1 + 1 .. y2 of columns x1..x2 move up one line, characters and colours as they
  // are; line y2 keeps its cells (callers clear it). Cells off the screen are left out.
  void ScrollUp(int x1, int y1, int x2, int y2);
  void FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch);
  void ClearScreen();  // the whole screen blank in the default colours, cursor home
  void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style);
  // Shows text at (x, y), reads one key into key, and puts back what the text covered.
  void ShowMessageGetKey(int x, int y, int fg, int bg, std::string_view text, std::uint8_t& key);
  // Teletype output at the cursor inside the newest window (or the whole screen), in the
  // default colours, followed by a line break; the window scrolls at its bottom.
  void WriteLine(std::string_view text);
  void Write(std::string_view text);

  // Cells, for code that must look at what is on the screen.
  const Cell& CellAt(int x, int y) const { return cells_.at(x, y); }
  const CellBuffer& cells() const { return cells_; }

  // Cursor.
  void PlaceCursor(int x, int y);
  void GetCursor(int& x, int& y, std::uint8_t& start, std::uint8_t& end) const;
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  void CursorUnderline();
  void CursorHalfBlock();
  void CursorFullBlock();
  void CursorHidden();
  const CursorState& cursor() const { return cursor_; }

  // Keyboard and mouse.
  std::uint8_t ReadKeyCode();
  bool LastKeyExtended() const { return last_extended_; }
  // Waits up to ms in 100 ms steps; a key (or button) ends it early and is consumed.
  // Returns true when a key ended the wait.
  bool WaitKeyOrTimeout(int ms);
  void SetIdleHook(std::function<void()> hook) { idle_ = std::move(hook); }
  // Run once each time the kit begins to wait for a key (ReadKeyCode, WaitKeyOrTimeout),
  // before anything is shown: where the program makes what it has done lasting.
  void SetBeforeWaitHook(std::function<void()> hook) { before_wait_ = std::move(hook); }
  void FlushKeyboard() { term_.FlushInput(); }

  // Tones, time and the end of the run.
  void Sound(int hz, int ms) { term_.Tone(hz, ms); }
  void Silence() { term_.Silence(); }
  DateTime Now() { return term_.Now(); }
  void Delay(int ms) { term_.Sleep(ms); }
  void Refresh() { term_.Present(cells_, cursor_); }
  // Refresh, unless this made kMaxRatedRefreshes presents within the last second already:
  // for output that changes faster than it can be read. Returns whether it presented; what is
  // held back is shown by the next present of any kind.
  static constexpr int kMaxRatedRefreshes = 20;
  bool RefreshAtMost20PerSecond();
  void RestoreScreenMode();

 private:
  struct SavedWindow {
    int x1, y1, x2, y2;     // the saved rectangle (frame and shadow)
    int tx1, ty1, tx2, ty2;  // the teletype area inside the frame
    std::vector<Cell> under;
    CursorState cursor;
  };

  void Put(int x, int y, std::uint8_t ch, std::uint8_t attr);
  void Shadow(int x1, int y1, int x2, int y2);
  void CheckSignal();
  // One input event turned into a key code; returns false when it gives none.
  bool Decode(const TermEvent& ev, std::uint8_t& code, bool& extended);
  [[noreturn]] void TerminalGone();

  Terminal& term_;
  bool colour_;
  CellBuffer cells_;
  CursorState cursor_;
  std::vector<SavedWindow> windows_;
  int default_fg_ = 7, default_bg_ = 0;
  bool last_extended_ = false;
  std::function<void()> idle_;
  std::function<void()> before_wait_;
  bool pointer_known_ = false;
  int pointer_x_ = 40, pointer_y_ = 13;  // last pointer position seen
  int anchor_x_ = 40, anchor_y_ = 13;    // where the pointer was "parked"
  // The times of the last rated presents (steady clock, ms), oldest at rated_next_.
  std::int64_t rated_[kMaxRatedRefreshes] = {};
  int rated_next_ = 0;
  int rated_count_ = 0;
};

}  // namespace qb
