#include "app/help_screens.h"

#include <array>
#include <string>
#include <string_view>

#include "app/application.h"
#include "screen/key_codes.h"
#include "ui/window_guard.h"

namespace qb {
namespace {

using keys::kF1;
using keys::kF5;

// The lines of the general help that are no one key's note: the Alt keys as a family, the card
// form's F10 and where the menu can be called. The rest are the notes of browse mode's keys.
constexpr HelpLine kGeneralHelpProse[] = {
    {13, "Alt + First Letter of Menu Selection = Menu (ie Alt + U)"},
    {19, "F10 ......... Save card (after add or edit operation)"},
    {20, "NOTE : The menu can be called ONLY from the BROWSE Mode"},
};

// The general help's lines 1..25 (empty where nothing is written): the prose and every note
// of browse mode's keys, each at its column (the gap before it blank).
std::array<std::string, 26> GeneralHelpLines() {
  std::array<std::string, 26> lines;
  for (const HelpLine& h : kGeneralHelpProse) lines[static_cast<std::size_t>(h.line)] = h.text;
  for (const BrowseMode::Binding& b : BrowseMode::Bindings()) {
    int y = b.note.line;
    if (y == 0) continue;
    std::string_view text = b.note.text;
    const auto offset = static_cast<std::size_t>(b.note.column - kHelpNoteColumn);
    for (;;) {
      const std::size_t end = text.find('\n');
      const std::string_view piece = text.substr(0, end);
      std::string& line = lines[static_cast<std::size_t>(y)];
      if (line.size() < offset + piece.size()) line.resize(offset + piece.size(), ' ');
      line.replace(offset, piece.size(), piece);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
      ++y;
    }
  }
  return lines;
}

// The arrows are the PC characters 24 (up), 25 (down), 26 (right) and 27 (left).
constexpr HelpLine kInputHelp[] = {
    {6, "F10 ........... Save Card and Continue"},
    {7, "Esc ........... Leave Add or Edit mode (Don't save current Card)"},
    {8, "\x18\x19............. Move up and down to next input field"},
    {9, "\x1b\x1a............. Move cursor left and right in field"},
    {10, "Ctrl + \x1b or \x1a...Move left and right to next input field"},
    {11, "End ........... Move cursor to end of input field"},
    {12, "Home .......... Move cursor to start of input field"},
    {13, "Backspace ..... Delete character to left of cursor"},
    {14, "Del ........... Delete character to right of cursor"},
    {15, "Tab ........... Move cursor to next input field"},
    {16, "Shift + Tab ... Move cursor to previous input field"},
    {17, "Ins ........... Toggles insert on & off"},
    {18, "Enter ......... Move cursor to next input field"},
    {20, "Mouse ......... Right button - same as Esc"},
    {21, "      ......... Left button  - same as Enter"},
};

}  // namespace

void GeneralHelp(Application& app) {
  ScreenKit& kit = app.kit;
  const ColourScheme& s = app.scheme();
  WindowGuard window(kit, 8, 2, 74, 23, s.MessageText, s.MessageBack, 7);
  kit.SetDefaultColours(s.MessageText, s.MessageBack);
  kit.PutCentred(3, s.MessageText, s.MessageBack, "******* General Help Screen *******");
  const std::array<std::string, 26> lines = GeneralHelpLines();
  for (int y = 1; y <= 25; ++y)
    if (!lines[static_cast<std::size_t>(y)].empty())
      kit.PutTextDefault(kHelpNoteColumn, y, lines[static_cast<std::size_t>(y)]);
  kit.ReadKeyCode();
  kit.SetDefaultColours(s.CardText, s.CardBack);
}

void AssignInputHelpHook(Application& app) {
  // The lambda holds app by reference, so the Application must exist for as long as the hook stays
  // installed.
  app.forms.Assign_Key_Hook(
      [&app](std::uint8_t& key, int& field, int& redisplay) { InputHelpHook(app, key, field, redisplay); });
}

void InputHelpHook(Application& app, std::uint8_t& key, int& /*field*/, int& /*redisplay*/) {
  switch (key) {
    case kF1:
      key = 0;
      ShowInputHelp(app.dialogue, "******* Input Screen Help *******", kInputHelp);
      return;
    case kF5:
      // The key is cleared only after the note pad returns, so it is 0 whatever was stored in the
      // referenced variable meanwhile.
      app.notepad.OpenNotePad();
      key = 0;
      return;
    default:
      return;
  }
}

}  // namespace qb
