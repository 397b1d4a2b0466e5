// Help screens: the general help (F1 in browse and search mode), made of the notes of browse
// mode's key table and a few lines of prose, and the card form's key hook, which shows the
// input screen help on F1 and opens the note pad on F5. Both hook keys are
// consumed (set to 0) so that the form engine does nothing with them; every other key is left
// alone, and neither the field nor a redisplay is asked for.
#pragma once

#include <cstdint>

#include "ui/input_help.h"

namespace qb {

class Application;

// The general help window in message colours until a key is pressed (which is not acted on);
// the window is then closed.
void GeneralHelp(Application& app);

// Installs InputHelpHook as the key hook of the current table (the card form).
void AssignInputHelpHook(Application& app);

// The key hook of the card form: F1 shows the input screen help until a key is pressed, F5
// runs the note pad, which makes the card form current again when it ends.
void InputHelpHook(Application& app, std::uint8_t& key, int& field, int& redisplay);

}  // namespace qb
