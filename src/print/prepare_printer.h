// The printer checks of a print run: the alignment notice, then the port's status; a printer
// that is not ready is reported as a printer error.
#pragma once

#include <string_view>

namespace qb {

struct PrintContext;
class PrinterPortOutput;

// The alignment notice and the status check of `port` (1..3). False when the user quit at the
// notice or the printer is not ready (after the error window).
bool PreparePrinter(PrintContext& app, int port, std::string_view alignment);

// True when printer port `port` (1..3) reports ready.
bool PrinterIsReady(PrintContext& app, int port);

// Ends the printer output of a run; a command or print job that failed shows the printer error.
// False then.
bool FinishPrinterOutput(PrintContext& app, PrinterPortOutput& printer);

// The "**** Printer ERROR ****" window (or another text in its place), one beep, a key.
void ShowOutputError(PrintContext& app, std::string_view text);

}  // namespace qb
