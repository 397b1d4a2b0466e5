// ExchangeContext: what export and import work with, handed to them by their owner (the
// application): the dialogue pieces, the pick list of the field mapping, the store for the
// text files and lists, and the card file.
#pragma once

#include "cards/card_file.h"
#include "ui/dialogue.h"
#include "ui/pick_list.h"

namespace qb {

struct ExchangeContext : Dialogue {
  PickList& pick;
  RecordStore& store;
  CardFile& cardfile;
};

}  // namespace qb
