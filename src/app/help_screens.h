// Help screens: the general help (F1 in browse and search mode) and the card form's key hook,
// which shows the input screen help on F1 and opens the note pad on F5. Both consume the key
// (set it to 0) so that the form engine does nothing with it; every other key is left alone.
#pragma once

#include <cstdint>

namespace qb {

class Application;

// Installs InputHelpHook as the key hook of the current table (the card form).
void AssignInputHelpHook(Application& app);

// The key hook of the card form. The field and the redisplay request are never changed.
void InputHelpHook(Application& app, std::uint8_t& key, int& field, int& redisplay);

}  // namespace qb
