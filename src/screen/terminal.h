// Terminal: what the screen kit needs of a display and keyboard. Two backends implement it:
// the real terminal on ncursesw and a headless one for tests. A backend shows a whole cell
// buffer, delivers input events, plays tones and tells the time; the kit does the rest.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "screen/cell_buffer.h"

namespace qb {

struct TermEvent {
  enum class Kind {
    None,        // the wait timed out
    Key,         // a key: extended keys carry their keyboard scan code
    MouseMove,   // the pointer is now at (x, y)
    MouseLeft,   // left button pressed
    MouseRight,  // right button pressed
    Closed,      // the terminal is gone (end of input or a read error)
    Quit,        // the user asked to end the program where the screen cannot be shown
  };
  Kind kind = Kind::None;
  bool extended = false;
  std::uint8_t value = 0;  // character code, or scan code when extended
  int x = 0, y = 0;        // pointer position for mouse events
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // True when the display shows colours.
  virtual bool HasColour() const = 0;
  // Makes the display show these cells and this cursor.
  virtual void Present(const CellBuffer& cells, const CursorState& cursor) = 0;
  // Waits up to timeout_ms for one input event; Kind::None when none came.
  virtual TermEvent Poll(int timeout_ms) = 0;
  // Discards input that is waiting.
  virtual void FlushInput() = 0;
  // A tone of hz for ms milliseconds (the bell where tones cannot be played). Tones that
  // follow each other are one sound, up until Silence.
  virtual void Tone(int hz, int ms) = 0;
  // The speaker off: the sound has ended, and the next tone begins another (another bell).
  virtual void Silence() = 0;
  virtual DateTime Now() = 0;
  virtual void Sleep(int ms) = 0;
  // Gives the terminal back as it was found. Idempotent.
  virtual void Restore() = 0;
};

}  // namespace qb
