/*
 * Prints address or shipping labels for the tagged cards, or shows them on the screen. RunLabels
 * asks everything first: the cards and their order, the company line, the copies, the destination
 * and, for shipping labels, the return address. Screen output then goes to ShowLabels or
 * ShowShippingLabels, while printer and file output share one loop that writes the lines from
 * LabelLines through a PrintWriter. Labels follow each other with no page breaks, so the layout
 * depends on every label of a size having the same number of lines.
 */
#include "print/labels.h"

#include <string>
#include <vector>

#include "print/print_context.h"
#include "print/card_text.h"
#include "print/choice_bar.h"
#include "print/confirm_file_output.h"
#include "print/output_cards.h"
#include "print/output_destination.h"
#include "print/prepare_printer.h"
#include "print/text_region.h"
#include "ui/line_input.h"
#include "ui/window_guard.h"
#include "ui/yes_no_question.h"

namespace qb {

namespace {

// Formats the zip code in CurrentCard itself, not in a copy, so the buffer holds the printed form
// afterwards. Each call reads the record again first.
CardRecord ReadLabelCard(PrintContext& app, RecordNumber r) {
  app.cardfile.GetCard(r, app.state.CurrentCard);
  FormatZipCode(app.state.CurrentCard);
  return app.state.CurrentCard;
}

// The lines of one printed label.
std::vector<std::string> LabelLines(LabelSize size, const CardRecord& card, bool company,
                                    const ReturnAddress& from) {
  // The line count must not depend on the card, or every later label would creep off its stock.
  // AddressBlock always gives 5 lines, so kA has 5 + 1 = 6, kB 5 + 1 + 3 = 9, and kShipping 1 + 4
  // + 3 + 1 + 1 + 5 + 3 = 18.
  std::vector<std::string> lines;
  if (size == LabelSize::kShipping) {
    lines.push_back("  FROM: ");
    // A line of 10 characters is right-aligned in 20 + 5 = 25, so it fills columns 16 to 25.
    for (const auto& line : from) lines.push_back(CentredOn(line.view(), 20));
    lines.insert(lines.end(), 3, std::string());
    lines.push_back("  TO: ");
    lines.emplace_back();
    for (std::string& line : AddressBlock(card, company, "   ")) lines.push_back(std::move(line));
    lines.insert(lines.end(), 3, std::string());
    return lines;
  }
  lines = AddressBlock(card, company);
  lines.emplace_back();
  if (size == LabelSize::kB) lines.insert(lines.end(), 3, std::string());
  return lines;
}

bool WaitGoAhead(PrintContext& app) {
  // The key is read in a statement of its own, because LastKeyExtended tells about the last key
  // read.
  const std::uint8_t key = app.kit.ReadKeyCode();
  return !IsCancelKey(key, app.kit.LastKeyExtended());
}

// Asks for the return address until it is confirmed; false when the run ends.
bool AskReturnAddress(PrintContext& app, ReturnAddress& from) {
  const ColourScheme& s = app.scheme();
  int use = 0;
  {
    WindowGuard window(app.kit, 22, 10, 58, 14, s.PromptText, s.PromptBack, 7);
    use = ChooseYesNo(app, 23, 12, "Enter a return address ? ", 1);
  }
  if (use == 0) return false;
  // Answering No lets the run go on and leaves the address as the caller passed it.
  if (use == 2) return true;
  for (;;) {
    if (!EnterReturnAddress(app, from)) return false;
    int right = 0;
    {
      WindowGuard shown(app.kit, 10, 9, 70, 16, s.MessageText, s.MessageBack, 7);
      for (int i = 0; i < 4; ++i)
        app.kit.PutCentred(11 + i, s.MessageText, s.MessageBack, from[static_cast<std::size_t>(i)].view());
      WindowGuard question(app.kit, 26, 3, 54, 5, s.PromptText, s.PromptBack, 7);
      right = ChooseYesNo(app, 27, 4, "Is this correct? ", 1);
    }
    // Both windows are closed by now, so an answer of 2 asks for the address again on a clear
    // screen.
    if (right == 0) return false;
    if (right == 1) break;
  }
  app.kit.PlaceCursor(1, 1);
  return true;
}

void ShowLabels(PrintContext& app, std::int16_t copies, bool company, OutputCards& cards) {
  const ColourScheme& s = app.scheme();
  if (cards.selection.Size() == 0) return;
  WindowGuard notice(app.kit, 10, 10, 70, 14, s.MessageText, s.MessageBack, 7);
  app.kit.PutCentred(12, s.MessageText, s.MessageBack,
                     "Press Esc to quit or press any other key to contuine ");
  const bool go = WaitGoAhead(app);
  // Closed by hand, since the guard would otherwise keep the notice open beneath the listing until
  // the function ends.
  notice.Close();
  if (!go) return;
  WindowGuard window(app.kit, 15, 3, 65, 24, s.ListingText, s.ListingBack, 7);
  TextRegion region(app.kit, 17, 4, 63, 20, s.ListingText, s.ListingBack);
  for (RecordNumber r : cards.selection) {
    app.state.SavedRecord = r;
    const CardRecord card = ReadLabelCard(app, r);
    // Sizes A and B are both listed in the 6-line kA layout. The empty return address is not read
    // for it; only kShipping uses one.
    for (int copy = 0; copy < copies; ++copy)
      for (const std::string& line : LabelLines(LabelSize::kA, card, company, {})) region.WriteLine(line);
  }
  app.state.SavedRecord = 0;
  app.kit.PutCentred(22, s.ListingText, s.ListingBack, "Press any key to continue");
  app.kit.ReadKeyCode();
  window.Close();
  app.kit.PlaceCursor(1, 1);
}

void ShowShippingLabels(PrintContext& app, std::int16_t copies, bool company,
                        const ReturnAddress& from, OutputCards& cards) {
  const ColourScheme& s = app.scheme();
  // These three windows have no guards, so each way out of the function has to call close_all.
  app.kit.OpenWindow(3, 2, 15, 5, s.MessageText, s.MessageBack, 7);
  app.kit.OpenWindow(19, 5, 61, 24, s.ListingText, s.ListingBack, 2);
  app.kit.OpenWindow(32, 2, 78, 4, s.MessageText, s.MessageBack, 7);
  app.kit.PutCentredBetween(33, 77, 3, s.MessageText, s.MessageBack,
                            "Press any key to continue or \"ESC\" to Abort");
  auto close_all = [&] {
    for (int i = 0; i < 3; ++i) app.kit.CloseWindow();
  };
  const std::int32_t total = cards.selection.Size();
  TextRegion region(app.kit, 20, 6, 60, 23, s.ListingText, s.ListingBack);
  int number = 0;
  for (RecordNumber r : cards.selection) {
    app.state.SavedRecord = r;
    ++number;
    app.kit.ClearArea(4, 3, 14, 4, s.MessageText, s.MessageBack);
    app.kit.PutCentredBetween(4, 14, 3, s.MessageText, s.MessageBack, "Label " + std::to_string(number));
    app.kit.PutCentredBetween(4, 14, 4, s.MessageText, s.MessageBack, "of " + std::to_string(total));
    // Cleared for each card but not for each copy: further copies are written on below the first.
    // One copy is 17 lines, and the region has 18 rows (6 to 23).
    region.Clear();
    const CardRecord card = ReadLabelCard(app, r);
    for (int copy = 0; copy < copies; ++copy) {
      region.WriteLine();
      region.WriteLine("  FROM: ");
      for (const auto& line : from) region.WriteLine(CentredOn(line.view(), 20));
      // 41 signs span the region from column 20 to column 60.
      region.WriteLine(std::string(41, '='));
      region.WriteLine();
      region.WriteLine();
      region.WriteLine("  To: ");
      region.WriteLine();
      for (const std::string& line : AddressBlock(card, company, "   ")) region.WriteLine(line);
      region.WriteLine();
      // The wait comes after every copy, so 2 cards with 3 copies take 6 keys. Cancelling drops
      // the remaining copies and cards together.
      if (!WaitGoAhead(app)) {
        app.state.SavedRecord = 0;
        close_all();
        return;
      }
    }
  }
  app.state.SavedRecord = 0;
  close_all();
  app.kit.PlaceCursor(1, 1);
}

}  // namespace

void RunLabels(PrintContext& app, LabelSize size, ReturnAddress& return_address) {
  const ColourScheme& s = app.scheme();
  OutputCards cards(app.cardfile);
  // Its destructor closes the port or file, so the returns below need no closing of their own.
  PrintOutput output(app);

  if (!SelectOutputCards(app, kLabelOrderWords, cards)) return;

  int company_answer = 0;
  {
    WindowGuard window(app.kit, 22, 10, 58, 14, s.PromptText, s.PromptBack, 7);
    company_answer = ChooseYesNo(app, 25, 12, "Include Company Name? ", 2);
  }
  if (company_answer == 0) return;
  const bool company = company_answer == 1;

  std::int16_t copies = 1;
  app.kit.OpenWindow(20, 10, 60, 14, s.PromptText, s.PromptBack, 7);
  {
    // This one input starts on the preset 1 (so that a typed number replaces it) and shows the
    // number right-aligned once entered; every other input keeps the usual settings.
    LineInput& input = app.input;
    // app.input is shared with the other dialogues, so both settings are saved and put back before
    // the cancel check, which may leave the function.
    const bool at_start = input.CursorAtStart, right_aligned = input.NumbersRightAligned;
    input.CursorAtStart = true;
    input.NumbersRightAligned = true;
    input.ReadInteger(24, 12, 3, "How many copies of each label? ", 0, copies, 1, 999);
    input.CursorAtStart = at_start;
    input.NumbersRightAligned = right_aligned;
  }
  app.kit.CloseWindow();
  if (IsCancel(app.input.InputLastKey)) return;
  if (copies < 1) copies = 1;  // an empty field keeps the start value

  // This window stays open after the call: AskOutputDestination draws its bar inside it and closes
  // it even when cancelled, so the two calls belong together.
  OpenCountWindow(app, cards.selection.Size(), " Card(s) found.");
  OutputDestination& dest = output.dest;
  if (!AskOutputDestination(app, dest)) return;

  // Asked before any port or file is opened, so cancelling here leaves an existing output file as
  // it was.
  if (size == LabelSize::kShipping && !AskReturnAddress(app, return_address)) return;

  if (dest.code == kToScreen) {
    if (size == LabelSize::kShipping) {
      ShowShippingLabels(app, copies, company, return_address, cards);
    } else {
      ShowLabels(app, copies, company, cards);
    }
    return;
  }
  if (dest.code == kToPrinter) {
    output.printer.Open(dest.port);
    if (!PreparePrinter(app, dest.port, "Align Labels where first line should print")) return;
  } else if (!ConfirmFileOutput(app, dest.name, output.file,
                                [&](std::string& name) { return AskOutputFileName(app, name); })) {
    return;
  }
  // Made only now because sink() depends on dest.code, and ConfirmFileOutput may have changed
  // dest.name, the name that write errors are reported under.
  PrintWriter out(app.cardfile, output.sink(), dest.name);
  for (RecordNumber r : cards.selection) {
    app.state.SavedRecord = r;
    const CardRecord card = ReadLabelCard(app, r);
    // Copies of one card come out together: two cards with two copies give 1, 1, 2, 2.
    for (int copy = 0; copy < copies; ++copy)
      for (const std::string& line : LabelLines(size, card, company, return_address)) out.Line(line);
  }
  app.state.SavedRecord = 0;
  if (dest.code == kToPrinter) FinishPrinterOutput(app, output.printer);
}

}  // namespace qb
