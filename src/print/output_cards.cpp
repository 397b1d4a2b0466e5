#include "print/output_cards.h"

#include <array>
#include <span>

#include "app/application.h"
#include "print/choice_bar.h"
#include "store/index_ops.h"

namespace qb {

std::string_view SortIndexOf(int entry) {
  static constexpr std::array<std::string_view, 9> kIndexes{
      "lname.ndx", "company.ndx", "city.ndx", "state.ndx", "zipcode.ndx",
      "code.ndx",  "notes.ndx",   "phone.ndx", "addr1.ndx"};
  if (entry < 1 || entry > 9) return {};
  return kIndexes[static_cast<std::size_t>(entry - 1)];
}

bool SelectOutputCards(Application& app, std::string_view words, OutputCards& cards) {
  RecordStore& store = app.store;
  const ColourScheme& s = app.scheme();
  store.ScanIndex("tag.ndx", std::uint8_t{1}, kScanEqual, cards.tagged.list);

  app.kit.OpenWindow(20, 8, 60, 20, s.PromptText, s.PromptBack, 7);
  app.kit.PutText(23, 15, s.PromptText, s.PromptBack, "* Press ESC to Abort *");
  const int entry = ChooseEntry(app, 28, 10, "Sort in Order by :   ", words, 1);
  app.kit.CloseWindow();
  if (entry == 0) return false;

  const std::string_view index = SortIndexOf(entry);
  if (!index.empty())
    store.ScanIndex(index, std::span<const std::uint8_t>{}, kScanAll, cards.sorted.list);
  store.IntersectLists(cards.sorted.list, cards.tagged.list, cards.selection.list);
  return true;
}

}  // namespace qb
