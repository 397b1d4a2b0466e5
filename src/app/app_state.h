// AppState: the state every card operation shares, alive for the whole run.
#pragma once

#include <cstdint>

#include "cards/card_record.h"
#include "store/record_list.h"

namespace qb {

struct AppState {
  CardRecord CurrentCard;         // the card on the screen; the card form edits its members
  RecordNumber CurrentRecord = 0; // its record number in card.dat; 0 = none
  RecordNumber SavedRecord = 0;   // kept aside during searches and whole-list walks
  RecordList BrowseList;          // every card, in last-name order
  RecordList SearchList;          // the cards the last search found
  RecordList ZoomList;            // the cards of a letter zoom; all records during a rebuild
  RecordList WorkListA, WorkListB;  // only while BrowseList is being rebuilt
  std::uint8_t MenuPick = 0, SubPick = 0;  // the remembered menu position
  std::uint8_t LastBrowseKey = 0;
};

}  // namespace qb
