// NotePad: the two-page note pad kept as one 744-byte record in notepad.dat, edited in form
// table 2 over whatever screen is showing and stored only when the edit ends with F10. The
// in-memory record is reloaded from the file at every opening, so Esc drops the changes.
// notepad.dat is flushed, its pages released and the file closed at the end of each opening.
#pragma once

#include <cstdint>

#include <string_view>

#include "cards/card_indexes.h"
#include "notepad/note_pad_record.h"

namespace qb {

static_assert(kNotePadRecordSize == kNotePadRecordLength, "notepad.dat is made with the record's length");

struct NotePadContext;

class NotePad {
 public:
  static constexpr std::string_view kFileName = kNotePadFile;

  explicit NotePad(NotePadContext& app) : app_(app) {}

  // Form table 2: 24 fields of 30 "!" positions bound to the lines of Record, in one ring
  // (Down, Tab and Enter walk 1..24 and back to 1). The tables and the card form in table 1
  // must be defined first; table 2 is left current.
  void DefineForm();

  // Runs the note pad and returns (F5 in browse mode, in search mode and in the card form).
  // Switches to table 2 and back to table 1 itself, and leaves Last_Key at 0 so that the
  // caller does not act on the key that ended the note pad.
  void OpenNotePad();

  // The key hook of table 2: on F1 shows the note pad help, waits for a key, and sets the key
  // to 0 so that the form engine ignores it. Every other key is left alone.
  void NotePadHelpHook(std::uint8_t& key, int& field, int& redisplay);

  // The note pad record of the run: the lines the fields of table 2 edit.
  NotePadRecord Record;

 private:
  void DrawFrame();
  void CloseFrame();

  NotePadContext& app_;
};

}  // namespace qb
