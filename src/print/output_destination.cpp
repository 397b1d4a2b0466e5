/*
 * Asks where a run's output goes and closes that output at the end. OpenCountWindow comes first,
 * then AskOutputDestination puts its bar in that window and goes on to the port or file name
 * question. The answers land in an OutputDestination, whose code later decides which sink is
 * written and what Close has to close.
 */
#include "print/output_destination.h"

#include "print/print_context.h"
#include "print/choice_bar.h"
#include "screen/key_codes.h"
#include "ui/window_guard.h"
#include "ui/yes_no_question.h"

namespace qb {

void OpenCountWindow(PrintContext& app, long count, const char* text) {
  const ColourScheme& s = app.scheme();
  app.kit.OpenWindow(19, 9, 61, 15, s.PromptText, s.PromptBack, 7);
  app.kit.PutCentred(11, s.PromptText, s.PromptBack, std::to_string(count) + text);
}

bool AskPrinterPort(PrintContext& app, OutputDestination& dest) {
  const ColourScheme& s = app.scheme();
  int port = 0;
  {
    WindowGuard window(app.kit, 19, 10, 61, 14, s.PromptText, s.PromptBack, 7);
    port = ChooseEntry(app, 20, 12, "Send to which port?  ", "LPT(1) LPT(2) LPT(3)", 1,
                       {{'1', 1}, {'2', 2}, {'3', 3}, {keys::kF1, 1}, {keys::kF2, 2}, {keys::kF3, 3}});
  }
  if (port == 0) return false;
  dest.port = port;
  dest.name = "lpt" + std::to_string(port);
  return true;
}

bool AskOutputFileName(PrintContext& app, std::string& name) {
  const ColourScheme& s = app.scheme();
  // Editing happens in a copy, so cancelling leaves the caller's name unchanged.
  CountedString<80> edited;
  edited.assign(name);
  for (;;) {
    {
      WindowGuard window(app.kit, 15, 10, 65, 14, s.PromptText, s.PromptBack, 7);
      app.input.ReadLineUpper(17, 12, 20, "Enter the File Name: ", 0, edited);
    }
    const std::uint8_t key = app.input.InputLastKey;
    if (IsCancel(key)) return false;
    // A name of blanks cannot be created; asking again is cheaper than the fatal report.
    if (edited.view().find_first_not_of(' ') != std::string_view::npos) break;
    app.util.Beep();
  }
  name = edited.str();
  return true;
}

bool AskOutputDestination(PrintContext& app, OutputDestination& dest) {
  const int code = ChooseEntry(app, 20, 13, "Send to where?  ", "(P)rinter (F)ile (S)creen", 1,
                               {{'P', 1}, {'p', 1}, {'F', 2}, {'f', 2}, {'S', 3}, {'s', 3}});
  // Closes the window from OpenCountWindow before looking at the answer, so that a cancelled bar
  // does not leave it on the screen.
  app.kit.CloseWindow();
  if (code == 0) return false;
  dest.code = code;
  switch (code) {
    case kToPrinter:
      return AskPrinterPort(app, dest);
    case kToFile:
      dest.name = "report.txt";
      return AskOutputFileName(app, dest.name);
    default:
      dest.name = "con";
      return true;
  }
}

PrintOutput::~PrintOutput() {
  // An exception escaping a destructor would end the program through std::terminate.
  try {
    Close();
  } catch (...) {
    // Already ending through a fatal error.
  }
}

void PrintOutput::Close() {
  printer.Close();
  // Files are closed by name through the card file, so dest.name must still be the name the file
  // was created under.
  if (dest.code == kToFile && !dest.name.empty()) app.cardfile.CloseFile(dest.name);
}

}  // namespace qb
