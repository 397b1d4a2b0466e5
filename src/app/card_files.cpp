#include "app/card_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>
#include <string>

#include "app/application.h"
#include "app/card_indexes.h"

namespace qb {

void CardFiles::CreateMissingFiles() {
  RecordStore& st = app_.store;
  if (!st.FilePresent("card.dat")) st.CreateDataFile("card.dat", static_cast<std::uint16_t>(kCardRecordSize));
  if (!st.FilePresent("notepad.dat")) st.CreateDataFile("notepad.dat", 744);
  for (const CardIndexInfo& info : kCardIndexes)
    if (!st.FilePresent(info.file)) {
      st.CreateIndexFile(info.file, info.key_length, info.key_type);
      index_created_ = true;
    }
}

namespace {


// The keys of one pass, a card after another in ZoomList order: each as a count s and the
// key's first s bytes, s being its length without trailing zero bytes (InsertKey counts
// missing bytes as zero, so the key inserted is the same). Kept in blocks so that growing
// never copies, and a pass's memory goes back as soon as it is let go.
class PassKeys {
 public:
  void Add(std::span<const std::uint8_t> key, std::size_t key_length) {
    std::size_t s = std::min(key.size(), key_length);
    for (std::uint64_t word = 0; s >= 8; s -= 8) {  // the zero tail, eight bytes at a time
      std::memcpy(&word, key.data() + s - 8, 8);
      if (word != 0) break;
    }
    while (s != 0 && key[s - 1] == 0) --s;
    if (blocks_.empty() || kBlock - used_.back() < 1 + s) {
      blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlock));
      used_.push_back(0);
    }
    std::uint8_t* out = blocks_.back().get() + used_.back();
    out[0] = static_cast<std::uint8_t>(s);
    if (s != 0) std::memcpy(out + 1, key.data(), s);
    used_.back() += 1 + s;
  }
  // The next key, in the order added.
  std::span<const std::uint8_t> Next() {
    if (at_ == used_[block_]) {
      ++block_;
      at_ = 0;
    }
    const std::uint8_t* in = blocks_[block_].get() + at_;
    at_ += 1 + std::size_t(in[0]);
    return {in + 1, in[0]};
  }
  void Release() {
    blocks_.clear();
    used_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 256 * 1024;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<std::size_t> used_;  // bytes taken in each block
  std::size_t block_ = 0, at_ = 0;
};

}  // namespace

void CardFiles::RebuildIndexFiles(const std::function<void(int, std::string_view)>& on_pass) {
  RecordStore& store = app_.store;
  AppState& st = app_.state;
  store.ListDataRecords("card.dat", st.ZoomList);
  for (CardIndex idx : kRebuildCreateOrder) {
    const CardIndexInfo& info = InfoOf(idx);
    store.CreateIndexFile(info.file, info.key_length, info.key_type);
  }
  // Every pass inserts the member of each card as it is read; the cards do not change
  // between passes, so one reading gives the keys of all eleven, and card.dat is read once
  // instead of eleven times (without pushing the pool's pages out). Each pass's keys are
  // let go as it ends.
  std::array<PassKeys, 11> keys;
  for (st.CurrentRecord = store.FirstInList(st.ZoomList); st.CurrentRecord != 0;
       st.CurrentRecord = store.NextInList(st.ZoomList)) {
    store.PeekDataRecord("card.dat", st.CurrentRecord, st.CurrentCard);
    for (std::size_t p = 0; p < kRebuildPassOrder.size(); ++p) {
      const CardIndex idx = kRebuildPassOrder[p];
      keys[p].Add(KeyOf(st.CurrentCard, idx), InfoOf(idx).key_length);
    }
  }
  for (std::size_t p = 0; p < kRebuildPassOrder.size(); ++p) {
    const std::string_view file = InfoOf(kRebuildPassOrder[p]).file;
    const int pass = static_cast<int>(p) + 1;
    if (on_pass) on_pass(pass, "File " + std::to_string(pass) + " of 11  " + std::string(file));
    store.BeginIndexFill(file);
    for (st.CurrentRecord = store.FirstInList(st.ZoomList); st.CurrentRecord != 0;
         st.CurrentRecord = store.NextInList(st.ZoomList))
      store.InsertKey(file, st.CurrentRecord, keys[p].Next());
    store.EndIndexFill();
    keys[p].Release();
  }
  store.FlushAllBuffers();
}

