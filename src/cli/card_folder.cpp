#include "cli/card_folder.h"

#include <string>

#include "store/owned_list.h"

namespace qb::cli {

CardFolder::CardFolder(const CommandContext& ctx)
    : console_(ctx.err), store_(&console_), cards_(store_), folder_(ctx.folder) {}

Status CardFolder::Open(Access access) {
  if (access != Access::Read) held_ = lock_.Acquire(".");
  if (!held_ && (access == Access::Change || access == Access::Create)) {
    return Status::Failed("the card file in " + folder_ + " is open in another copy of the program; close it there first");
  }
  const bool present = store_.FilePresent(kCardDataFile);
  if (!present && access != Access::Create) {
    return {Status::Kind::kOpenFailed,
            "no card file in " + folder_ + " (" + std::string(kCardDataFile) + " is missing)"};
  }
  store_.SetMaxOpenFiles(4);
  if (access == Access::Create) cards_.CreateMissingFiles();
  return {};
}

void CardFolder::Finish() {
  store_.FlushAllBuffers();
  store_.CloseAllFiles();
}

std::vector<RecordNumber> CardFolder::TakeList(RecordList& list) {
  std::vector<RecordNumber> out;
  out.reserve(static_cast<std::size_t>(store_.ListSize(list)));
  for (RecordNumber r = store_.FirstInList(list); r != 0; r = store_.NextInList(list)) out.push_back(r);
  store_.DestroyList(list);
  return out;
}

Result<std::vector<RecordNumber>> CardFolder::CardsInOrder(CardIndex index, bool tagged_only) {
  if (Status present = RequireIndex(index); !present.ok()) return present;
  if (Status present = RequireIndex(CardIndex::Tag); !present.ok()) return present;
  OwnedList scope(store_), sorted(store_), both(store_);
  cards_.ListByTag(tagged_only, scope.list);
  cards_.ListInOrder(index, sorted.list);
  store_.IntersectLists(sorted.list, scope.list, both.list);
  return TakeList(both.list);
}

std::vector<std::string> CardFolder::MissingIndexes() {
  std::vector<std::string> missing;
  for (const CardIndexInfo& info : kCardIndexes)
    if (!store_.FilePresent(info.file)) missing.emplace_back(info.file);
  return missing;
}

Status CardFolder::RequireIndex(CardIndex index) {
  if (store_.FilePresent(FileOf(index))) return {};
  return {Status::Kind::kOpenFailed,
          std::string(FileOf(index)) + " is missing in " + folder_ + " (quillonderbrook reindex rebuilds it)"};
}

}  // namespace qb::cli
