// Application: the card file program. Owns the engines (screen utilities, card file, forms,
// line input, menu, pick list), the colour scheme and the application state, and the parts of
// the program that work on them. Runs the start-up order, then browse mode, and ends every run
// exactly once through Shutdown: after a Quit command, a fatal engine error, a signal, the
// terminal going away, or a run-time error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/browse_mode.h"
#include "app/card_files.h"
#include "app/card_maintenance.h"
#include "app/card_screen.h"
#include "app/maintenance.h"
#include "app/searches.h"
#include "app/tagging.h"
#include "exchange/card_exchange.h"
#include "exchange/exchange_context.h"
#include "app/card_details.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "notepad/note_pad.h"
#include "notepad/note_pad_context.h"
#include "print/print_context.h"
#include "print/printing.h"
#include "app/text_output.h"
#include "cards/card_file.h"
#include "screen/screen_kit.h"
#include "store/error_console.h"
#include "ui/colour_scheme.h"
#include "ui/dialogue.h"
#include "ui/form_engine.h"
#include "ui/line_input.h"
#include "ui/pick_list.h"
#include "ui/pull_down_menu.h"
#include "ui/utilities.h"

namespace qb {

// The record store's error report on the screen: a framed window of its own in error colours,
// over whatever is on the screen, holding the report's lines (a line too long for the screen
// goes on on the next one) and the note below them; the key is read with the window open.
class ScreenErrorConsole : public ErrorConsole {
 public:
  ScreenErrorConsole(ScreenKit& kit, const ColourScheme& scheme) : kit_(kit), scheme_(scheme) {}
  void WriteLine(std::string_view text) override { lines_.emplace_back(text); }
  void WriteNote(std::string_view text) override { note_.assign(text); }
  void WaitForKey() override;

 private:
  ScreenKit& kit_;
  const ColourScheme& scheme_;
  std::vector<std::string> lines_;
  std::string note_;
};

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

  // Engines.
  ScreenKit& kit;
  Utilities util;
  ScreenErrorConsole console;
  CardFile cardfile;  // card.dat, its indexes and notepad.dat, over a store of its own
  ContactStore contacts;  // contacts.db: what the cards' contacts hold beyond them
  ContactKeeper keeper;   // keeps contacts in step with every change of cardfile
  FormEngine forms;
  LineInput input;
  MenuEngine menu;
  PickList pick;

  AppState state;
  TextOutput text_output;  // the screen-trouble settings of the run

  // What the dialogues and the features below the application are handed.
  Dialogue dialogue;
  PrintContext print_context;
  ExchangeContext exchange_context;
  NotePadContext notepad_context;

  // The parts of the program.
  CardScreen screen;
  CardFiles files;
  BrowseMode browse;
  CardMaintenance cards;
  CardDetails details;  // F6: the Details window over a card
  Tagging tags;
  Searches searches;
  Maintenance maintenance;
  NotePad notepad;
  CardExchange exchange;
  Printing printing;

 private:
  void Startup();
  void AttachContacts();

  ColourScheme scheme_;
  bool shutdown_started_ = false;
};

}  // namespace qb
