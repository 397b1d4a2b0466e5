/*
 * Narrows the tagged cards to the selection of a run: the chosen sort entry picks an index, the
 * cards are listed in its order, and that list is intersected with the tagged one.
 */
#include "print/output_cards.h"

#include <array>
#include <optional>

#include "print/print_context.h"
#include "print/choice_bar.h"
#include "ui/window_guard.h"

namespace qb {

std::optional<CardIndex> SortIndexOf(int entry) {
  // Follows the word order of both sort bars, so table and words must change together: entry 3 is
  // City, at position 2.
  static constexpr std::array<CardIndex, 9> kIndexes{
      CardIndex::LName, CardIndex::Company, CardIndex::City,  CardIndex::State, CardIndex::ZipCode,
      CardIndex::Code,  CardIndex::Notes,   CardIndex::Phone, CardIndex::Addr1};
  if (entry < 1 || entry > 9) return std::nullopt;
  return kIndexes[static_cast<std::size_t>(entry - 1)];
}

bool SelectOutputCards(PrintContext& app, std::string_view words, OutputCards& cards) {
  const ColourScheme& s = app.scheme();
  app.cardfile.ListTagged(cards.tagged);

  int entry = 0;
  {
    WindowGuard window(app.kit, 20, 8, 60, 20, s.PromptText, s.PromptBack, 7);
    app.kit.PutText(23, 15, s.PromptText, s.PromptBack, "* Press ESC to Abort *");
    entry = ChooseEntry(app, 28, 10, "Sort in Order by :   ", words, 1);
  }
  if (entry == 0) return false;

  if (const std::optional<CardIndex> index = SortIndexOf(entry)) app.cardfile.ListInOrder(*index, cards.sorted);
  app.cardfile.Intersect(cards.sorted, cards.tagged, cards.selection);
  return true;
}

}  // namespace qb
