// The cards a print run works on: the tagged cards in the index order the user picks. The three
// lists belong to the run and are destroyed however it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "cards/card_indexes.h"
#include "cards/card_file.h"
#include "cards/card_list.h"

namespace qb {

struct PrintContext;

struct OutputCards {
  explicit OutputCards(CardFile& cards) : tagged(cards.NewList()), sorted(cards.NewList()), selection(cards.NewList()) {}
  CardList tagged, sorted, selection;
};

// The sort-order words of reports and envelopes, and of labels.
inline constexpr std::string_view kReportOrderWords =
    "^Last_Name Company City State Zip_Code Code Note Phone Address";
inline constexpr std::string_view kLabelOrderWords =
    "^Last_Name Company City State Zip_Code Code Note Area_Code Address";

// Scans the tagged cards, asks for the sort order and intersects: cards.selection holds the
// tagged cards in that order. False when the user cancelled.
bool SelectOutputCards(PrintContext& app, std::string_view words, OutputCards& cards);

// The index of sort-order entry 1..9; none for any other entry.
std::optional<CardIndex> SortIndexOf(int entry);

}  // namespace qb
