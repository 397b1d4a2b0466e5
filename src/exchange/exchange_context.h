// ExchangeContext: what export and import work with, handed to them by their owner (the
// application): the dialogue pieces, the pick list of the field mapping, and the card file
// (the cards, their lists and the text files beside them).
#pragma once

#include "cards/card_file.h"
#include "ui/dialogue.h"
#include "ui/pick_list.h"

namespace qb {

struct ExchangeContext : Dialogue {
  PickList& pick;
  CardFile& cardfile;
};

}  // namespace qb
