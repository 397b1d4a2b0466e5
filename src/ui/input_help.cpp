/*
 * Draws help in a guarded window that lasts until the function returns. The message colours become
 * the defaults first because the help lines are written without colours of their own.
 */
#include "ui/input_help.h"

#include "ui/window_guard.h"

namespace qb {

void ShowInputHelp(Dialogue& dialogue, std::string_view title, std::span<const HelpLine> lines) {
  ScreenKit& kit = dialogue.kit;
  const ColourScheme& s = dialogue.scheme();
  WindowGuard window(kit, 7, 3, 74, 22, s.MessageText, s.MessageBack, 7);
  kit.PlaceCursor(1, 1);
  kit.SetDefaultColours(s.MessageText, s.MessageBack);
  kit.PutCentred(4, s.MessageText, s.MessageBack, title);
  for (const HelpLine& h : lines) kit.PutTextDefault(10, h.line, h.text);
  kit.ReadKeyCode();
  kit.SetDefaultColours(s.CardText, s.CardBack);
}

}  // namespace qb
