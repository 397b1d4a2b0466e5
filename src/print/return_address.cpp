/*
 * Edits the sender's four lines in place, one prompt per screen row from 10 to 13.
 */
#include "print/return_address.h"

#include <string>

#include "print/print_context.h"
#include "ui/window_guard.h"
#include "ui/yes_no_question.h"

namespace qb {

bool EnterReturnAddress(PrintContext& app, ReturnAddress& lines) {
  const ColourScheme& s = app.scheme();
  app.kit.PlaceCursor(1, 1);
  {
    WindowGuard window(app.kit, 4, 8, 74, 15, s.PromptText, s.PromptBack, 7);
    for (int i = 0; i < 4; ++i) {
      const std::string prompt = "Line " + std::to_string(i + 1) + ": ";
      app.input.ReadLineUpper(5, 10 + i, 60, prompt, 0, lines[static_cast<std::size_t>(i)]);
    }
  }
  const std::uint8_t key = app.input.InputLastKey;
  return !IsCancel(key);
}

}  // namespace qb
