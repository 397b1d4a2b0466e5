// StoredCards: the cards of card.dat in the current directory by record number, read by a store
// of their own after a run (so nothing the run's pool still holds is seen).
#pragma once

#include <utility>
#include <vector>

#include "cards/card_record.h"
#include "store/record_store.h"

namespace qb::test {

inline std::vector<std::pair<RecordNumber, CardRecord>> StoredCards() {
  RecordStore store;
  RecordList all;
  store.ListDataRecords("card.dat", all);
  std::vector<std::pair<RecordNumber, CardRecord>> cards;
  for (RecordNumber r = store.FirstInList(all); r != 0; r = store.NextInList(all)) {
    CardRecord c;
    store.GetDataRecord("card.dat", r, c);
    cards.emplace_back(r, c);
  }
  store.DestroyList(all);
  return cards;
}

}  // namespace qb::test
