// AppState: the state every card operation shares, alive for the whole run.
#pragma once

#include <cstdint>

#include "cards/card_file.h"
#include "cards/card_list.h"
#include "cards/card_record.h"

namespace qb {

struct AppState {
  explicit AppState(CardFile& cards)
      : BrowseList(cards.NewList()), SearchList(cards.NewList()), ZoomList(cards.NewList()),
        WorkListA(cards.NewList()), WorkListB(cards.NewList()) {}

  // Shutdown: the five lists emptied, their files deleted.
  void ReleaseLists() {
    BrowseList.Clear();
    SearchList.Clear();
    ZoomList.Clear();
    WorkListA.Clear();
    WorkListB.Clear();
  }

  CardRecord CurrentCard;         // the card on the screen; the card form edits its members
  RecordNumber CurrentRecord = 0; // its record number in card.dat; 0 = none
  RecordNumber SavedRecord = 0;   // kept aside during searches and whole-list walks
  CardList BrowseList;            // every card, in last-name order
  CardList SearchList;            // the cards the last search found
  CardList ZoomList;              // the cards of a letter zoom; all records during a rebuild
  CardList WorkListA, WorkListB;  // only while BrowseList is being rebuilt
  std::uint8_t MenuPick = 0, SubPick = 0;  // the remembered menu position
  std::uint8_t LastBrowseKey = 0;
};

}  // namespace qb
