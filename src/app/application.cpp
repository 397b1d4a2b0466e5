#include "app/application.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/program_end.h"

namespace qb {

Application::Application(ScreenKit& screen_kit)
    : kit(screen_kit),
      util(screen_kit),
      console(screen_kit, scheme_),
      cardfile(&console),
      contacts(""),
      keeper(cardfile, contacts),
      forms(screen_kit),
      input(screen_kit),
      menu(screen_kit),
      pick(screen_kit),
      state(cardfile),
      dialogue{kit, util, input, scheme_},
      print_context{{dialogue}, forms, cardfile, {state.CurrentCard, state.SavedRecord}},
      exchange_context{{dialogue}, pick, cardfile},
      notepad_context{{dialogue}, forms, cardfile, [this] { screen.ApplyFormSettings(); }},
      screen(*this),
      files(*this),
      browse(*this),
      cards(*this),
      details(*this),
      tags(*this),
      searches(*this),
      maintenance(*this),
      notepad(notepad_context),
      exchange(exchange_context),
      printing(print_context) {}

void ScreenErrorConsole::WaitForKey() {
  constexpr int kWidth = 76;  // the text's room: the window is then the screen's width
  std::vector<std::string> rows;
  auto add = [&](std::string_view text) {
    do {
      rows.emplace_back(text.substr(0, kWidth));
      text.remove_prefix(std::min<std::size_t>(text.size(), kWidth));
    } while (!text.empty());
  };
  for (const std::string& line : lines_) add(line);
  if (!note_.empty()) {
    rows.emplace_back();
    add(note_);
  }
  lines_.clear();
  note_.clear();
  std::size_t widest = 0;
  for (const std::string& r : rows) widest = std::max(widest, r.size());
  const int w = static_cast<int>(widest) + 4, h = static_cast<int>(rows.size()) + 4;
  const int x1 = (kScreenCols - w) / 2 + 1, y1 = std::max(1, (kScreenLines - h) / 2 + 1);
  const int x2 = x1 + w - 1, y2 = std::min(kScreenLines, y1 + h - 1);
  const int fg = scheme_.ErrorText, bg = scheme_.ErrorBack;
  // With every window in use the report is drawn without one: the program ends after it.
  const bool window = kit_.OpenWindowCount() < ScreenKit::kMaxWindows;
  if (window) {
    kit_.OpenWindow(x1, y1, x2, y2, fg, bg, 2);
  } else {
    kit_.ClearArea(x1, y1, x2, y2, fg, bg);
    kit_.DrawFrame(x1, y1, x2, y2, fg, bg, 2);
  }
  for (std::size_t i = 0; i < rows.size() && y1 + 2 + int(i) < y2; ++i)
    kit_.PutText(x1 + 2, y1 + 2 + static_cast<int>(i), fg, bg, rows[i]);
  kit_.CursorHidden();
  kit_.Refresh();
  kit_.ReadKeyCode();
  if (window) kit_.CloseWindow();
}

void Application::ChooseColourScheme() {
  scheme_ = ApplyColourScheme(kit);
}

int Application::Run() {
  try {
    try {
      Startup();
      browse.Run();
    } catch (const ProgramEnd&) {
      throw;
    } catch (...) {
      // A fatal engine error, a signal, the terminal gone, or a run-time error.
      Shutdown();
    }
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return 0;
}

void Application::Startup() {
  kit.ClearScreen();
  cardfile.SetMaxOpenFiles(4);
  forms.Last_Key = 0;
  state.LastBrowseKey = 0;
  ChooseColourScheme();
  kit.CursorHidden();
  cardfile.SetSyncMode(SyncModeFromEnvironment().value_or(SyncMode::kFull));
  files.BeginRun();
  files.CreateMissingFiles();
  AttachContacts();
  // Each change commits itself where it is made; before a key wait nothing may be left pending.
  kit.SetBeforeWaitHook([this] { cardfile.CommitPending(); });
  screen.DefineForms();
  notepad.DefineForm();
  browse.DefineMenu();
  cards.SetInputOptions();
  browse.SetMenuOptions();
  screen.PlaceClock();
}

void Application::AttachContacts() {
  // A contact store that cannot be used (damaged, of a later version, a vcard.side that cannot
  // be taken over) is left alone: the program runs on the cards, and the next opening catches
  // up with what changed meanwhile.
  static_cast<void>(keeper.Open());
}

void Application::Shutdown() {
  if (shutdown_started_) throw ProgramEnd{0};
  shutdown_started_ = true;
  // Each step runs even when an earlier one failed, so that the files are written and the
  // screen is always given back.
  auto step = [](auto&& fn) {
    try {
      fn();
    } catch (...) {
    }
  };
  bool window = false;
  step([&] {
    kit.CursorUnderline();
    kit.OpenWindow(20, 9, 60, 15, scheme_.MessageText, scheme_.MessageBack, 7);
    window = true;
    kit.PutCentred(11, scheme_.MessageText, scheme_.MessageBack, "Closing files and saving data.");
    kit.PutCentred(13, scheme_.MessageText, scheme_.MessageBack, "Thank you for using Quillonderbrook!");
    kit.Refresh();
  });
  step([&] { cardfile.CommitPending(); });
  step([&] { cardfile.FlushAll(); });
  step([&] { cardfile.Sync(); });
  step([&] { state.ReleaseLists(); });
  step([&] {
    if (window) kit.CloseWindow();
  });
  step([&] { screen.ReleaseForms(); });
  // The contact store's changes went with the card file's commits.
  step([&] { keeper.Close(); });
  step([&] { cardfile.CloseAll(); });
  step([&] { cardfile.EndRun(); });
  step([&] { kit.RestoreScreenMode(); });
  throw ProgramEnd{0};
}

}  // namespace qb
