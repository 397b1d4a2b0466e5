// PrintContext: what the Print menu's outputs work with, handed to them by their owner (the
// application): the dialogue pieces, the form engine (its Last_Key), the card file (the cards,
// their lists and the output files), and the two members of the application state the runs use.
#pragma once

#include "cards/card_file.h"
#include "ui/dialogue.h"
#include "ui/form_engine.h"

namespace qb {

struct PrintContext : Dialogue {
  struct State {
    CardRecord& CurrentCard;   // each card read for output passes through it
    RecordNumber& SavedRecord; // the card being output, 0 when a run ends
  };

  FormEngine& forms;
  CardFile& cardfile;
  State state;
};

}  // namespace qb
