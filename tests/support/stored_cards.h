// StoredCards: the cards of card.dat in the current directory by record number, read by a card file
// of their own after a run (so nothing the run's pool still holds is seen).
#pragma once

#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_record.h"

namespace qb::test {

inline std::vector<std::pair<RecordNumber, CardRecord>> StoredCards() {
  CardFile file;
  CardList all = file.NewList();
  file.ListRecords(all);
  std::vector<std::pair<RecordNumber, CardRecord>> cards;
  for (RecordNumber r : all) {
    CardRecord c;
    file.GetCard(r, c);
    cards.emplace_back(r, c);
  }
  return cards;
}

}  // namespace qb::test
