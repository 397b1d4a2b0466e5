// CardFiles: the application's side of the card file (cards/card_file.h): the files created
// when missing at start-up; BrowseList loaded in last-name order; the page pool sized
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
  // The index rebuild (CardFile::RebuildIndexes) over ZoomList, reading the cards into
  // CurrentCard; CurrentRecord ends at 0. `on_pass`(k, text) is told as pass k (1..11)
  // begins. ZoomList is left to the caller.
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
