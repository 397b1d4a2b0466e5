// reindex: the eleven indexes rebuilt from card.dat, as Utilities -> Reindex rebuilds them.
#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/progress.h"

namespace qb::cli {

namespace {

int RunReindex(CommandContext& ctx) {
  Arguments args(ctx.arguments, {});
  args.RequireOperands(0, 0, "");
  CardFolder folder(ctx, CardFolder::Access::Change);
  CardFile& cards = folder.cards();
  const std::int32_t count = cards.CountCards();
  Progress progress(ctx.err, "reindex", 11, count);
  CardList all = cards.NewList();
  CardRecord card;
  cards.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  progress.Show(11);
  folder.Finish();
  ctx.Say("rebuilt the 11 indexes over " + std::to_string(count) + (count == 1 ? " card" : " cards"));
  return kExitSuccess;
}

}  // namespace

extern const Command kReindexCommand{"reindex", "reindex",
                                     "rebuild the eleven indexes from card.dat, as Utilities -> Reindex does",
                                     {}, &RunReindex};

}  // namespace qb::cli
