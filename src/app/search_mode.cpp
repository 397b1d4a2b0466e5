#include "app/search_mode.h"

#include <string>

#include "app/application.h"
#include "app/help_screens.h"
#include "screen/key_codes.h"
#include "ui/message_box.h"

namespace qb {

using namespace keys;

void SearchMode::Run() {
  AppState& st = app_.state;
  std::uint8_t& key = app_.forms.Last_Key;
  do {
    app_.screen.ShowCard(st.CurrentRecord);
    key = app_.kit.ReadKeyCode();
    extended_ = app_.kit.LastKeyExtended();
    HandleSearchKey();
  } while (!((!extended_ && key == kEsc) || (extended_ && key == kRightButton)));
}

void SearchMode::HandleSearchKey() {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  const std::uint8_t key = app_.forms.Last_Key;
  if (!extended_) {
    switch (key) {
      case kCtrlT: return ToggleOnDisplay();
      case kCtrlR: return Retag();
      case kCtrlD: return DeleteOnDisplay();
      case kCtrlE: return EditOnDisplay();
      case kCtrlS: return Save();
      case kCtrlQ:
        store.DestroyList(st.SearchList);
        app_.Shutdown();
      default: return;  // letters and other keys have no meaning here
    }
  }
  switch (key) {
    case kF1:
      return GeneralHelp(app_);
    case kUp: case kPgUp: case kMouseUp:
      st.CurrentRecord = store.PrevInList(st.SearchList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.FirstInList(st.SearchList);
      return;
    case kDown: case kPgDn: case kMouseDown:
      st.CurrentRecord = store.NextInList(st.SearchList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.LastInList(st.SearchList);
      return;
    case kCtrlHome: return TagAll(1);
    case kCtrlEnd: return TagAll(0);
    case kAltP:
      return Notice(15, 65, "You can't PRINT from the Search Mode.", "Return to the Browse Mode to PRINT.");
    case kAltU:
      return Notice(15, 65, "You can't use the UTILITIES from the Search Mode.",
                    "Return to the Browse Mode to use UTILITIES.");
    case kAltA:
      return Notice(15, 65, "You can't ADD a card from the Search Mode.", "Return to the Browse Mode to ADD a Card.");
    case kAltE:
      return Notice(10, 70, "To EDIT a card from the Search Mode",
                    "Press \"Ctrl-E\". This will EDIT the current Card.");
    case kAltD:
      return Notice(10, 70, "To DELETE a card from the Search Mode",
                    "Press \"Ctrl-D\". This will DELETE the current Card.");
    case kAltS:
      return Notice(10, 70, "You are already in Search Mode!",
                    "To perform another Search, first return to Browse Mode");
    case kF5:
      return app_.notepad.OpenNotePad();
    default:
      return;
  }
}

void SearchMode::ShowCountLine(std::string_view rest) {
  app_.screen.ModeTitle(std::to_string(app_.store.ListSize(app_.state.SearchList)) + std::string(rest));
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
  const bool tagging = v == 1;
  qb::Notice notice(kit, tagging ? 20 : 18, 9, tagging ? 60 : 62, 15, s.MessageText, s.MessageBack,
                    {{11, "Please Wait!"},
                     {13, tagging ? "Tagging cards in current list!" : "Removing tags from cards in current list!"}});
  app_.tags.TagList(st.SearchList, v);
  notice.Close();
  st.CurrentRecord = st.SavedRecord;
}

void SearchMode::Retag() {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  st.SavedRecord = st.CurrentRecord;
  qb::Notice notice(kit, 15, 9, 65, 15, s.MessageText, s.MessageBack,
                    {{11, "Removing Tags from ALL cards"}, {13, "and Re-Tagging current list"}});
  app_.tags.TagList(st.BrowseList, 0);
  app_.tags.TagList(st.SearchList, 1);
  notice.Close();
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
      qb::Notice notice(app_.kit, 20, 10, 60, 14, s.MessageText, s.MessageBack, {{12, "Card is being deleted"}});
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
    }
  }
  CursorAway();
  ShowCountLine(" Matches.");
}

void SearchMode::Save() {
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  qb::Notice notice(kit, 20, 9, 60, 15, s.MessageText, s.MessageBack,
                    {{11, "Please wait!"}, {13, "Copying data from memory to disk"}});
  kit.Delay(300);
  app_.store.FlushAllBuffers();
  app_.files.SyncFiles();
}

void SearchMode::Notice(int x1, int x2, std::string_view first, std::string_view second) {
  const ColourScheme& s = app_.scheme();
  app_.util.Beep();
  ShowMessage(app_.dialogue,
              {x1, 9, x2, 15, s.ErrorText, s.ErrorBack, {{11, std::string(first)}, {13, std::string(second)}}, 10000});
}

}  // namespace qb
