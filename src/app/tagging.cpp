#include "app/tagging.h"

#include "app/application.h"

namespace qb {

void Tagging::SetTag(std::uint8_t v) {
  AppState& st = app_.state;
  app_.cardfile.SetTag(st.CurrentRecord, st.CurrentCard, v);
}

void Tagging::ToggleOnDisplay() {
  if (app_.state.CurrentRecord == 0) return;  // no card on display
  SetTag(app_.state.CurrentCard.TagMark == 1 ? 0 : 1);
}

void Tagging::TagList(RecordList& list, std::uint8_t v) {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  st.CurrentRecord = store.FirstInList(list);
  while (st.CurrentRecord != 0) {
    app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
    SetTag(v);
    st.CurrentRecord = store.NextInList(list);
  }
}

void Tagging::TagAllBrowse(std::uint8_t v) {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  st.SavedRecord = st.CurrentRecord;
  if (v == 1) {
    app_.kit.OpenWindow(20, 10, 60, 14, s.MessageText, s.MessageBack, 7);
    app_.kit.PutCentred(12, s.MessageText, s.MessageBack, "Please Wait while tagging all Cards!");
  } else {
    app_.kit.OpenWindow(15, 10, 65, 14, s.MessageText, s.MessageBack, 7);
    app_.kit.PutCentred(12, s.MessageText, s.MessageBack, "Please Wait while removing tags from all Cards!");
  }
  app_.kit.Refresh();
  TagList(st.BrowseList, v);
  app_.kit.CloseWindow();
  st.CurrentRecord = st.SavedRecord;
}

}  // namespace qb
