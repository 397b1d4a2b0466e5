/*
 * Runs the program's key loop from one static table that serves as key map, menu and action list
 * at once. Step reads a key and Act looks it up; a key's row runs its action directly, while a
 * title's row opens the menu, whose pick DispatchMenuPick finds in the same table. Actions get
 * nothing but the BrowseMode object, so they pass results through AppState: CurrentRecord, the
 * position inside BrowseList, the menu picks and LastBrowseKey. DefineMenu and SetMenuOptions must
 * run before Run, which opens the card file and then loops until Shutdown throws ProgramEnd.
 */
#include "app/browse_mode.h"

#include <utility>

#include "app/application.h"
#include "app/help_screens.h"
#include "platform/program_end.h"
#include "screen/key_codes.h"
#include "ui/message_box.h"
#include "ui/window_guard.h"

namespace qb {

using namespace keys;

namespace {

// Must match the text of a menu line in Bindings; a static_assert there stops the build when it
// does not.
constexpr std::string_view kFirstMenuLine = "Add card";  // where the menu opens first in a run

}  // namespace

// A row with a key and an action is a plain key, a row with a title starts a menu, and the rows
// with a line after it belong to that title. Moving a line therefore moves it in the menu too, and
// a line put under another title changes menus.
std::span<const BrowseMode::Binding> BrowseMode::Bindings() {
  using M = BrowseMode;
  // These three are named because several rows share them: the arrow, page and mouse keys for
  // moving, Esc and the right button for the menu.
  constexpr Binding::Action kPrevious = [](M& m) { m.Previous(); };
  constexpr Binding::Action kNext = [](M& m) { m.Next(); };
  constexpr Binding::Action kOpenMenu = [](M& m) { m.OpenMenu(); };
  // The notes make the general help, which search mode shows too: Ctrl+R's note is what the key
  // does there (here it only says where it works).
  static constexpr Binding kBindings[] = {
      {.key = PlainRange('A', 'Z'),  // Step has made letters capitals and kept the key
       .note = {21, "In BROWSE Mode, pressing any letter will Zoom to the first\n"
                    "card with a last name starting with that letter."},
       .action = [](M& m) { m.LetterZoom(m.app_.state.LastBrowseKey); }},
      {.key = Extended(kUp), .note = {16, "\x18............ Previous Card"}, .action = kPrevious},
      {.key = Extended(kPgUp), .note = {14, "PgUp ........ Previous Card"}, .action = kPrevious},
      {.key = Extended(kMouseUp), .action = kPrevious},
      {.key = Extended(kDown), .note = {17, "\x19............ Next Card"}, .action = kNext},
      {.key = Extended(kPgDn), .note = {15, "PgDn ........ Next Card"}, .action = kNext},
      {.key = Extended(kMouseDown), .action = kNext},
      {.key = Plain(kCtrlQ), .note = {8, "Ctrl + Q .... Quit"}, .action = [](M& m) { m.app_.Shutdown(); }},
      {.key = Plain(kEsc), .note = {18, "Esc ......... Toggle Menu on & off / Abort current operation"},
       .action = kOpenMenu},
      {.key = Extended(kRightButton), .action = kOpenMenu},
      {.key = Plain(kCtrlD), .note = {5, "Ctrl + D .... Delete displayed Card"},
       .action = [](M& m) { m.app_.cards.DeleteOnDisplay(); }},
      {.key = Plain(kCtrlE), .note = {6, "Ctrl + E .... Edit displayed Card"},
       .action = [](M& m) { m.app_.cards.EditOnDisplay(); }},
      {.key = Plain(kCtrlT), .note = {7, "Ctrl + T .... Tag or Un-Tag displayed Card"},
       .action = [](M& m) { m.app_.tags.ToggleOnDisplay(); }},
      {.key = Extended(kCtrlHome), .note = {10, "Ctrl + Home . Tag all Cards (in current list)"},
       .action = [](M& m) { m.app_.tags.TagAllBrowse(1); }},
      {.key = Extended(kCtrlEnd), .note = {9, "Ctrl + End .. Remove all Tags (in current list)"},
       .action = [](M& m) { m.app_.tags.TagAllBrowse(0); }},
      {.key = Plain(kCtrlR), .note = {11, "Ctrl + R .... Remove ALL tags and Re-Tag cards in current list"},
       .action = [](M& m) { m.RetagNotice(); }},
      {.key = Extended(kF1), .note = {15, "F1=Help", 51}, .action = [](M& m) { GeneralHelp(m.app_); }},
      {.key = Plain(kCtrlS), .note = {12, "Ctrl + S .... Save new or changed cards to disk"},
       .action = [](M& m) { m.Save(); }},
      {.key = Extended(kF5), .note = {16, "F5=Note Pad", 51}, .action = [](M& m) { m.app_.notepad.OpenNotePad(); }},
      // The Details window: a key of its own, in no help text and no menu.
      {.key = Extended(kF6), .action = [](M& m) { m.app_.details.OnDisplay(); }},

      // The menu, in the order of the bar. A title's Alt key opens the menu on it.
      {.key = Extended(kAltU), .title = "Utilities   ", .opens_on = "Quit        "},
      {.line = "A) Reindex", .action = [](M& m) { m.app_.maintenance.RebuildIndexes(); }},
      {.line = "B) Backup", .action = [](M& m) { m.app_.maintenance.BackupCardFile(); }},
      {.line = "C) System Info", .action = [](M& m) { m.app_.maintenance.ShowSystemInformation(); }},
      {.line = "D) Import", .action = [](M& m) { m.Import(); }},
      {.line = "E) Export", .action = [](M& m) { m.Export(); }},
      {.line = "F) Screen Trouble", .action = [](M& m) { m.app_.maintenance.ScreenTrouble(); }},
      {.line = "Quit        ", .action = [](M& m) { m.app_.Shutdown(); }},

      {.key = Extended(kAltS), .title = "Search     "},
      {.line = "A) Name", .action = [](M& m) { m.app_.searches.SearchByName(); }},
      {.line = "B) Company", .action = [](M& m) { m.app_.searches.SearchByCompany(); }},
      {.line = "C) City", .action = [](M& m) { m.app_.searches.SearchByCity(); }},
      {.line = "D) State", .action = [](M& m) { m.app_.searches.SearchByState(); }},
      {.line = "E) Zipcode", .action = [](M& m) { m.app_.searches.SearchByZip(); }},
      {.line = "F) Code", .action = [](M& m) { m.app_.searches.SearchByCode(); }},
      {.line = "G) Note", .action = [](M& m) { m.app_.searches.SearchByNote(); }},
      {.line = "H) Area Code", .action = [](M& m) { m.app_.searches.SearchByAreaCode(); }},
      {.line = "I) Address 1", .action = [](M& m) { m.app_.searches.SearchByAddress(); }},
      {.line = "J) All tagged", .action = [](M& m) { m.app_.searches.ListTaggedCards(); }},
      {.line = "K) Code + Note", .action = [](M& m) { m.app_.searches.SearchByCodeAndNote(); }},

      {.key = Extended(kAltA), .title = "Add        "},
      {.line = "Add card", .action = [](M& m) { m.AddCards(); }},

      {.key = Extended(kAltE), .title = "Edit       "},
      {.line = "Edit card", .action = [](M& m) { m.app_.cards.EditByName(); }},

      {.key = Extended(kAltD), .title = "Delete      "},
      {.line = "Delete card", .action = [](M& m) { m.app_.cards.DeleteByName(); }},

      {.key = Extended(kAltP), .title = "Print  "},
      {.line = "A) Labels 3 1/2 X 15/16", .action = [](M& m) { m.app_.printing.Labels(LabelSize::kA); }},
      {.line = "B) Labels 4 X 1 7/16", .action = [](M& m) { m.app_.printing.Labels(LabelSize::kB); }},
      {.line = "C) Shipping Labels 4 X 2 15/16",
       .action = [](M& m) { m.app_.printing.Labels(LabelSize::kShipping); }},
      {.line = "D) [Business] Envelopes", .action = [](M& m) { m.app_.printing.Envelopes(EnvelopeSize::kBusiness); }},
      {.line = "E) [Small] Envelopes ", .action = [](M& m) { m.app_.printing.Envelopes(EnvelopeSize::kSmall); }},
      {.line = "F) Detailed Report", .action = [](M& m) { m.app_.printing.Report(ReportKind::kDetailed); }},
      {.line = "G) Compressed Report", .action = [](M& m) { m.app_.printing.Report(ReportKind::kCompressed); }},
  };
  // Both checks run at compile time, so a bad edit of the table never reaches a running program,
  // and DefineMenu can look up the first line without testing for a miss.
  static_assert(WellFormed(std::span<const Binding>(kBindings)));
  static_assert(HasLine(std::span<const Binding>(kBindings), kFirstMenuLine));
  return kBindings;
}

// Builds the menu from the table and points the remembered picks at "Add card", the only line of
// the third title. It resets those picks, so calling it again loses the user's last menu position.
void BrowseMode::DefineMenu() {
  const std::span<const Binding> table = Bindings();
  definition_ = MenuOf(table);
  const MenuPlace first = PlaceOf(table, FindLine(table, kFirstMenuLine));
  app_.state.MenuPick = first.main;
  app_.state.SubPick = first.sub;
}

// Copies the frame colour out of the scheme, so the scheme has to be chosen before this call, as
// Startup does.
void BrowseMode::SetMenuOptions() {
  MenuEngine& m = app_.menu;
  m.BarLine = 2;
  m.FrameStyle = 2;
  m.FrameColour = app_.scheme().FrameColour;
  m.RestoreScreen = true;
}

// The order matters: OpenCardFile fills BrowseList and sets CurrentRecord, HealAfterStart compares
// that list's size with the card file and may rebuild the indexes, and EmptyFileCheck judges the
// CurrentRecord that results.
void BrowseMode::Run() {
  app_.files.OpenCardFile();
  app_.screen.DrawMainScreen();
  app_.files.HealAfterStart();
  EmptyFileCheck();
  for (;;) Step();
}

// Does nothing when there is a current card. The message names both causes because OpenCardFile
// turns a damaged last-name index into an empty list, which looks the same here as a file with no
// cards. The guard lives until the picked action returns.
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
  // Selected afresh on each pass, so the display does not depend on which form the last action
  // left active.
  app_.forms.Activate_Table(1);
  // Reading the card again on each pass shows what the last action changed. With record 0 nothing
  // is read and CurrentCard keeps its old members, which is why AddCards and EmptyFileCheck clear
  // the card themselves.
  if (st.CurrentRecord != 0) app_.cardfile.GetCard(st.CurrentRecord, st.CurrentCard);
  app_.screen.ShowTagMark();
  kit.ClearArea(21, 20, 69, 20, s.FrameColour, s.CardBack);
  app_.screen.ModeTitle("Browse Mode", true);
  app_.forms.Display_All_Fields();
  // The flag is cleared before the call, not after: EmptyFileCheck can run AddCards again, which
  // may set it anew, and a later reset would lose that.
  if (std::exchange(empty_again_, false)) return EmptyFileCheck();
  kit.PlaceCursor(1, 1);
  kit.CursorHidden();
  std::uint8_t key = kit.ReadKeyCode();
  // Belongs to the key just read, so it is asked for before anything else can read one.
  bool extended = kit.LastKeyExtended();
  // Only plain keys are folded, since an extended key's code may equal a letter's. For example 'q'
  // (113) becomes 113 - 97 + 65 = 81, 'Q'.
  if (!extended && key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 'a' + 'A');
  // Stored before Act because the letter row's action takes its letter from here.
  st.LastBrowseKey = key;
  Act(key, extended);
}

