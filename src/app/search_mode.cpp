/*
 * Runs the mode in which the user pages through the cards of a search result and tags, edits or
 * deletes them. Run shows the current record, reads a key and passes it to HandleSearchKey, which
 * looks it up in the table from Bindings and calls the action found there. The actions share
 * CurrentRecord, the card on display, and SearchList, the result with a position of its own; the
 * two can differ, and the code that deletes has to allow for that. The key is kept in the form
 * engine's Last_Key, so a form run by an action can overwrite it before the loop tests it.
 */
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
  // A reference, not a copy: the loop condition sees whatever the action left in Last_Key.
  std::uint8_t& key = app_.forms.Last_Key;
  do {
    app_.screen.ShowCard(st.CurrentRecord);
    key = app_.kit.ReadKeyCode();
    extended_ = app_.kit.LastKeyExtended();
    // Esc and the right button are not in the table, so they do nothing here and then end the
    // loop. Each is tested with its extended flag, because a code alone does not tell which key
    // was pressed.
    HandleSearchKey();
  } while (!((!extended_ && key == kEsc) || (extended_ && key == kRightButton)));
}

// The table has neither titles nor menu lines, so it serves for key lookup alone. Its lambdas
// capture nothing, which lets them be plain function pointers; the mode arrives as their argument.
std::span<const SearchMode::Binding> SearchMode::Bindings() {
  using M = SearchMode;
  constexpr Binding::Action kPrevious = [](M& m) { m.Previous(); };
  constexpr Binding::Action kNext = [](M& m) { m.Next(); };
  // Static, because the returned span points into this array after the function has ended.
  static constexpr Binding kBindings[] = {
      {.key = Extended(kF1), .action = [](M& m) { GeneralHelp(m.app_); }},
      {.key = Extended(kUp), .action = kPrevious},
      {.key = Extended(kPgUp), .action = kPrevious},
      {.key = Extended(kMouseUp), .action = kPrevious},
      {.key = Extended(kDown), .action = kNext},
      {.key = Extended(kPgDn), .action = kNext},
      {.key = Extended(kMouseDown), .action = kNext},
      {.key = Plain(kCtrlT), .action = [](M& m) { m.ToggleOnDisplay(); }},
      {.key = Extended(kCtrlHome), .action = [](M& m) { m.TagAll(1); }},
      {.key = Extended(kCtrlEnd), .action = [](M& m) { m.TagAll(0); }},
      {.key = Plain(kCtrlR), .action = [](M& m) { m.Retag(); }},
      {.key = Plain(kCtrlD), .action = [](M& m) { m.DeleteOnDisplay(); }},
      {.key = Plain(kCtrlE), .action = [](M& m) { m.EditOnDisplay(); }},
      {.key = Plain(kCtrlS), .action = [](M& m) { m.Save(); }},
      {.key = Plain(kCtrlQ), .action = [](M& m) { m.Quit(); }},
      // The menu's keys only tell where their commands are.
      {.key = Extended(kAltP), .action = [](M& m) {
         m.Notice(15, 65, "You can't PRINT from the Search Mode.", "Return to the Browse Mode to PRINT.");
       }},
      {.key = Extended(kAltU), .action = [](M& m) {
         m.Notice(15, 65, "You can't use the UTILITIES from the Search Mode.",
                  "Return to the Browse Mode to use UTILITIES.");
       }},
      {.key = Extended(kAltA), .action = [](M& m) {
         m.Notice(15, 65, "You can't ADD a card from the Search Mode.", "Return to the Browse Mode to ADD a Card.");
       }},
      {.key = Extended(kAltE), .action = [](M& m) {
         m.Notice(10, 70, "To EDIT a card from the Search Mode", "Press \"Ctrl-E\". This will EDIT the current Card.");
       }},
      {.key = Extended(kAltD), .action = [](M& m) {
         m.Notice(10, 70, "To DELETE a card from the Search Mode",
                  "Press \"Ctrl-D\". This will DELETE the current Card.");
       }},
      {.key = Extended(kAltS), .action = [](M& m) {
         m.Notice(10, 70, "You are already in Search Mode!", "To perform another Search, first return to Browse Mode");
       }},
      {.key = Extended(kF5), .action = [](M& m) { m.app_.notepad.OpenNotePad(); }},
      {.key = Extended(kF6), .action = [](M& m) { m.app_.details.OnDisplay(); }},
  };
  // Binding one key twice, or leaving a row without an action, stops the build here.
  static_assert(WellFormed(std::span<const Binding>(kBindings)));
  return kBindings;
}

void SearchMode::HandleSearchKey() {
  // Letters and other keys have no meaning here.
  const Binding* b = FindKey(Bindings(), app_.forms.Last_Key, extended_);
  if (b != nullptr) b->action(*this);
}

