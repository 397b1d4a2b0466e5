// CardFiles: the files that make up the card file (card.dat, notepad.dat and the eleven
// indexes), created when missing; BrowseList loaded in last-name order; the page pool sized
// from the free memory; everything written back and closed at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace qb {

class Application;

class CardFiles {
 public:
  explicit CardFiles(Application& app) : app_(app) {}

  void CreateMissingFiles();
  // Loads BrowseList behind a "Please Stand-by" window, sizes the pool, and makes the first
  // card current. An index that cannot be read whole leaves BrowseList empty.
  void OpenCardFile();
  // BrowseList := every record of lname.ndx in key order, standing on its last entry. The
  // work lists are destroyed unless keep_work_lists (OpenCardFile destroys them later).
  void LoadBrowseList(bool keep_work_lists = false);
  // DestroyList(BrowseList), then LoadBrowseList.
  void ReloadBrowseList();
  // The index rebuild's work on the files: ZoomList := every record of card.dat; the eleven
  // indexes created anew and empty; one pass per index over ZoomList reading each card into
  // CurrentCard and inserting its key (CurrentRecord runs through the list and ends at 0);
  // then FlushAllBuffers. `on_pass`(k, text) is told as pass k (1..11) begins, with its text
  // ("File k of 11  lname.ndx"). ZoomList is left to the caller.
  // The cards are read once for all passes, without keeping them in the page pool, and each
  // pass fills its index in memory of its own; the files come out as the reading and
  // InsertKey of every card in every pass would make them.
  void RebuildIndexFiles(const std::function<void(int, std::string_view)>& on_pass);
  // Page limit and write mode from the free memory in bytes.
  void SizeBufferPool(std::int32_t free_bytes);
  // Shutdown: the five lists destroyed (after FlushAllBuffers).
  void DestroyLists();
  // Shutdown: every file still open closed.
  void CloseAll();

 private:
  Application& app_;
};

}  // namespace qb
