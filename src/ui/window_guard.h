// WindowGuard: one window of the screen kit, opened by the constructor and closed when the
// guard goes out of scope or by Close(), whichever comes first, so that every return closes
// it. When the scope is left by an exception (the program is ending), the window is left
// open, as it would be without the guard: the shutdown that follows gives back the screen.
#pragma once

#include <exception>

#include "screen/screen_kit.h"

namespace qb {

class WindowGuard {
 public:
  WindowGuard(ScreenKit& kit, int x1, int y1, int x2, int y2, int fg, int bg, int style)
      : kit_(kit), exceptions_(std::uncaught_exceptions()) {
    kit_.OpenWindow(x1, y1, x2, y2, fg, bg, style);
  }
  ~WindowGuard() {
    if (open_ && std::uncaught_exceptions() == exceptions_) kit_.CloseWindow();
  }
  WindowGuard(const WindowGuard&) = delete;
  WindowGuard& operator=(const WindowGuard&) = delete;

  // Closes the window now; the guard then does nothing more.
  void Close() {
    if (!open_) return;
    open_ = false;
    kit_.CloseWindow();
  }

 private:
  ScreenKit& kit_;
  int exceptions_;
  bool open_ = true;
};

}  // namespace qb