// A key without a row is ignored. A title's key first moves MenuPick to that title; SubPick
// changes only if the row names a line to open on, so Alt+U starts on Quit, the seventh line of
// Utilities, and the other titles leave SubPick alone.
void BrowseMode::Act(std::uint8_t key, bool extended) {
  const std::span<const Binding> table = Bindings();
  const Binding* b = FindKey(table, key, extended);
  if (b == nullptr) return;
  if (!b->is_title()) return b->action(*this);
  AppState& st = app_.state;
  st.MenuPick = PlaceOf(table, b).main;
  if (!b->opens_on.empty()) st.SubPick = LineNumber(table, b, b->opens_on);
  OpenMenu();
}

// Moves the list's own position, not one worked out from CurrentRecord. With records 5, 2, 9 in
// the list and 5 on display, Prev gives 0 and Last then gives 9. Code that sets CurrentRecord some
// other way must call RepositionBrowseList, or the next step starts from the old place.
void BrowseMode::Previous() {
  AppState& st = app_.state;
  st.CurrentRecord = st.BrowseList.Prev();
  if (st.CurrentRecord == 0) st.CurrentRecord = st.BrowseList.Last();
}

void BrowseMode::Next() {
  AppState& st = app_.state;
  st.CurrentRecord = st.BrowseList.Next();
  if (st.CurrentRecord == 0) st.CurrentRecord = st.BrowseList.First();
}

