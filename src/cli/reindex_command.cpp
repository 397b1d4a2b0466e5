// reindex: the eleven indexes rebuilt from card.dat, as Utilities -> Reindex rebuilds them.
#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/progress.h"

namespace qb::cli {

namespace {

Status RunReindex(CommandContext& ctx, const Arguments& args) {
  if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
  CardFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Rebuild); !opened.ok()) return opened;
  CardFile& cards = folder.cards();
  const std::int32_t count = cards.CountCards();
  // The steps are the 11 indexes, but the card count decides whether the bar is drawn: 11 alone
  // could not pass the threshold of 5000.
  Progress progress(ctx.err, "reindex", 11, count);
  CardList all = cards.NewList();
  CardRecord card;
  // A pass counts as done only when the next one reports, so pass 11 shows 10 of 11, or 90
  // percent, and the call after the rebuild brings 100.
  const std::int32_t not_cards =
      cards.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  progress.Show(11);
  folder.Finish();
  // The count dates from before the rebuild, so records found to hold no card come off it: 100
  // counted with 3 such records leave 97.
  const std::int32_t indexed = count - not_cards;
  ctx.Say("rebuilt the 11 indexes over " + std::to_string(indexed) + (indexed == 1 ? " card" : " cards") +
          (not_cards > 0 ? "; " + std::to_string(not_cards) + (not_cards == 1 ? " record" : " records") +
                               " of card.dat that held no card deleted" : ""));
  return {};
}

}  // namespace

extern const Command kReindexCommand{"reindex", "reindex",
                                     "rebuild the eleven indexes from card.dat, as Utilities -> Reindex does",
                                     {}, &RunReindex};

}  // namespace qb::cli
