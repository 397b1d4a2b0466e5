#include "notepad/note_pad.h"

#include <cstdint>
#include <span>
#include <string>

#include "notepad/note_pad_context.h"
#include "ui/input_help.h"
#include "screen/key_codes.h"

namespace qb {

namespace {

// The record's 744 bytes, as notepad.dat holds them.
std::span<std::uint8_t> BytesOf(NotePadRecord& record) {
  return {reinterpret_cast<std::uint8_t*>(&record), sizeof record};
}

using keys::kF1;
using keys::kF10;

// The arrows are the PC characters 24 (up), 25 (down), 26 (right) and 27 (left).
constexpr HelpLine kNotePadHelp[] = {
    {6, "F10 ........... Save Note and Continue"},
    {7, "Esc ........... Leave Note Pad (Don't save changes)"},
    {8, "\x18\x19............. Move up and down to next line"},
    {9, "\x1b\x1a............. Move cursor left and right in current line"},
    {10, "Ctrl + \x1b or \x1a...Move up or down to next line"},
    {11, "End ........... Move cursor to end of line"},
    {12, "Home .......... Move cursor to start of line"},
    {13, "Backspace ..... Delete character to left of cursor"},
    {14, "Del ........... Delete character to right of cursor"},
    {15, "Tab ........... Move cursor to next line"},
    {16, "Shift + Tab ... Move cursor to previous line"},
    {17, "Ins ........... Toggles insert on & off"},
    {18, "Enter ......... Move cursor to next line"},
    {20, "Mouse ......... Right button - same as Esc"},
    {21, "      ......... Left button  - same as Enter"},
};

// Field n of the note pad: lines 1-12 down the left page, 13-24 down the right one.
int FieldColumn(int n) { return n <= kNotePadLinesPerPage ? 10 : 42; }
int FieldLine(int n) { return n <= kNotePadLinesPerPage ? n + 8 : n - 4; }

}  // namespace

void NotePad::DefineForm() {
  FormEngine& f = app_.forms;
  f.Activate_Table(2);
  f.Create_Fields(kNotePadLines);
  app_.apply_form_settings();  // options, colours and Esc as in the card form
  // One ring: the next line down (and Tab, Enter) after 24 is 1, the one up before 1 is 24.
  for (int n = 1; n <= kNotePadLines; ++n) {
    const int before = n == 1 ? kNotePadLines : n - 1;
    const int after = n == kNotePadLines ? 1 : n + 1;
    f.Add_Field(n, before, after, before, after, FieldColumn(n), FieldLine(n));
  }
  const std::string picture(kNotePadLineLength, '!');
  for (int n = 1; n <= kNotePadLines; ++n) f.String_Field(n, Record.Line(n), picture);
}

void NotePad::DrawFrame() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  kit.OpenWindow(9, 5, 72, 8, s.ListingText, s.ListingBack, 3);
  kit.OpenWindow(9, 8, 40, 21, s.ListingText, s.ListingBack, 3);
  kit.OpenWindow(41, 8, 72, 21, s.ListingText, s.ListingBack, 3);
  kit.OpenWindow(20, 23, 60, 23, s.MessageText, s.MessageBack, 0);
  kit.PutCentred(23, s.MessageText, s.MessageBack, "F1=Help  F10=Save  ESC=Abort");
  kit.PutCentred(6, s.ListingText, s.ListingBack, "Note Pad");
  kit.PutCentredBetween(9, 40, 7, s.ListingText, s.ListingBack, "Page 1:");
  kit.PutCentredBetween(41, 72, 7, s.ListingText, s.ListingBack, "Page 2:");
}

void NotePad::CloseFrame() {
  for (int i = 0; i < 4; ++i) app_.kit.CloseWindow();
}

void NotePad::OpenNotePad() {
  FormEngine& f = app_.forms;
  CardFile& cards = app_.cardfile;
  f.Activate_Table(2);
  DrawFrame();

  // The pad as the file holds it: its first record in use, or empty lines when there is none.
  Record.Clear();
  const RecordNumber r = cards.ReadNotePad(BytesOf(Record));

  f.Display_All_Fields();
  f.Assign_Key_Hook([this](std::uint8_t& key, int& field, int& redisplay) { NotePadHelpHook(key, field, redisplay); });
  f.Process_Input(1);

  // Only F10 reaches the file; after Esc or the right button the next opening reads the old
  // pad again.
  if (f.Last_Key == kF10) cards.SaveNotePad(r, BytesOf(Record));
  cards.ReleaseNotePad();

  CloseFrame();
  f.Activate_Table(1);
  f.Last_Key = 0;
}

void NotePad::NotePadHelpHook(std::uint8_t& key, int& /*field*/, int& /*redisplay*/) {
  if (key != kF1) return;
  key = 0;
  ShowInputHelp(app_, "******* Note Pad Help *******", kNotePadHelp);
}

}  // namespace qb
