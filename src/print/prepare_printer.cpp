#include "print/prepare_printer.h"

#include "print/print_context.h"
#include "print/choice_bar.h"
#include "print/printer_port.h"

namespace qb {

bool PrinterIsReady(PrintContext& app, int port) {
  app.util.PrinterPort = static_cast<std::uint8_t>(port - 1);
  return app.util.PrinterStatus() == 0;
}

void ShowOutputError(PrintContext& app, std::string_view text) {
  const ColourScheme& s = app.scheme();
  app.kit.OpenWindow(20, 9, 60, 15, s.ErrorText, s.ErrorBack, 7);
  app.util.Beep();
  app.kit.PutCentred(11, s.ErrorText, s.ErrorBack, text);
  app.kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Press any key continue");
  app.kit.ReadKeyCode();
  app.kit.CloseWindow();
}

bool FinishPrinterOutput(PrintContext& app, PrinterPortOutput& printer) {
  if (printer.Finish()) return true;
  ShowOutputError(app, "**** Printer ERROR ****");
  return false;
}

bool PreparePrinter(PrintContext& app, int port, std::string_view alignment) {
  const ColourScheme& s = app.scheme();
  app.kit.OpenWindow(3, 9, 78, 15, s.MessageText, s.MessageBack, 7);
  app.kit.PutCentred(11, s.MessageText, s.MessageBack, alignment);
  app.kit.PutCentred(13, s.MessageText, s.MessageBack,
                     "Press Esc to quit or Turn printer on and press any other key to contuine ");
  const std::uint8_t key = app.kit.ReadKeyCode();
  const bool extended = app.kit.LastKeyExtended();
  app.kit.CloseWindow();
  if (IsCancelKey(key, extended)) return false;
  if (PrinterIsReady(app, port)) return true;
  ShowOutputError(app, "**** Printer ERROR ****");
  return false;
}

}  // namespace qb
