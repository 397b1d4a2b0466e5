// Where a print run sends its output: a printer port, a file or the screen, chosen in the
// destination and port dialogues; PrintOutput holds the open output of the run.
#pragma once

#include <string>

#include "print/output_sink.h"
#include "print/printer_port.h"
#include "store/text_file.h"

namespace qb {

struct PrintContext;

enum DestinationCode : int { kToPrinter = 1, kToFile = 2, kToScreen = 3 };

struct OutputDestination {
  int code = 0;      // kToPrinter, kToFile or kToScreen
  int port = 0;      // 1..3 for the printer
  std::string name;  // "lpt1".."lpt3", the file name, or "con"
};

// The destination bar, in the count window the caller has opened (and this closes), then the
// port or file name question. False when cancelled.
bool AskOutputDestination(PrintContext& app, OutputDestination& dest);

// The file name question in its own window, starting from `name` (upper-cased); a name of
// blanks is asked again. False when cancelled.
bool AskOutputFileName(PrintContext& app, std::string& name);

// The port bar in its own window: dest.port and dest.name. False when cancelled.
bool AskPrinterPort(PrintContext& app, OutputDestination& dest);

// Opens the count window (19, 9, 61, 15) with count + text centred on line 11.
void OpenCountWindow(PrintContext& app, long count, const char* text);

// The run's output: the printer port or the file, written through sink().
struct PrintOutput {
  explicit PrintOutput(PrintContext& owner) : app(owner) {}
  // Closed however the run ends.
  ~PrintOutput();
  PrintOutput(const PrintOutput&) = delete;
  PrintOutput& operator=(const PrintOutput&) = delete;

  PrintContext& app;
  OutputDestination dest;
  PrinterPortOutput printer;
  TextFile file;
  FileSink file_sink{file};

  OutputSink& sink() { return dest.code == kToPrinter ? static_cast<OutputSink&>(printer) : file_sink; }
  // Closes whatever the output name stands for.
  void Close();
};

}  // namespace qb
