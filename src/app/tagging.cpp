/*
 * Changes tag marks by working through the shared CurrentRecord and CurrentCard, so a walk over a
 * list moves both and TagAllBrowse has to put CurrentRecord back afterwards.
 */
#include "app/tagging.h"

#include "app/application.h"
#include "ui/message_box.h"

namespace qb {

void Tagging::SetTag(std::uint8_t v) {
  AppState& st = app_.state;
  // CurrentCard must hold the stored card: its present TagMark names the old key to delete, and
  // the whole record is written back.
  app_.cardfile.SetTag(st.CurrentRecord, st.CurrentCard, v);
}

void Tagging::ToggleOnDisplay() {
  if (app_.state.CurrentRecord == 0) return;  // no card on display
  // A mark other than 1 becomes 1; only 1 becomes 0.
  SetTag(app_.state.CurrentCard.TagMark == 1 ? 0 : 1);
}

void Tagging::TagList(CardList& list, std::uint8_t v) {
  AppState& st = app_.state;
  // The list is tagged a batch of cards at a time, each batch one change.
  CardFile::Batches batches(app_.cardfile);
  for (RecordNumber r : list) {
    st.CurrentRecord = r;
    app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
    SetTag(v);
    batches.Step();
  }
  st.CurrentRecord = 0;
  batches.Finish();
}

void Tagging::TagAllBrowse(std::uint8_t v) {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  st.SavedRecord = st.CurrentRecord;
  const bool tagging = v == 1;
  Notice notice(app_.kit, tagging ? 20 : 15, 10, tagging ? 60 : 65, 14, s.MessageText, s.MessageBack,
                {{12, tagging ? "Please Wait while tagging all Cards!" : "Please Wait while removing tags from all Cards!"}});
  TagList(st.BrowseList, v);
  notice.Close();
  st.CurrentRecord = st.SavedRecord;
}

}  // namespace qb