void SearchMode::Previous() {
  AppState& st = app_.state;
  // Prev gives 0 when there is no earlier entry; First then brings the first card back, so the
  // display stays on it instead of going blank. Next does the same at the other end with Last.
  st.CurrentRecord = st.SearchList.Prev();
  if (st.CurrentRecord == 0) st.CurrentRecord = st.SearchList.First();
}

void SearchMode::Next() {
  AppState& st = app_.state;
  st.CurrentRecord = st.SearchList.Next();
  if (st.CurrentRecord == 0) st.CurrentRecord = st.SearchList.Last();
}

// Ends the whole program, not just search mode.
void SearchMode::Quit() {
  AppState& st = app_.state;
  st.SearchList.Clear();
  app_.Shutdown();
}

void SearchMode::ShowCountLine(std::string_view rest) {
  // The caller's text brings its own leading space: 12 entries and " Matches." give "12 Matches."
  app_.screen.ModeTitle(std::to_string(app_.state.SearchList.Size()) + std::string(rest));
}

void SearchMode::ToggleOnDisplay() {
  AppState& st = app_.state;
  if (st.CurrentRecord == 0) return;  // every card of the result deleted: no card to tag
  // The toggle is passed no record, so the card on display is first loaded into CurrentCard.
  app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  app_.tags.ToggleOnDisplay();
}

// Sets the tag of every card in the result to `v`: 1 tags, 0 untags. CurrentRecord is saved and
// put back around the pass, so the same card is shown afterwards, but the position of SearchList
// is not restored.
void SearchMode::TagAll(std::uint8_t v) {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  st.SavedRecord = st.CurrentRecord;
  const bool tagging = v == 1;
  // The removal text has 41 characters and needs the wider frame: columns 18 to 62 leave 43
  // inside, 20 to 60 only 39. The qb:: is needed because the member function Notice hides the
  // class.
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
  // Clearing comes first; the other way round, the tags just set would be stripped from every
  // result card that is also in BrowseList.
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
  // Ctrl-E is a plain key, so extended_ is still false when the form returns, and an Esc left in
  // Last_Key would satisfy the loop's end test.
  app_.cards.EditOnDisplay();
  // The form left F10, Esc or the right button in Last_Key: none of them may end search mode.
  app_.forms.Last_Key = 0;
  CursorAway();
  ShowCountLine(" Matches.");
}

// Deletes the card on display after a confirmation and takes it out of both lists. CurrentRecord
// must keep the deleted number until both are done, since each list is compared with it; only then
// does it move to another card.
void SearchMode::DeleteOnDisplay() {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  if (st.CurrentRecord != 0) {  // with no card left there is nothing to delete
    app_.screen.ModeTitle("Delete Mode");
    app_.kit.PlaceCursor(1, 1);
    if (app_.cards.AskDelete()) {
      qb::Notice notice(app_.kit, 20, 10, 60, 14, s.MessageText, s.MessageBack, {{12, "Card is being deleted"}});
      app_.cards.DeleteCard(st.CurrentRecord);
      app_.browse.RepositionBrowseList();
      // Removed only if the list really stands on the card, so that a failed repositioning cannot
      // cost another card its entry.
      if (st.BrowseList.Current() == st.CurrentRecord) st.BrowseList.DeleteCurrent();
      // A whole-list command leaves SearchList on its last entry while another card is shown:
      // the list is walked to the card first, so that only the deleted card leaves it.
      if (st.SearchList.Current() != st.CurrentRecord) st.SearchList.Find(st.CurrentRecord);
      if (st.SearchList.Current() == st.CurrentRecord) st.SearchList.DeleteCurrent();
      // The entry the list stands on after the removal is shown next. If there is none, the first
      // is taken, and 0 remains when the result is empty.
      st.CurrentRecord = st.SearchList.Current();
      if (st.CurrentRecord == 0) st.CurrentRecord = st.SearchList.First();
    }
  }
  CursorAway();
  // Also reached when the user declines, to replace the "Delete Mode" title; after a deletion the
  // count is already the smaller one.
  ShowCountLine(" Matches.");
}

void SearchMode::Save() {
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  qb::Notice notice(kit, 20, 9, 60, 15, s.MessageText, s.MessageBack,
                    {{11, "Please wait!"}, {13, "Copying data from memory to disk"}});
  // Keeps the notice on the screen for a moment even when the writing is done at once.
  kit.Delay(300);
  // Flushing comes before Sync, so that the data still held in memory is part of what is synced.
  app_.cardfile.FlushAll();
  app_.cardfile.Sync();
}

// The caller picks columns wide enough for its longer text: 15 to 65 leave 49 inside, exactly the
// length of the UTILITIES line, while the 54 characters of the Alt-S note need 10 to 70.
void SearchMode::Notice(int x1, int x2, std::string_view first, std::string_view second) {
  const ColourScheme& s = app_.scheme();
  app_.util.Beep();
  ShowMessage(app_.dialogue,
              {x1, 9, x2, 15, s.ErrorText, s.ErrorBack, {{11, std::string(first)}, {13, std::string(second)}}, 10000});
}

}  // namespace qb
