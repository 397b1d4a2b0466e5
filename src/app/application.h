// Application: the card file program. Owns the application state and the engines it drives,
// runs the start-up order, browse mode, and the shutdown that ends every run exactly once
// (after Ctrl+Q, a fatal engine error, a signal, the terminal going away or a run-time error).
#pragma once

#include <cstdint>

#include "app/colour_scheme.h"
#include "screen/screen_kit.h"
#include "ui/utilities.h"

namespace qb {

class Application {
 public:
  explicit Application(ScreenKit& kit);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs start-up and browse mode until the program ends; returns the exit code.
  int Run();

  // The exit procedure: runs its steps once, then ends the program with exit code 0
  // (throws ProgramEnd). A second call ends at once.
  [[noreturn]] void Shutdown();

  void ChooseColourScheme();
  const ColourScheme& scheme() const { return scheme_; }
  ScreenKit& kit() { return kit_; }
  Utilities& utilities() { return util_; }

 private:
  void Startup();
  void MainLoop();

  ScreenKit& kit_;
  Utilities util_;
  ColourScheme scheme_;
  bool shutdown_started_ = false;
  std::uint8_t last_browse_key_ = 0;
};

}  // namespace qb