// The menu leaves the user's choice in MenuPick and SubPick, where DispatchMenuPick reads it and
// where the next opening starts.
void BrowseMode::OpenMenu() {
  app_.menu.PullDownMenu(definition_, app_.state.MenuPick, app_.state.SubPick);
  DispatchMenuPick();
}

// A place that holds no line gives null and nothing runs.
void BrowseMode::DispatchMenuPick() {
  const Binding* b = LineAt(Bindings(), {app_.state.MenuPick, app_.state.SubPick});
  if (b != nullptr) b->action(*this);
}

void BrowseMode::AddCards() {
  app_.cards.AddCards();
  // Add left with no card in the list (an empty file): what was typed is no card, so nothing
  // of it stays on the form, and the window and the menu of the start come again.
  if (app_.state.BrowseList.Empty()) {
    app_.screen.ClearCard();
    // A flag instead of a direct call: AddCards may itself have been started from EmptyFileCheck,
    // and calling back would nest a second window and menu inside the first.
    empty_again_ = true;
  }
}

// The answer is held until the card file is flushed and closed, so that a rebuild starts from
// files that already contain the imported cards.
void BrowseMode::Import() {
  const bool rebuild = app_.exchange.ImportCards();
  app_.cardfile.FlushAll();
  app_.cardfile.CloseAll();
  if (rebuild) app_.maintenance.RebuildIndexes();
}

