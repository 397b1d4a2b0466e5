/*
 * Opens the card file of the current folder for one command and closes it again. Open takes the
 * lock if the access asks for it, looks for card.dat and, for changes, runs Recover before it
 * opens the contact store. From BeginRun on, run_ records that a run has to be ended: Finish does
 * so after committing and writing, and the destructor does so without committing when Finish was
 * not reached or did not get through. File names are relative, so the process must already be in
 * the folder; folder_ serves the messages here.
 */
#include "cli/card_folder.h"

#include <string>

#include "cli/progress.h"

namespace qb::cli {

CardFolder::CardFolder(const CommandContext& ctx)
    : ctx_(ctx), console_(ctx.err), cards_(&console_), contacts_(""), keeper_(cards_, contacts_), folder_(ctx.folder) {
  cards_.SetFileRecorder(ctx.recorder);
}

CardFolder::~CardFolder() {
  keeper_.Close();
  if (!run_) return;
  // The destructor may run while another exception unwinds, and one thrown out of it would end the
  // process.
  try {
    cards_.CloseAll();
    cards_.EndRun();
  } catch (...) {
  }
}

Status CardFolder::Open(Access access) {
  const bool changes = access == Access::Change || access == Access::Create || access == Access::Rebuild;
  // A lock that cannot be had stops only the changing accesses; ReadHoldIfFree goes on with held_
  // false.
  if (access != Access::Read) held_ = lock_.Acquire(".");
  if (!held_ && changes) {
    return Status::Failed("the card file in " + folder_ +
                          " is open in another copy of the program; close it there first");
  }
  const bool present = cards_.FilePresent(kCardDataFile);
  if (!present && access != Access::Create) {
    return {Status::Kind::kOpenFailed,
            "no card file in " + folder_ + " (" + std::string(kCardDataFile) + " is missing)"};
  }
  cards_.SetMaxOpenFiles(4);
  // Holding the folder, the command clears away the lists' files a killed run left there (a
  // run that changes the card file does so as it begins).
  if (held_ && !changes) cards_.RemoveLeftoverLists();
  if (changes) Recover(access);
  if (access == Access::Rebuild) return {};
  const Status contacts = changes ? keeper_.Open() : keeper_.OpenForReading();
  if (!contacts.ok()) {
    // A message that already begins with the side store's file name is passed on as it is; others
    // get the contact store's name in front.
    if (contacts.message().starts_with(std::string(kSideStoreFile))) return contacts;
    return contacts.WithMessage(std::string(kContactStoreFile) + ": " + contacts.message());
  }
  return {};
}

void CardFolder::Recover(Access access) {
  // A QB_SYNC value that gives no mode falls back to full here; RunCommandLine refuses such a
  // value before a command starts.
  cards_.SetSyncMode(SyncModeFromEnvironment().value_or(SyncMode::kFull));
  const CardFile::RunStart start = cards_.BeginRun(kJournalName);
  run_ = true;
  if (start.change_completed) ctx_.Say("the change the last run left unfinished is completed");
  if (access == Access::Rebuild) return;
  cards_.CreateMissingFiles();
  const CardFile::Rebuild rebuild = cards_.IndexesToRebuild(start);
  if (rebuild == CardFile::Rebuild::kNone) return;
  {
    const std::int32_t count = cards_.CountCards();
    Progress progress(ctx_.err, "reindex", 11, count);
    CardList all = cards_.NewList();
    CardRecord card;
    cards_.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  }
  ctx_.Say(rebuild == CardFile::Rebuild::kOutOfStep
               ? "the indexes were out of step with card.dat: rebuilt first"
               : "the last run did not end properly and left the indexes out of step: rebuilt first");
}

void CardFolder::Finish() {
  cards_.CommitPending();
  keeper_.Close();
  cards_.FlushAll();
  // Full, every commit was on the disk before it returned.
  if (run_ && cards_.sync_mode() == SyncMode::kNormal) cards_.Sync();
  cards_.CloseAll();
  if (run_) {
    cards_.EndRun();
    run_ = false;
  }
}

Result<std::vector<RecordNumber>> CardFolder::CardsInOrder(CardIndex index, bool tagged_only) {
  if (Status present = RequireIndex(index); !present.ok()) return present;
  // The tag index is needed even when tagged_only is false, because ListByTag makes the scope in
  // both cases.
  if (Status present = RequireIndex(CardIndex::Tag); !present.ok()) return present;
  CardList scope = cards_.NewList(), sorted = cards_.NewList(), both = cards_.NewList();
  cards_.ListByTag(tagged_only, scope);
  cards_.ListInOrder(index, sorted);
  // The order comes from the sorted list: 7, 3, 9 within a scope of 3 and 7 gives 7, 3.
  cards_.Intersect(sorted, scope, both);
  return both.Numbers();
}

Status CardFolder::RequireIndex(CardIndex index) {
  if (cards_.FilePresent(FileOf(index))) return {};
  return {Status::Kind::kOpenFailed,
          std::string(FileOf(index)) + " is missing in " + folder_ + " (quillonderbrook reindex rebuilds it)"};
}

std::string BatchesLine(const std::vector<std::size_t>& batches) {
  if (batches.size() < 2) return {};
  std::string line = "in " + std::to_string(batches.size()) + " batches, each saved whole: ";
  for (std::size_t i = 0; i < batches.size();) {
    // Only neighbours of equal size are counted together, so 1000, 500, 1000 gives "1 of 1000
    // cards, 1 of 500 cards, 1 of 1000 cards".
    std::size_t same = 1;
    while (i + same < batches.size() && batches[i + same] == batches[i]) ++same;
    if (i > 0) line += ", ";
    line += std::to_string(same) + " of " + std::to_string(batches[i]) + (batches[i] == 1 ? " card" : " cards");
    i += same;
  }
  return line;
}

}  // namespace qb::cli
