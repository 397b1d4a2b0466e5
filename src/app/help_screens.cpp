/*
 * Shows two fixed help texts and takes two keys away from the card form. GeneralHelp draws its
 * table in a window of its own, while the input help table is handed to ShowInputHelp.
 * AssignInputHelpHook registers a lambda that passes the form engine's key by reference to
 * InputHelpHook, and the hook answers the engine by changing that key.
 */
#include "app/help_screens.h"

#include "app/application.h"
#include "screen/key_codes.h"
#include "ui/window_guard.h"

namespace qb {
namespace {

using keys::kF1;
using keys::kF5;

// The arrows are the PC characters 24 (up), 25 (down), 26 (right) and 27 (left).
constexpr HelpLine kGeneralHelp[] = {
    {5, "Ctrl + D .... Delete displayed Card"},
    {6, "Ctrl + E .... Edit displayed Card"},
    {7, "Ctrl + T .... Tag or Un-Tag displayed Card"},
    {8, "Ctrl + Q .... Quit"},
    {9, "Ctrl + End .. Remove all Tags (in current list)"},
    {10, "Ctrl + Home . Tag all Cards (in current list)"},
    {11, "Ctrl + R .... Remove ALL tags and Re-Tag cards in current list"},
    {12, "Ctrl + S .... Save new or changed cards to disk"},
    {13, "Alt + First Letter of Menu Selection = Menu (ie Alt + U)"},
    {14, "PgUp ........ Previous Card"},
    {15, "PgDn ........ Next Card                 F1=Help"},
    {16, "\x18............ Previous Card             F5=Note Pad"},
    {17, "\x19............ Next Card"},
    {18, "Esc ......... Toggle Menu on & off / Abort current operation"},
    {19, "F10 ......... Save card (after add or edit operation)"},
    {20, "NOTE : The menu can be called ONLY from the BROWSE Mode"},
    {21, "In BROWSE Mode, pressing any letter will Zoom to the first"},
    {22, "card with a last name starting with that letter."},
};

// Row 19 is left out to set the two mouse rows apart. A hex escape swallows every hex digit after
// it, so an arrow code must be followed by a dot, a space or another escape, not directly by a
// digit or a letter from A to F.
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
  // The window spans columns 8 to 74, so text starting at column 11 has 63 columns before the
  // frame at 74; a longer line would run over it.
  for (const HelpLine& h : kGeneralHelp) kit.PutTextDefault(11, h.line, h.text);
  kit.ReadKeyCode();
  // The default colours belong to the shared kit and outlive this window, so they go back to the
  // card's colours here.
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
