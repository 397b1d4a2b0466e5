#include "app/card_files.h"

#include "app/application.h"
#include "ui/message_box.h"

#include <array>
#include <string>

namespace qb {

void CardFiles::CreateMissingFiles() { index_created_ = app_.cardfile.CreateMissingFiles(); }

void CardFiles::RebuildIndexFiles(const std::function<void(int, std::string_view)>& on_pass) {
  AppState& st = app_.state;
  app_.cardfile.RebuildIndexes(st.ZoomList, st.CurrentCard, on_pass);
  st.CurrentRecord = 0;
}

void CardFiles::OpenCardFile() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  AppState& st = app_.state;
  app_.forms.Activate_Table(1);
  Notice notice(kit, 20, 9, 60, 15, s.MessageText, s.MessageBack, {{11, "Please Stand-by"}, {13, "Loading Card.dat"}});
  // A damaged last-name index shows up as an empty card list, as a missing one does, so that
  // the user can reach Reindex instead of being stopped by the error report.
  if (app_.store.CatchFileErrors([&] { LoadBrowseList(true); })) {
    app_.store.DestroyList(st.BrowseList);
    app_.store.DestroyList(st.WorkListA);
    app_.store.DestroyList(st.WorkListB);
  }
  // The first delete or edit would otherwise learn the indexes itself, with the user waiting.
  app_.cardfile.LearnIndexes();
  notice.Close();
  SizeBufferPool(RecordStore::AvailableMemoryForBuffers());
  app_.store.DestroyList(st.WorkListA);
  app_.store.DestroyList(st.WorkListB);
  st.CurrentRecord = app_.store.FirstInList(st.BrowseList);
}

void CardFiles::LoadBrowseList(bool keep_work_lists) {
  RecordStore& store = app_.store;
  AppState& st = app_.state;
  app_.cardfile.ListInOrder(CardIndex::LName, st.WorkListA);
  app_.cardfile.ListInOrder(CardIndex::LName, st.WorkListB);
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
  app_.cardfile.RemoveLeftoverLists();
  unclean_ = store.BeginJournal(kJournalName, kCardDataFile);
  if (unclean_) store.ReplayJournal();
  // A run ended just after a bitmap moved up leaves its file longer than its header says.
  for (std::string_view name : kCardFileNames)
    if (store.FilePresent(name) && TrimToHeader(store.pool(), name)) {
      store.index().Forget(name);
      unclean_ = true;
    }
}

void CardFiles::HealAfterStart() {
  // An index file that was missing and made anew, or a last-name index too damaged to list
  // any card, shows as the empty card list, whose message tells of missing or corrupt
  // indexes; the Reindex utility is the cure the user is offered there.
  RecordStore& store = app_.store;
  if (index_created_ || store.ListSize(app_.state.BrowseList) == 0) return;
  const std::array<IndexedField, 11> fields = CardIndexFields();
  std::string reason;
  const std::string quick =
      QuickCheckFileSet(store.pool(), kCardDataFile, fields, store.ListSize(app_.state.BrowseList));
  if (!quick.empty()) {
    reason = "Indexes and Card.dat disagree";
  } else if (unclean_) {
    reason = "The last run did not end properly";
  } else {
    return;
  }
  const FileSetFindings findings = app_.cardfile.Check();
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
