#include "cli/card_folder.h"

#include <string>

namespace qb::cli {

CardFolder::CardFolder(const CommandContext& ctx) : console_(ctx.err), cards_(&console_), folder_(ctx.folder) {
  cards_.SetFileRecorder(ctx.recorder);
}

Status CardFolder::Open(Access access) {
  if (access != Access::Read) held_ = lock_.Acquire(".");
  if (!held_ && (access == Access::Change || access == Access::Create)) {
    return Status::Failed("the card file in " + folder_ +
                          " is open in another copy of the program; close it there first");
  }
  const bool present = cards_.FilePresent(kCardDataFile);
  if (!present && access != Access::Create) {
    return {Status::Kind::kOpenFailed,
            "no card file in " + folder_ + " (" + std::string(kCardDataFile) + " is missing)"};
  }
  cards_.SetMaxOpenFiles(4);
  // Holding the folder, the command clears away the lists' files a killed run left there.
  if (held_) cards_.RemoveLeftoverLists();
  if (access == Access::Create) cards_.CreateMissingFiles();
  return {};
}

void CardFolder::Finish() {
  cards_.FlushAll();
  cards_.CloseAll();
}

Result<std::vector<RecordNumber>> CardFolder::CardsInOrder(CardIndex index, bool tagged_only) {
  if (Status present = RequireIndex(index); !present.ok()) return present;
  if (Status present = RequireIndex(CardIndex::Tag); !present.ok()) return present;
  CardList scope = cards_.NewList(), sorted = cards_.NewList(), both = cards_.NewList();
  cards_.ListByTag(tagged_only, scope);
  cards_.ListInOrder(index, sorted);
  cards_.Intersect(sorted, scope, both);
  return both.Numbers();
}

Status CardFolder::RequireIndex(CardIndex index) {
  if (cards_.FilePresent(FileOf(index))) return {};
  return {Status::Kind::kOpenFailed,
          std::string(FileOf(index)) + " is missing in " + folder_ + " (quillonderbrook reindex rebuilds it)"};
}

}  // namespace qb::cli
