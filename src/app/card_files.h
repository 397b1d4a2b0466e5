// CardFiles: the application's side of the card file (cards/card_file.h): the run begun and
// the files created when missing at start-up; BrowseList loaded in last-name order; the page
// pool sized from the free memory; the files healed when the last run did not end cleanly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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
  // BeginRun, with the journal kJournalName). Remembers whether the last run ended cleanly.
  void BeginRun();
  // After OpenCardFile: when the last run did not end cleanly, or the quick tests find the
  // indexes and card.dat disagreeing, the thirteen files are checked and the indexes rebuilt
  // when out of step, in the Reindex window with a line saying why. Not when an index file was
  // missing or the card list is empty: the empty card list's message then says so.
  void HealAfterStart();

 private:
  Application& app_;
  bool unclean_ = false;
  bool index_created_ = false;  // CreateMissingFiles made an index file anew
};

}  // namespace qb
