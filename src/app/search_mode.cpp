#include "app/search_mode.h"

#include <string>

#include "app/application.h"
#include "app/help_screens.h"

namespace qb {

void SearchMode::Run() {
  AppState& st = app_.state;
  std::uint8_t& key = app_.forms.Last_Key;
  do {
    app_.screen.ShowCard(st.CurrentRecord);
    key = app_.kit.ReadKeyCode();
    extended_ = app_.kit.LastKeyExtended();
    HandleSearchKey();
  } while (!((!extended_ && key == 27) || (extended_ && key == 132)));
}

void SearchMode::HandleSearchKey() {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  const std::uint8_t key = app_.forms.Last_Key;
  if (!extended_) {
    switch (key) {
      case 20: return ToggleOnDisplay();
      case 18: return Retag();
      case 4: return DeleteOnDisplay();
      case 5: return EditOnDisplay();
      case 19: return Save();
      case 17:
        store.DestroyList(st.SearchList);
        app_.Shutdown();
      default: return;  // letters and other keys have no meaning here
    }
  }
  switch (key) {
    case 187:
      GeneralHelp(app_);
      return app_.kit.CloseWindow();
    case 200: case 201: case 128:
      st.CurrentRecord = store.PrevInList(st.SearchList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.FirstInList(st.SearchList);
      return;
    case 208: case 209: case 129:
      st.CurrentRecord = store.NextInList(st.SearchList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.LastInList(st.SearchList);
      return;
    case 247: return TagAll(1);
    case 245: return TagAll(0);
    case 153:
      return Notice(15, 65, "You can't PRINT from the Search Mode.", "Return to the Browse Mode to PRINT.");
    case 150:
      return Notice(15, 65, "You can't use the UTILITIES from the Search Mode.",
                    "Return to the Browse Mode to use UTILITIES.");
    case 158:
      return Notice(15, 65, "You can't ADD a card from the Search Mode.", "Return to the Browse Mode to ADD a Card.");
    case 146:
      return Notice(10, 70, "To EDIT a card from the Search Mode",
                    "Press \"Ctrl-E\". This will EDIT the current Card.");
    case 160:
      return Notice(10, 70, "To DELETE a card from the Search Mode",
                    "Press \"Ctrl-D\". This will DELETE the current Card.");
    case 159:
      return Notice(10, 70, "You are already in Search Mode!",
                    "To perform another Search, first return to Browse Mode");
    case 191:
      return app_.notepad.OpenNotePad();
    default:
      return;
  }
}

void SearchMode::ShowCountLine(std::string_view rest) {
  match_count_ = std::to_string(app_.store.ListSize(app_.state.SearchList));
  app_.screen.ModeTitle(match_count_.str() + std::string(rest));
}

void SearchMode::ToggleOnDisplay() {
  AppState& st = app_.state;
  if (st.CurrentRecord == 0) return;  // every card of the result deleted: no card to tag
  app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  app_.tags.ToggleOnDisplay();
}

void SearchMode::TagAll(std::uint8_t v) {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  st.SavedRecord = st.CurrentRecord;
  if (v == 1) {
    kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
    kit.PutCentred(11, s.MessageText, s.MessageBack, "Please Wait!");
    kit.PutCentred(13, s.MessageText, s.MessageBack, "Tagging cards in current list!");
  } else {
    kit.OpenWindow(18, 9, 62, 15, s.MessageText, s.MessageBack, 7);
    kit.PutCentred(11, s.MessageText, s.MessageBack, "Please Wait!");
    kit.PutCentred(13, s.MessageText, s.MessageBack, "Removing tags from cards in current list!");
  }
  kit.Refresh();
  app_.tags.TagList(st.SearchList, v);
  kit.CloseWindow();
  st.CurrentRecord = st.SavedRecord;
}

void SearchMode::Retag() {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  st.SavedRecord = st.CurrentRecord;
  kit.OpenWindow(15, 9, 65, 15, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(11, s.MessageText, s.MessageBack, "Removing Tags from ALL cards");
  kit.PutCentred(13, s.MessageText, s.MessageBack, "and Re-Tagging current list");
  kit.Refresh();
  app_.tags.TagList(st.BrowseList, 0);
  app_.tags.TagList(st.SearchList, 1);
  kit.CloseWindow();
  st.CurrentRecord = st.SavedRecord;
}

void SearchMode::CursorAway() {
  app_.kit.PlaceCursor(1, 1);
  app_.kit.CursorHidden();
}

void SearchMode::EditOnDisplay() {
  app_.cards.EditOnDisplay();
  // The form left F10, Esc or the right button in Last_Key: none of them may end search mode.
  app_.forms.Last_Key = 0;
  CursorAway();
  ShowCountLine(" Matches.");
}

void SearchMode::DeleteOnDisplay() {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  const ColourScheme& s = app_.scheme();
  if (st.CurrentRecord != 0) {  // with no card left there is nothing to delete
    app_.screen.ModeTitle("Delete Mode");
    app_.kit.PlaceCursor(1, 1);
    if (app_.cards.AskDelete()) {
      app_.kit.OpenWindow(20, 10, 60, 14, s.MessageText, s.MessageBack, 7);
      app_.kit.PutCentred(12, s.MessageText, s.MessageBack, "Card is being deleted");
      app_.kit.Refresh();
      app_.cards.DeleteCard(st.CurrentRecord);
      app_.browse.RepositionBrowseList();
      if (store.CurrentInList(st.BrowseList) == st.CurrentRecord) store.DeleteCurrentFromList(st.BrowseList);
      // A whole-list command leaves SearchList on its last entry while another card is shown:
      // the list is walked to the card first, so that only the deleted card leaves it.
      if (store.CurrentInList(st.SearchList) != st.CurrentRecord) {
        RecordNumber r = store.FirstInList(st.SearchList);
        while (r != st.CurrentRecord && r != 0) r = store.NextInList(st.SearchList);
      }
      if (store.CurrentInList(st.SearchList) == st.CurrentRecord) store.DeleteCurrentFromList(st.SearchList);
      st.CurrentRecord = store.CurrentInList(st.SearchList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.FirstInList(st.SearchList);
      app_.kit.CloseWindow();
    }
  }
  CursorAway();
  ShowCountLine(" Matches.");
}

void SearchMode::Save() {
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(11, s.MessageText, s.MessageBack, "Please wait!");
  kit.PutCentred(13, s.MessageText, s.MessageBack, "Copying data from memory to disk");
  kit.Refresh();
  kit.Delay(300);
  app_.store.FlushAllBuffers();
  app_.files.SyncFiles();
  kit.CloseWindow();
}

void SearchMode::Notice(int x1, int x2, std::string_view first, std::string_view second) {
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  app_.util.Beep();
  kit.OpenWindow(x1, 9, x2, 15, s.ErrorText, s.ErrorBack, 7);
  kit.PutCentred(11, s.ErrorText, s.ErrorBack, first);
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, second);
  kit.WaitKeyOrTimeout(10000);
  kit.CloseWindow();
}

}  // namespace qb
