/*
 * Runs the operations that add, edit and delete cards through one shared buffer, CurrentCard,
 * which the form edits in place. An edit loads the record, keeps a copy as the old card, runs the
 * form and, unless it was cancelled, stores the buffer; the old copy is what lets the index keys
 * be replaced. A delete needs the stored values in CurrentCard, then takes the card out of
 * BrowseList and picks a new CurrentRecord. A search by name blanks CurrentCard, so the record
 * found is loaded before work goes on. Saved or cancelled, a form is followed by FormEnded and
 * then CloseEditLine.
 */
#include "app/card_maintenance.h"

#include "app/application.h"
#include "app/help_screens.h"
#include "screen/key_codes.h"
#include "ui/message_box.h"
#include "ui/yes_no_question.h"

namespace qb {

using namespace keys;

void CardMaintenance::SetInputOptions() {
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();
  in.EscAllowed = true;
  // Each of these keys ends a line of input; whether it was accepted or cancelled is told
  // afterwards from InputLastKey, as ReadNames does.
  in.InputTerminators = KeySet{kEnter, kEsc, kRightButton, kLeftButton};
  in.PromptText = s.PromptText;
  in.PromptBack = s.PromptBack;
  in.ChoiceHighText = s.PromptBack;
  in.ChoiceHighBack = 7;
  in.ChoiceText = s.PromptText;
  in.ChoiceBack = s.PromptBack;
}

void CardMaintenance::OpenEditLine() {
  const ColourScheme& s = app_.scheme();
  app_.kit.OpenWindow(20, 23, 60, 23, s.MessageText, s.MessageBack, 0);
  app_.kit.PutCentred(23, s.MessageText, s.MessageBack, "F1=Help  F10=Save  ESC=Abort");
}

// CloseWindow is not told which window to close, so a window opened after OpenEditLine has to be
// gone before this is called.
void CardMaintenance::CloseEditLine() { app_.kit.CloseWindow(); }

void CardMaintenance::RunCardForm(RecordNumber editing) {
  // The input screen's help and note pad, and F6: the details of the card on the form.
  app_.forms.Assign_Key_Hook([this, editing](std::uint8_t& key, int& field, int& redisplay) {
    // The extended flag is tested as well because a typed character can carry the same code as a
    // function key. With key set to 0 the form is handed nothing to act on.
    if (key == kF6 && app_.kit.LastKeyExtended()) {
      key = 0;
      app_.details.FromForm(editing);
      return;
    }
    InputHelpHook(app_, key, field, redisplay);
  });
  app_.forms.Process_Input(1);
}

bool CardMaintenance::Abandoned() const {
  // Last_Key belongs to the latest form, so this has to be asked after RunCardForm and before
  // another form runs.
  return IsCancel(app_.forms.Last_Key);
}

void CardMaintenance::AddCards() {
  AppState& st = app_.state;
  // Each card saved leads to a fresh blank form, and only cancelling ends the loop. CurrentRecord
  // then names the last card saved, or the card current on entry if none was.
  for (;;) {
    app_.forms.Last_Key = 0;
    app_.screen.ClearCard();
    OpenEditLine();
    app_.screen.ModeTitle("Add Mode");
    app_.forms.Display_All_Fields();
    RunCardForm(0);
    if (Abandoned()) {
      app_.details.FormEnded();
      CloseEditLine();
      return;
    }
    // Set before the two calls below, so that the new card is handed on and stored untagged.
    st.CurrentCard.TagMark = 0;
    app_.details.BeforeFormSaved(0, CardRecord{}, st.CurrentCard);
    st.CurrentRecord = app_.cardfile.AddCard(st.CurrentCard);
    app_.details.FormEnded();
    // The browse list takes the new card in place where it can: the list it then holds is
    // the one made again from the last-name index.
    if (!app_.cardfile.FollowAdd(CardIndex::LName, st.BrowseList)) app_.files.ReloadBrowseList();
    CloseEditLine();
  }
}

void CardMaintenance::ReplaceCardKeys(const CardRecord& old_card, RecordNumber r) {
  app_.cardfile.ReplaceCard(r, old_card, app_.state.CurrentCard);
}

// The keys to remove are taken from CurrentCard, so it must hold record r as stored. DeleteByName
// loads it first; DeleteOnDisplay relies on the card on display being there.
void CardMaintenance::DeleteCard(RecordNumber r) {
  app_.cardfile.DeleteCard(r, app_.state.CurrentCard);
}

void CardMaintenance::EditOnDisplay() {
  AppState& st = app_.state;
  if (st.CurrentRecord == 0) return;  // no card on display: nothing to edit
  app_.screen.ModeTitle("Edit Mode");
  OpenEditLine();
  app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  // Copied before the form runs, because the form writes into CurrentCard. Taken later, the copy
  // would hold the new values and the old index keys could not be found.
  CardRecord old_card = st.CurrentCard;
  RunCardForm(st.CurrentRecord);
  if (!Abandoned()) {
    app_.details.BeforeFormSaved(st.CurrentRecord, old_card, st.CurrentCard);
    ReplaceCardKeys(old_card, st.CurrentRecord);
  }
  app_.details.FormEnded();
  CloseEditLine();
}

bool CardMaintenance::AskDelete() {
  return AskYesNo(app_.dialogue, {25, 20, 55, 22, 26, 21}, "DELETE THIS CARD ? ") == YesNo::kYes;
}

void CardMaintenance::DeletingNotice(std::optional<Notice>& notice) {
  const ColourScheme& s = app_.scheme();
  notice.emplace(app_.kit, 20, 10, 60, 14, s.MessageText, s.MessageBack,
                 std::vector<MessageLine>{{12, "Card is being deleted"}});
}

void CardMaintenance::DeleteOnDisplay() {
  AppState& st = app_.state;
  if (st.CurrentRecord == 0) return;  // no card on display: nothing to delete
  app_.screen.ModeTitle("Delete Mode");
  app_.kit.PlaceCursor(1, 1);
  if (!AskDelete()) return;
  // Held by this method so that the notice stays up through the work on the files and the list,
  // and goes when the method returns.
  std::optional<Notice> deleting;
  DeletingNotice(deleting);
  DeleteCard(st.CurrentRecord);
  // FollowDelete works on the entry the list stands on, so a list standing elsewhere is first
  // moved to the deleted card.
  if (st.BrowseList.Current() != st.CurrentRecord) app_.browse.RepositionBrowseList();
  // Only an entry that is the card may go: a card missing from the list (the walk ran to its
  // end) leaves the list as it is.
  if (st.BrowseList.Current() == st.CurrentRecord) app_.cardfile.FollowDelete(CardIndex::LName, st.BrowseList);
  st.CurrentRecord = st.BrowseList.Current();
  // A current entry of 0 means the list stands on no card, so the display falls back to the first
  // one. If the list is empty CurrentRecord stays 0, which the guard at the top takes as no card.
  if (st.CurrentRecord == 0) st.CurrentRecord = st.BrowseList.First();
}

bool CardMaintenance::ReadNames(const std::string& prompt, CountedString<25>& first, CountedString<25>& last) {
  first = "";
  last = "";
  // The names are typed over an emptied form, which costs CurrentCard its contents: a caller that
  // goes on with a card must read it again.
  app_.state.CurrentCard.Clear();
  app_.forms.Display_All_Fields();
  app_.screen.Prompt(prompt);
  auto cancelled = [&] { return IsCancel(app_.input.InputLastKey); };
  app_.input.ReadLineUpper(23, 9, 25, "", 0, first);
  if (cancelled()) return false;
  app_.input.ReadLineUpper(23, 10, 25, "", 0, last);
  return !cancelled();
}

void CardMaintenance::MatchNames(const CountedString<25>& first, const CountedString<25>& last, CardList& f,
                                 CardList& l, CardList& m) {
  app_.cardfile.FindText(CardIndex::FName, first.view(), kMatchInside, 1, f);
  app_.cardfile.FindText(CardIndex::LName, last.view(), kMatchInside, 1, l);
  app_.cardfile.Intersect(f, l, m);
}

void CardMaintenance::NotFound(const CountedString<25>& first, const CountedString<25>& last) {
  const ColourScheme& s = app_.scheme();
  ShowMessage(app_.dialogue, {5, 10, 75, 14, s.ErrorText, s.ErrorBack,
                              {{12, "Sorry, " + first.str() + " " + last.str() + " not found"}}, 10000});
}

// The result relies on RecordNumber being signed. EditByName tells -1 from 0, while DeleteByName
// stops on both with one test.
RecordNumber CardMaintenance::FindByName(const std::string& prompt) {
  CountedString<25> first, last;
  if (!ReadNames(prompt, first, last)) return -1;
  CardList f = app_.cardfile.NewList(), l = app_.cardfile.NewList(), m = app_.cardfile.NewList();
  MatchNames(first, last, f, l, m);
  RecordNumber found = m.First();
  if (found == 0) NotFound(first, last);
  return found;
}

void CardMaintenance::EditByName() {
  AppState& st = app_.state;
  st.SavedRecord = st.CurrentRecord;
  RecordNumber found = FindByName("Enter the Name to Edit: ");
  if (found < 0) return;
  if (found == 0) {
    st.CurrentRecord = st.SavedRecord;
    app_.screen.ShowTagMark();
    return;
  }
  st.CurrentRecord = found;
  app_.forms.Last_Key = 0;
  app_.screen.ModeTitle("Edit Mode");
  OpenEditLine();
  // Needed even if the card found was already current, since ReadNames has blanked the buffer.
  app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  CardRecord old_card = st.CurrentCard;
  app_.screen.ShowTagMark();
  app_.forms.Display_All_Fields();
  RunCardForm(st.CurrentRecord);
  if (!Abandoned()) {
    app_.details.BeforeFormSaved(st.CurrentRecord, old_card, st.CurrentCard);
    ReplaceCardKeys(old_card, st.CurrentRecord);
  }
  app_.details.FormEnded();
  CloseEditLine();
}

void CardMaintenance::DeleteByName() {
  AppState& st = app_.state;
  RecordNumber found = FindByName("Enter the Name to Delete: ");
  if (found <= 0) return;
  st.SavedRecord = found;
  app_.forms.Last_Key = 0;
  app_.cardfile.GetCard(st.SavedRecord, st.CurrentCard);
  app_.screen.ShowTagMark();
  app_.screen.ModeTitle("Delete Mode");
  app_.kit.PlaceCursor(1, 1);
  app_.forms.Display_All_Fields();
  if (!AskDelete()) return;
  std::optional<Notice> deleting;
  DeletingNotice(deleting);
  DeleteCard(st.SavedRecord);
  // The browse list loses the card in place where it can (the list it then holds is the one
  // made again from the last-name index); it is shown from its first card either way.
  if (!app_.cardfile.FollowDeleteAnywhere(CardIndex::LName, st.BrowseList)) app_.files.ReloadBrowseList();
  st.CurrentCard.Clear();
  st.CurrentRecord = st.BrowseList.First();
}

}  // namespace qb
