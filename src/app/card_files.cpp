#include "app/card_files.h"

#include "app/application.h"
#include "ui/message_box.h"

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

void CardFiles::BeginRun() { unclean_ = app_.cardfile.BeginRun(kJournalName); }

void CardFiles::HealAfterStart() {
  // An index file that was missing and made anew, or a last-name index too damaged to list
  // any card, shows as the empty card list, whose message tells of missing or corrupt
  // indexes; the Reindex utility is the cure the user is offered there.
  if (index_created_ || app_.state.BrowseList.Empty()) return;
  std::string reason;
  if (!app_.cardfile.QuickCheck(app_.state.BrowseList.Size()).empty()) {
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

}  // namespace qb
