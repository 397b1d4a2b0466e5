#include "app/browse_mode.h"

#include <utility>

#include "app/application.h"
#include "app/help_screens.h"
#include "platform/program_end.h"
#include "screen/key_codes.h"
#include "ui/message_box.h"
#include "ui/window_guard.h"

namespace qb {
namespace {

using namespace keys;

constexpr const char* kSystemMenu[] = {
    "\\Utilities   ", "A) Reindex", "B) Backup", "C) System Info", "D) Import", "E) Export", "F) Screen Trouble",
    "Quit        ",
    "\\Search     ", "A) Name", "B) Company", "C) City", "D) State", "E) Zipcode", "F) Code", "G) Note",
    "H) Area Code", "I) Address 1", "J) All tagged", "K) Code + Note",
    "\\Add        ", "Add card",
    "\\Edit       ", "Edit card",
    "\\Delete      ", "Delete card",
    "\\Print  ", "A) Labels 3 1/2 X 15/16", "B) Labels 4 X 1 7/16", "C) Shipping Labels 4 X 2 15/16",
    "D) [Business] Envelopes", "E) [Small] Envelopes ", "F) Detailed Report", "G) Compressed Report",
    "\\\\",
};
static_assert(std::size(kSystemMenu) == 35);

}  // namespace

void BrowseMode::DefineMenu() {
  for (auto& e : definition_) e.clear_all();
  for (std::size_t i = 0; i < std::size(kSystemMenu); ++i) definition_[i] = kSystemMenu[i];
  app_.state.MenuPick = 3;
  app_.state.SubPick = 1;
}

void BrowseMode::SetMenuOptions() {
  MenuEngine& m = app_.menu;
  m.BarLine = 2;
  m.FrameStyle = 2;
  m.FrameColour = app_.scheme().FrameColour;
  m.RestoreScreen = true;
}

void BrowseMode::Run() {
  app_.files.OpenCardFile();
  app_.screen.DrawMainScreen();
  app_.files.HealAfterStart();
  EmptyFileCheck();
  for (;;) Step();
}

void BrowseMode::EmptyFileCheck() {
  AppState& st = app_.state;
  if (st.CurrentRecord != 0) return;
  const ColourScheme& s = app_.scheme();
  app_.screen.ClearCard();
  WindowGuard window(app_.kit, 20, 19, 60, 22, s.ErrorText, s.ErrorBack, 7);
  app_.kit.PutCentred(20, s.ErrorText, s.ErrorBack, "Data File is Empty");
  app_.kit.PutCentred(21, s.ErrorText, s.ErrorBack, "or Index Files are Missing or Corrupt!");
  app_.menu.PullDownMenu(definition_, st.MenuPick, st.SubPick);
  DispatchMenuPick();
}

void BrowseMode::Step() {
  AppState& st = app_.state;
  const ColourScheme& s = app_.scheme();
  ScreenKit& kit = app_.kit;
  app_.forms.Activate_Table(1);
  if (st.CurrentRecord != 0) app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  app_.screen.ShowTagMark();
  kit.ClearArea(21, 20, 69, 20, s.FrameColour, s.CardBack);
  app_.screen.ModeTitle("Browse Mode", true);
  app_.forms.Display_All_Fields();
  if (std::exchange(empty_again_, false)) return EmptyFileCheck();
  kit.PlaceCursor(1, 1);
  kit.CursorHidden();
  std::uint8_t key = kit.ReadKeyCode();
  bool extended = kit.LastKeyExtended();
  if (!extended && key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
  st.LastBrowseKey = key;
  Act(key, extended);
}

void BrowseMode::Act(std::uint8_t key, bool extended) {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  if (!extended) {
    if (key >= 'A' && key <= 'Z') return LetterZoom(key);
    switch (key) {
      case kCtrlQ: app_.Shutdown();
      case kEsc: return OpenMenu();
      case kCtrlD: return app_.cards.DeleteOnDisplay();
      case kCtrlE: return app_.cards.EditOnDisplay();
      case kCtrlT: return app_.tags.ToggleOnDisplay();
      case kCtrlR: return RetagNotice();
      case kCtrlS: return Save();
      default: return;
    }
  }
  switch (key) {
    case kUp: case kPgUp: case kMouseUp:
      st.CurrentRecord = store.PrevInList(st.BrowseList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.LastInList(st.BrowseList);
      return;
    case kDown: case kPgDn: case kMouseDown:
      st.CurrentRecord = store.NextInList(st.BrowseList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.FirstInList(st.BrowseList);
      return;
    case kRightButton: return OpenMenu();
    case kAltU: st.MenuPick = 1; st.SubPick = 7; return OpenMenu();
    case kAltS: st.MenuPick = 2; return OpenMenu();
    case kAltA: st.MenuPick = 3; return OpenMenu();
    case kAltE: st.MenuPick = 4; return OpenMenu();
    case kAltD: st.MenuPick = 5; return OpenMenu();
    case kAltP: st.MenuPick = 6; return OpenMenu();
    case kCtrlHome: return app_.tags.TagAllBrowse(1);
    case kCtrlEnd: return app_.tags.TagAllBrowse(0);
    case kF5: return app_.notepad.OpenNotePad();
    case kF1: return GeneralHelp(app_);
    default: return;
  }
}

void BrowseMode::OpenMenu() {
  app_.menu.PullDownMenu(definition_, app_.state.MenuPick, app_.state.SubPick);
  DispatchMenuPick();
}

void BrowseMode::DispatchMenuPick() {
  AppState& st = app_.state;
  switch (st.MenuPick) {
    case 1:
      switch (st.SubPick) {
        case 1: return app_.maintenance.RebuildIndexes();
        case 2: return app_.maintenance.BackupCardFile();
        case 3: return app_.maintenance.ShowSystemInformation();
        case 4: {
          const bool rebuild = app_.exchange.ImportCards();
          app_.store.FlushAllBuffers();
          app_.store.CloseAllFiles();
          if (rebuild) app_.maintenance.RebuildIndexes();
          return;
        }
        case 5:
          app_.exchange.ExportCards();
          app_.store.FlushAllBuffers();
          app_.store.CloseAllFiles();
          return;
        case 6: return app_.maintenance.ScreenTrouble();
        case 7: app_.Shutdown();
        default: return;
      }
    case 2:
      return app_.searches.Run(st.SubPick);
    case 3:
      if (st.SubPick == 1) app_.cards.AddCards();
      // Add left with no card in the list (an empty file): what was typed is no card, so
      // nothing of it stays on the form, and the window and the menu of the start come again.
      if (app_.store.ListSize(st.BrowseList) == 0) {
        app_.screen.ClearCard();
        empty_again_ = true;
      }
      return;
    case 4:
      if (st.SubPick == 1) app_.cards.EditByName();
      return;
    case 5:
      if (st.SubPick == 1) app_.cards.DeleteByName();
      return;
    case 6:
      return app_.printing.Run(st.SubPick);
    default:
      return;
  }
}

void BrowseMode::RepositionBrowseList() {
  AppState& st = app_.state;
  RecordStore& store = app_.store;
  st.SavedRecord = store.FirstInList(st.BrowseList);
  while (st.SavedRecord != st.CurrentRecord && st.SavedRecord != 0) st.SavedRecord = store.NextInList(st.BrowseList);
}

void BrowseMode::LetterZoom(std::uint8_t letter) {
  AppState& st = app_.state;
  CountedString<25> text;
  text = std::string(1, static_cast<char>(letter));
  // A scan empties the list but leaves an overflow file it had; let it go first.
  app_.store.DestroyList(st.ZoomList);
  app_.cardfile.FindText(CardIndex::LName, text.view(), kMatchInside, 1, st.ZoomList);
  st.CurrentRecord = app_.store.FirstInList(st.ZoomList);
  RepositionBrowseList();
}

void BrowseMode::Save() {
  const ColourScheme& s = app_.scheme();
  Notice notice(app_.kit, 20, 9, 60, 15, s.MessageText, s.MessageBack,
                {{11, "Please wait"}, {13, "Copying data from memory to disk"}});
  app_.kit.Delay(300);
  app_.store.FlushAllBuffers();
  app_.files.SyncFiles();
}

void BrowseMode::RetagNotice() {
  const ColourScheme& s = app_.scheme();
  ShowMessage(app_.dialogue, {11, 9, 68, 16, s.ErrorText, s.ErrorBack,
                              {{11, "Re-Tagging NOT available in Browse mode"},
                               {13, "Use \"Ctrl-Home\" or \"Ctrl-End\" to Tag or Un-Tag ALL Cards"}},
                              10000, 1});
}

}  // namespace qb
