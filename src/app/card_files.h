// CardFiles: the application's side of the card file (cards/card_file.h): the run begun and
// the files created when missing at start-up; BrowseList loaded in last-name order; the page
// pool sized from the free memory; the files healed when the last run did not end cleanly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cards/card_file.h"
#include "cards/card_indexes.h"

namespace qb {

class Application;

class CardFiles {
 public:
  explicit CardFiles(Application& app) : app_(app) {}

  void CreateMissingFiles();
  // Loads BrowseList behind a "Please Stand-by" window, has the store learn the indexes,
  // sizes the pool, and makes the first card current. An index that cannot be read whole
  // leaves BrowseList empty.
  void OpenCardFile();
  // BrowseList := every record of lname.ndx in key order, standing on its last entry. The
  // work lists are emptied unless keep_work_lists (OpenCardFile empties them later).
  void LoadBrowseList(bool keep_work_lists = false);
  // BrowseList emptied, then LoadBrowseList.
  void ReloadBrowseList();
  // The index rebuild (CardFile::RebuildIndexes) over ZoomList, reading the cards into
  // CurrentCard; CurrentRecord ends at 0. `on_pass`(k, text) is told as pass k (1..11)
  // begins. ZoomList is left to the caller.
  void RebuildIndexFiles(const std::function<void(int, std::string_view)>& on_pass);
  // Start-up, before the files are created: the run of the card file begun (CardFile::
  // BeginRun, with the journal kJournalName: what a crashed run left completed or undone).
  // Remembers what it found of the last run.
  void BeginRun();
  // After OpenCardFile: the indexes rebuilt when the card file's recovery finds them out of
  // step with card.dat (CardFile::IndexesToRebuild: a missing or empty index, one left behind
  // card.dat, or one out of step after an unclean end), in the Reindex window with a line
  // saying why.
  void HealAfterStart();

 private:
  Application& app_;
  CardFile::RunStart start_;
};

}  // namespace qb
