// ErrorConsole: where the record store writes its catastrophic I/O error report. The
// application connects it to the screen (lines at the cursor, then a key); tests record it.
#pragma once

#include <string_view>

namespace qb {

class ErrorConsole {
 public:
  virtual ~ErrorConsole() = default;
  // Writes one line of text followed by a line break, at the cursor.
  virtual void WriteLine(std::string_view text) = 0;
  // A line shown after the report's own lines, set apart from them (what became of the
  // change that failed). Consoles that have no room for it may leave it out.
  virtual void WriteNote(std::string_view /*text*/) {}
  // Waits until a key is pressed.
  virtual void WaitForKey() = 0;
};

}  // namespace qb
