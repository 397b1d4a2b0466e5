#include "app/card_files.h"

#include "app/application.h"
#include "ui/message_box.h"

#include <string>

namespace qb {

void CardFiles::CreateMissingFiles() { app_.cardfile.CreateMissingFiles(); }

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
  if (!app_.cardfile.CatchFileErrors([&] { LoadBrowseList(true); }).ok()) {
    st.BrowseList.Clear();
    st.WorkListA.Clear();
    st.WorkListB.Clear();
  }
  // The first delete or edit would otherwise learn the indexes itself, with the user waiting.
  app_.cardfile.LearnIndexes();
  notice.Close();
  app_.cardfile.SizeBufferPool(CardFile::AvailableMemoryForBuffers());
  st.WorkListA.Clear();
  st.WorkListB.Clear();
  st.CurrentRecord = st.BrowseList.First();
}

void CardFiles::LoadBrowseList(bool keep_work_lists) {
  AppState& st = app_.state;
  app_.cardfile.ListInOrder(CardIndex::LName, st.WorkListA);
  app_.cardfile.ListInOrder(CardIndex::LName, st.WorkListB);
  app_.cardfile.Intersect(st.WorkListA, st.WorkListB, st.BrowseList);
  if (!keep_work_lists) {
    st.WorkListA.Clear();
    st.WorkListB.Clear();
  }
}

void CardFiles::ReloadBrowseList() {
  app_.state.BrowseList.Clear();
  LoadBrowseList();
}

void CardFiles::BeginRun() { start_ = app_.cardfile.BeginRun(kJournalName); }

void CardFiles::HealAfterStart() {
  // The card file's one recovery decides; the Reindex window shows a line saying why.
  switch (app_.cardfile.IndexesToRebuild(start_, app_.state.BrowseList.Size())) {
    case CardFile::Rebuild::kNone:
      return;
    case CardFile::Rebuild::kOutOfStep:
      app_.maintenance.RebuildIndexes("Indexes and Card.dat disagree");
      return;
    case CardFile::Rebuild::kAfterUncleanEnd:
      app_.maintenance.RebuildIndexes("The last run did not end properly");
      return;
  }
}

}  // namespace qb
