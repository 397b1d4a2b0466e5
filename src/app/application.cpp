#include "app/application.h"

#include <exception>

#include "platform/program_end.h"

namespace qb {

Application::Application(ScreenKit& kit) : kit_(kit), util_(kit) {}

void Application::ChooseColourScheme() {
  scheme_ = SchemeFor(kit_.IsColourScreen());
  kit_.SetDefaultColours(scheme_.ListingText, scheme_.ListingBack);
}

int Application::Run() {
  try {
    try {
      Startup();
      MainLoop();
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
  kit_.ClearScreen();
  last_browse_key_ = 0;
  ChooseColourScheme();
  kit_.CursorHidden();
  util_.ClockColumn = 68;
  util_.ClockLine = 1;
  util_.ClockText = scheme_.TitleText;
  util_.ClockBack = scheme_.TitleBack;
  kit_.SetIdleHook([this] { util_.ShowClock(); });
}

void Application::MainLoop() {
  kit_.ClearArea(1, 1, 80, 1, scheme_.TitleText, scheme_.TitleBack);
  kit_.PutText(1, 1, scheme_.TitleText, scheme_.TitleBack, util_.DateLineText());
  for (;;) {
    kit_.PlaceCursor(1, 1);
    kit_.CursorHidden();
    last_browse_key_ = kit_.ReadKeyCode();
    if (last_browse_key_ == 17 && !kit_.LastKeyExtended()) Shutdown();
  }
}

void Application::Shutdown() {
  if (shutdown_started_) throw ProgramEnd{0};
  shutdown_started_ = true;
  // Each step runs even when an earlier one failed: the screen is always given back.
  auto step = [](auto&& fn) {
    try {
      fn();
    } catch (const ProgramEnd&) {
    } catch (...) {
    }
  };
  bool window = false;
  step([&] {
    kit_.CursorUnderline();
    kit_.OpenWindow(20, 9, 60, 15, scheme_.MessageText, scheme_.MessageBack, 7);
    window = true;
    kit_.PutCentred(11, scheme_.MessageText, scheme_.MessageBack, "Closing files and saving data.");
    kit_.PutCentred(13, scheme_.MessageText, scheme_.MessageBack, "Thank you for using Quillonderbrook!");
    kit_.Refresh();
  });
  step([&] {
    if (window) kit_.CloseWindow();
  });
  step([&] { kit_.RestoreScreenMode(); });
  throw ProgramEnd{0};
}

}  // namespace qb
