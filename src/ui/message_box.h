// Message boxes: a window with lines centred in it, held until a key (or a time) has passed,
// then closed; and a notice that stays up while some work runs and closes when it goes out of
// scope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dialogue.h"
#include "ui/window_guard.h"

namespace qb {

struct MessageLine {
  int y;             // the screen line, centred across the screen
  std::string text;
};

struct MessageBox {
  int left, top, right, bottom;   // the window, frame style 7
  std::uint8_t text, back;        // its colours, and those of every line
  std::vector<MessageLine> lines;
  int timeout_ms = 0;             // 0: held until a key; else until a key or this many ms
  int beeps = 0;                  // beeps once the window is open, before the lines show
};

// Opens the box, beeps, writes the lines, waits, and closes the box. The key that ended the
// wait is not acted on.
void ShowMessage(Dialogue& dialogue, const MessageBox& box);

// A window with its lines, shown at once (Refresh) and closed when the notice goes out of
// scope or by Close().
class Notice {
 public:
  Notice(ScreenKit& kit, int left, int top, int right, int bottom, std::uint8_t text, std::uint8_t back,
         const std::vector<MessageLine>& lines);
  void Close() { window_.Close(); }

 private:
  WindowGuard window_;
};

}  // namespace qb
