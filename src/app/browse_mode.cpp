#include "app/browse_mode.h"

#include "app/application.h"
#include "app/help_screens.h"
#include "platform/program_end.h"

namespace qb {
namespace {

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
  app_.kit.OpenWindow(20, 19, 60, 22, s.ErrorText, s.ErrorBack, 7);
  app_.kit.PutCentred(20, s.ErrorText, s.ErrorBack, "Data File is Empty");
  app_.kit.PutCentred(21, s.ErrorText, s.ErrorBack, "or Index Files are Missing or Corrupt!");
  app_.menu.PullDownMenu(definition_, st.MenuPick, st.SubPick);
  DispatchMenuPick();
  app_.kit.CloseWindow();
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
      case 17: app_.Shutdown();
      case 27: return OpenMenu();
      case 4: return app_.cards.DeleteOnDisplay();
      case 5: return app_.cards.EditOnDisplay();
      case 20: return app_.tags.ToggleOnDisplay();
      case 18: return RetagNotice();
      case 19: return Save();
      default: return;
    }
  }
  switch (key) {
    case 200: case 201: case 128:
      st.CurrentRecord = store.PrevInList(st.BrowseList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.LastInList(st.BrowseList);
      return;
    case 208: case 209: case 129:
      st.CurrentRecord = store.NextInList(st.BrowseList);
      if (st.CurrentRecord == 0) st.CurrentRecord = store.FirstInList(st.BrowseList);
      return;
    case 132: return OpenMenu();
    case 150: st.MenuPick = 1; st.SubPick = 7; return OpenMenu();
    case 159: st.MenuPick = 2; return OpenMenu();
    case 158: st.MenuPick = 3; return OpenMenu();
    case 146: st.MenuPick = 4; return OpenMenu();
    case 160: st.MenuPick = 5; return OpenMenu();
    case 153: st.MenuPick = 6; return OpenMenu();
    case 247: return app_.tags.TagAllBrowse(1);
    case 245: return app_.tags.TagAllBrowse(0);
    case 191: return app_.notepad.OpenNotePad();
    case 187: GeneralHelp(app_); return app_.kit.CloseWindow();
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
  app_.kit.OpenWindow(20, 9, 60, 15, s.MessageText, s.MessageBack, 7);
  app_.kit.PutCentred(11, s.MessageText, s.MessageBack, "Please wait");
  app_.kit.PutCentred(13, s.MessageText, s.MessageBack, "Copying data from memory to disk");
  app_.kit.Refresh();
  app_.kit.Delay(300);
  app_.store.FlushAllBuffers();
  app_.files.SyncFiles();
  app_.kit.CloseWindow();
}

void BrowseMode::RetagNotice() {
  const ColourScheme& s = app_.scheme();
  app_.kit.OpenWindow(11, 9, 68, 16, s.ErrorText, s.ErrorBack, 7);
  app_.util.Beep();
  app_.kit.PutCentred(11, s.ErrorText, s.ErrorBack, "Re-Tagging NOT available in Browse mode");
  app_.kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Use \"Ctrl-Home\" or \"Ctrl-End\" to Tag or Un-Tag ALL Cards");
  app_.kit.WaitKeyOrTimeout(10000);
  app_.kit.CloseWindow();
}

}  // namespace qb
