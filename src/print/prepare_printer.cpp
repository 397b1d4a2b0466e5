/*
 * Checks the printer before a run and reports its failure afterwards. PreparePrinter shows the
 * notice and asks for the port's status; FinishPrinterOutput comes after the last write, when a
 * command or queue can first tell how it ended.
 */
#include "print/prepare_printer.h"

#include "print/print_context.h"
#include "ui/message_box.h"
#include "ui/window_guard.h"
#include "print/choice_bar.h"
#include "print/printer_port.h"

namespace qb {

bool PrinterIsReady(PrintContext& app, int port) {
  // The status call counts ports from 0, so lpt1 is passed as 0 and lpt3 as 2.
  app.util.PrinterPort = static_cast<std::uint8_t>(port - 1);
  return app.util.PrinterStatus() == 0;
}

void ShowOutputError(PrintContext& app, std::string_view text) {
  const ColourScheme& s = app.scheme();
  ShowMessage(app, {20, 9, 60, 15, s.ErrorText, s.ErrorBack,
                    {{11, std::string(text)}, {13, "Press any key continue"}}, 0, 1});
}

bool FinishPrinterOutput(PrintContext& app, PrinterPortOutput& printer) {
  if (printer.Finish()) return true;
  ShowOutputError(app, "**** Printer ERROR ****");
  return false;
}

bool PreparePrinter(PrintContext& app, int port, std::string_view alignment) {
  const ColourScheme& s = app.scheme();
  WindowGuard window(app.kit, 3, 9, 78, 15, s.MessageText, s.MessageBack, 7);
  app.kit.PutCentred(11, s.MessageText, s.MessageBack, alignment);
  app.kit.PutCentred(13, s.MessageText, s.MessageBack,
                     "Press Esc to quit or Turn printer on and press any other key to contuine ");
  const std::uint8_t key = app.kit.ReadKeyCode();
  // The flag belongs to the key just read, so it is fetched before another key is read.
  const bool extended = app.kit.LastKeyExtended();
  window.Close();
  if (IsCancelKey(key, extended)) return false;
  if (PrinterIsReady(app, port)) return true;
  ShowOutputError(app, "**** Printer ERROR ****");
  return false;
}

}  // namespace qb