void BrowseMode::Export() {
  app_.exchange.ExportCards();
  app_.cardfile.FlushAll();
  app_.cardfile.CloseAll();
}

// Find is called for its effect on the list's position, but its result overwrites SavedRecord, so
// a caller must be done with any record kept there.
void BrowseMode::RepositionBrowseList() {
  AppState& st = app_.state;
  st.SavedRecord = st.BrowseList.Find(st.CurrentRecord);
}

// The matches go to ZoomList only. BrowseList keeps all its cards and is moved to the card found,
// so the movement keys go on from there through the whole file.
void BrowseMode::LetterZoom(std::uint8_t letter) {
  AppState& st = app_.state;
  CountedString<25> text;
  text = std::string(1, static_cast<char>(letter));
  app_.cardfile.FindText(CardIndex::LName, text.view(), kMatchInside, 1, st.ZoomList);
  st.CurrentRecord = st.ZoomList.First();
  RepositionBrowseList();
}

// FlushAll comes before Sync, as in Shutdown: the other way round, what the flush writes would not
// be covered by the sync. The notice stays up until both are done.
void BrowseMode::Save() {
  const ColourScheme& s = app_.scheme();
  Notice notice(app_.kit, 20, 9, 60, 15, s.MessageText, s.MessageBack,
                {{11, "Please wait"}, {13, "Copying data from memory to disk"}});
  app_.kit.Delay(300);
  app_.cardfile.FlushAll();
  app_.cardfile.Sync();
}

// Changes no tags; it only tells the user which keys do this work in browse mode.
void BrowseMode::RetagNotice() {
  const ColourScheme& s = app_.scheme();
  ShowMessage(app_.dialogue, {11, 9, 68, 16, s.ErrorText, s.ErrorBack,
                              {{11, "Re-Tagging NOT available in Browse mode"},
                               {13, "Use \"Ctrl-Home\" or \"Ctrl-End\" to Tag or Un-Tag ALL Cards"}},
                              10000, 1});
}

}  // namespace qb
