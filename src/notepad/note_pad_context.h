// NotePadContext: what the note pad works with, handed to it by its owner (the application):
// the dialogue pieces, the form engine whose table 2 it defines and runs, the card file holding
// notepad.dat, and the field settings it shares with the card form.
#pragma once

#include <functional>

#include "cards/card_file.h"
#include "ui/dialogue.h"
#include "ui/form_engine.h"

namespace qb {

struct NotePadContext : Dialogue {
  FormEngine& forms;
  CardFile& cardfile;
  // Sets the current table's field options, colours and Esc as the card form has them.
  std::function<void()> apply_form_settings;
};

}  // namespace qb
