#include "app/application.h"

#include <exception>
#include <filesystem>
#include <string>

#include "platform/program_end.h"

namespace qb {

Application::Application(ScreenKit& screen_kit)
    : kit(screen_kit),
      util(screen_kit),
      console(screen_kit),
      store(&console),
      cardfile(store),
      side_store(""),
      side_keeper(side_store),
      forms(screen_kit),
      input(screen_kit),
      menu(screen_kit),
      pick(screen_kit),
      dialogue{kit, util, input, scheme_},
      print_context{{dialogue}, forms, store, cardfile, {state.CurrentCard, state.SavedRecord}},
      exchange_context{{dialogue}, pick, store, cardfile},
      notepad_context{{dialogue}, forms, store, [this] { screen.ApplyFormSettings(); }},
      screen(*this),
      files(*this),
      browse(*this),
      cards(*this),
      tags(*this),
      searches(*this),
      maintenance(*this),
      notepad(notepad_context),
      exchange(exchange_context),
      printing(print_context) {}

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
  store.SetMaxOpenFiles(4);
  forms.Last_Key = 0;
  state.LastBrowseKey = 0;
  ChooseColourScheme();
  kit.CursorHidden();
  files.CreateMissingFiles();
  AttachSideStore();
  screen.DefineForms();
  notepad.DefineForm();
  browse.DefineMenu();
  cards.SetInputOptions();
  browse.SetMenuOptions();
  screen.PlaceClock();
}

void Application::AttachSideStore() {
  // Only a card file that has met vCards has a side store; one that cannot be read is left
  // alone rather than overwritten.
  std::string error;
  if (std::filesystem::exists(kSideStoreFile) && side_store.Load(error)) cardfile.SetObserver(&side_keeper);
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
  step([&] { store.FlushAllBuffers(); });
  step([&] { files.DestroyLists(); });
  step([&] {
    if (window) kit.CloseWindow();
  });
  step([&] { screen.ReleaseForms(); });
  step([&] {
    std::string error;
    side_keeper.Flush(error);
  });
  step([&] { files.CloseAll(); });
  step([&] { kit.RestoreScreenMode(); });
  throw ProgramEnd{0};
}

}  // namespace qb
