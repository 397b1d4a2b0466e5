// The help window of an input screen: a title and lines of key help over whatever is shown,
// until a key is pressed.
#pragma once

#include <span>
#include <string_view>

#include "ui/dialogue.h"

namespace qb {

struct HelpLine {
  int line;
  const char* text;
};

// The window (7, 3, 74, 22) in message colours: the title centred on line 4, the lines from
// column 10; waits for a key (not acted on), closes the window and leaves the card colours as
// the default colours.
void ShowInputHelp(Dialogue& dialogue, std::string_view title, std::span<const HelpLine> lines);

}  // namespace qb
