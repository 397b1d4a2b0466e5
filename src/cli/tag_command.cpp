// tag and untag: the tag mark set or cleared on every card, or on the cards whose FIELD
// contains TEXT; each changed card's tag key changes with it, as Ctrl+T changes it.
#include "cli/arguments.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/card_match.h"
#include "cli/command.h"
#include "cli/progress.h"

namespace qb::cli {

namespace {

constexpr Option kOptions[] = {
    {"--all", "", "every card"},
    {"--field", "FIELD", "the cards whose FIELD contains TEXT", &FieldNames},
};

// `mark` is 1 for tag and 0 for untag, and is the very value stored in TagMark. A `match` left
// empty stands for --all, so the loop needs no second flag. Options and operands are checked
// before the folder is opened, so bad usage ends before the card file is touched.
Status RunTagging(CommandContext& ctx, const Arguments& args, std::uint8_t mark) {
  std::optional<CardMatch> match;
  if (args.Has("--all")) {
    if (args.Has("--field")) return Status::Usage("--all and --field cannot go together");
    if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
  } else if (auto field = args.Value("--field")) {
    const Result<CardField> f = FieldNamed(*field, "--field");
    if (!f.ok()) return f.status();
    if (Status operands = args.RequireOperands(1, 1, "the TEXT the field must contain"); !operands.ok())
      return operands;
    match.emplace(*f, args.operands()[0]);
  } else {
    return Status::Usage("say which cards: --all, or --field FIELD TEXT");
  }

  CardFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Change); !opened.ok()) return opened;
  // The record numbers are collected before the first change, so SetTag, which changes tag keys,
  // works against a list already made.
  const Result<std::vector<RecordNumber>> listed = folder.CardsInOrder(CardIndex::LName, false);
  if (!listed.ok()) return listed.status();
  const std::vector<RecordNumber>& records = *listed;
  Progress progress(ctx.err, mark ? "tag" : "untag", static_cast<std::int64_t>(records.size()));
  std::int64_t matched = 0, changed = 0, done = 0;
  // The cards tagged are changes of a batch of them at a time.
  CardFile::Batches batches(folder.cards());
  for (RecordNumber r : records) {
    CardRecord card = folder.cards().GetCard(r);
    if (!match || (*match)(card)) {
      ++matched;
      // A card that has the mark already counts as matched but is not written again. With 10
      // matches, 3 of them tagged before, `changed` is 7 and the line reads "tagged 7 cards (3
      // cards already tagged) of 10 cards matching".
      if (card.TagMark != mark) {
        folder.cards().SetTag(r, card, mark);
        ++changed;
        // Stepped per card changed, not per card read, so cards left as they are add nothing to a
        // batch.
        batches.Step();
      }
    }
    progress.Show(++done);
  }
  // The last batch, perhaps part-filled, is ended while the folder is still in use; committed() is
  // read only after this.
  batches.Finish();
  folder.Finish();
  auto cards = [](std::int64_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); };
  ctx.Say(std::string(mark ? "tagged " : "untagged ") + cards(changed) +
          (matched > changed ? " (" + cards(matched - changed) + " already " + (mark ? "tagged" : "untagged") + ")" : "") +
          (match ? " of " + cards(matched) + " matching" : ""));
  if (const std::string line = BatchesLine(batches.committed()); !line.empty()) ctx.Say(line);
  return {};
}

Status RunTag(CommandContext& ctx, const Arguments& args) { return RunTagging(ctx, args, 1); }
Status RunUntag(CommandContext& ctx, const Arguments& args) { return RunTagging(ctx, args, 0); }

}  // namespace

extern const Command kTagCommand{"tag", "tag (--all | --field TEXT)",
                                 "tag every card, or the cards whose FIELD contains TEXT", kOptions, &RunTag};
extern const Command kUntagCommand{"untag", "untag (--all | --field TEXT)",
                                   "untag every card, or the cards whose FIELD contains TEXT", kOptions, &RunUntag};

}  // namespace qb::cli