void CardFiles::OpenCardFile() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  AppState& st = app_.state;
  app_.forms.Activate_Table(1);
  kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(11, s.MessageText, s.MessageBack, "Please Stand-by");
  kit.PutCentred(13, s.MessageText, s.MessageBack, "Loading Card.dat");
  kit.Refresh();
  LoadBrowseList(true);
  kit.CloseWindow();
  SizeBufferPool(RecordStore::AvailableMemoryForBuffers());
  app_.store.DestroyList(st.WorkListA);
  app_.store.DestroyList(st.WorkListB);
  st.CurrentRecord = app_.store.FirstInList(st.BrowseList);
}

void CardFiles::LoadBrowseList(bool keep_work_lists) {
  RecordStore& store = app_.store;
  AppState& st = app_.state;
  // Condition 0 takes every key in key order; the key given is not used.
  store.ScanIndex("lname.ndx", st.CurrentCard.LastName.bytes, 0, st.WorkListA);
  store.ScanIndex("lname.ndx", st.CurrentCard.FirstName.bytes, 0, st.WorkListB);
  store.IntersectLists(st.WorkListA, st.WorkListB, st.BrowseList);
  if (!keep_work_lists) {
    store.DestroyList(st.WorkListA);
    store.DestroyList(st.WorkListB);
  }
}

void CardFiles::ReloadBrowseList() {
  app_.store.DestroyList(app_.state.BrowseList);
  LoadBrowseList();
}

void CardFiles::SizeBufferPool(std::int32_t free_bytes) {
  if (free_bytes <= 26000) {
    app_.store.SetMaxBufferPages(2);
    app_.store.SetWriteThrough(true);
  } else {
    app_.store.SetMaxBufferPages(static_cast<std::uint16_t>((free_bytes - 25000) / 512));
    app_.store.SetWriteThrough(false);
  }
}

void CardFiles::DestroyLists() {
  RecordStore& store = app_.store;
  AppState& st = app_.state;
  store.DestroyList(st.BrowseList);
  store.DestroyList(st.SearchList);
  store.DestroyList(st.ZoomList);
  store.DestroyList(st.WorkListA);
  store.DestroyList(st.WorkListB);
}

void CardFiles::CloseAll() { app_.store.CloseAllFiles(); }

void CardFiles::BeginRun() {
  RecordStore& store = app_.store;
  unclean_ = store.BeginJournal(kJournalName, "card.dat");
  if (unclean_) store.ReplayJournal();
  if (store.FilePresent("card.dat") && TrimDataFile(store.pool(), "card.dat")) unclean_ = true;
}

void CardFiles::HealAfterStart() {
  // An index file that was missing and made anew empty shows as the empty card list, whose
  // message tells of missing indexes; the Reindex utility is the cure the user is offered.
  if (index_created_) return;
  RecordStore& store = app_.store;
  const std::array<IndexedField, 11> fields = CardIndexFields();
  std::string reason;
  const std::string quick =
      QuickCheckFileSet(store.pool(), "card.dat", fields, store.ListSize(app_.state.BrowseList));
  if (!quick.empty()) {
    reason = "Indexes and Card.dat disagree";
  } else if (unclean_) {
    reason = "The last run did not end properly";
  } else {
    return;
  }
  const FileSetFindings findings = CheckFileSet(store.pool(), "card.dat", fields);
  if (findings.index_faults.empty()) return;
  app_.maintenance.RebuildIndexes(reason);
}

void CardFiles::CommitChanges() {
  if (!commit_changes || committing_) return;
  committing_ = true;
  try {
    app_.store.CommitChanges(kCardFileNames);
  } catch (...) {
    committing_ = false;
    throw;
  }
  committing_ = false;
}

void CardFiles::SyncFiles() { app_.store.SyncFiles(kCardFileNames); }

void CardFiles::EndRun() { app_.store.EndJournal(); }

}  // namespace qb
