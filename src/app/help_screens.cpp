#include "app/help_screens.h"

#include "app/application.h"

namespace qb {
namespace {

constexpr std::uint8_t kF5 = 191;

}  // namespace

void AssignInputHelpHook(Application& app) {
  app.forms.Assign_Key_Hook(
      [&app](std::uint8_t& key, int& field, int& redisplay) { InputHelpHook(app, key, field, redisplay); });
}

void InputHelpHook(Application& app, std::uint8_t& key, int& /*field*/, int& /*redisplay*/) {
  if (key == kF5) {
    // The note pad makes the card form current again when it ends.
    app.notepad.OpenNotePad();
    key = 0;
  }
}

}  // namespace qb
