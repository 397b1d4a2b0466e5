// CardFiles: the application's side of the card file (cards/card_file.h): the files created
// when missing at start-up; BrowseList loaded in last-name order; the page pool sized
// from the free memory; everything written back and closed at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qb {

class Application;

// The journal of changes beside the card file (change_journal.h); there from start-up to a
// clean end.
inline constexpr std::string_view kJournalName = "card.jnl";

class CardFiles {
 public:
  explicit CardFiles(Application& app) : app_(app) {}

  void CreateMissingFiles();
  // Loads BrowseList behind a "Please Stand-by" window, has the store learn the indexes,
  // sizes the pool, and makes the first card current. An index that cannot be read whole
  // leaves BrowseList empty.
  void OpenCardFile();
  // BrowseList := every record of lname.ndx in key order, standing on its last entry. The
  // work lists are destroyed unless keep_work_lists (OpenCardFile destroys them later).
  void LoadBrowseList(bool keep_work_lists = false);
  // DestroyList(BrowseList), then LoadBrowseList.
  void ReloadBrowseList();
  // The index rebuild (CardFile::RebuildIndexes) over ZoomList, reading the cards into
  // CurrentCard; CurrentRecord ends at 0. `on_pass`(k, text) is told as pass k (1..11)
  // begins. ZoomList is left to the caller.
  void RebuildIndexFiles(const std::function<void(int, std::string_view)>& on_pass);
  // Page limit and write mode from the free memory in bytes.
  void SizeBufferPool(std::int32_t free_bytes);
  // Start-up, before the files are created: the journal of changes begun beside card.dat, a
  // change it holds complete written again to the files, and card.dat cut back to end with
  // its bitmap when a run ended just after the bitmap moved. Remembers whether the last run
  // ended cleanly.
  void BeginRun();
  // After OpenCardFile: when the last run did not end cleanly, or the quick tests find the
  // indexes and card.dat disagreeing, the thirteen files are checked and the indexes rebuilt
  // when out of step, in the Reindex window with a line saying why. Not when an index file was
  // missing or the card list is empty: the empty card list's message then says so.
  void HealAfterStart();
  // What the last completed change touched, written to the thirteen files (through the
  // journal); run whenever the program begins to wait for a key.
  void CommitChanges();
  // Ctrl+S and the shutdown: everything written is forced onto the disk.
  void SyncFiles();
  // The clean end: the journal removed (kept after a failed write).
  void EndRun();
  // Off: changes reach the files only through the pool's evictions and flushes.
  bool commit_changes = true;

  // Shutdown: the five lists destroyed (after FlushAllBuffers).
  void DestroyLists();
  // Shutdown: every file still open closed.
  void CloseAll();

 private:
  Application& app_;
  bool unclean_ = false;
  bool committing_ = false;
  bool index_created_ = false;  // CreateMissingFiles made an index file anew
};

}  // namespace qb
