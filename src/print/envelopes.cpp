/*
 * Asks what an envelope run should contain and where it goes, then takes the cards one at a time
 * to the printer or to a drawn preview. RunEnvelopes builds one EnvelopeRun, and its AskContents
 * and AskWhere have to come first, because they set the company, with_return and port fields that
 * drawing and printing read. Each card passes through Card, which puts the zip code into printed
 * form, and then to Draw, PrintOne or both. Cancelling a question ends the run at that point, and
 * the Ending object tidies up on every way out.
 */
#include "print/envelopes.h"

#include <string>
#include <vector>

#include "print/print_context.h"
#include "print/card_text.h"
#include "print/choice_bar.h"
#include "print/output_cards.h"
#include "print/output_destination.h"
#include "print/prepare_printer.h"
#include "print/text_region.h"
#include "ui/window_guard.h"

namespace qb {

namespace {

// Declared ahead because ShowAll calls it from inside the struct, while its definition comes
// after.
bool Cancelled(PrintContext& app);

// The answers and the open printer of one run. The return address is held by reference, so what
// the user types is written straight into the caller's object and is still there after the run.
struct EnvelopeRun {
  PrintContext& app;
  EnvelopeSize size;
  ReturnAddress& from;
  bool company = false;
  bool with_return = true;
  int port = 0;
  PrinterPortOutput printer;

  const ColourScheme& s() const { return app.scheme(); }

  // The card on display, or the card r read into the card buffer, with its zip code in printed form.
  CardRecord Card(RecordNumber r) {
    // Record 0 reads nothing and takes CurrentCard as it stands; any other number overwrites
    // CurrentCard.
    if (r != 0) app.cardfile.GetCard(r, app.state.CurrentCard);
    // The zip code is formatted in a copy, so CurrentCard keeps the form it had.
    CardRecord card = app.state.CurrentCard;
    FormatZipCode(card);
    return card;
  }

  // Inside the preview window (12, 8, 70, 20): the stamp, the return address, the address block.
  void Draw(const CardRecord& card) {
    ScreenKit& kit = app.kit;
    kit.DrawFrame(63, 8, 69, 11, s().MessageText, s().MessageBack, 1);
    kit.PutText(64, 9, s().MessageText, s().MessageBack, "~~~~~");
    kit.PutText(64, 10, s().MessageText, s().MessageBack, "~~~~~");
    if (with_return)
      for (int i = 0; i < 4; ++i)
        kit.PutText(13, 8 + i, s().MessageText, s().MessageBack, from[static_cast<std::size_t>(i)].view());
    TextRegion address(kit, 28, 14, 68, 19, s().MessageText, s().MessageBack);
    for (const std::string& line : AddressLines(card, company)) address.WriteLine(line);
  }

  // Blanks exactly the cells of the address region in Draw. Without it a card with fewer lines,
  // such as one lacking address 2, would leave the last line of the card before it on show.
  void ClearAddress() { app.kit.ClearArea(28, 14, 68, 19, s().MessageText, s().MessageBack); }

  // One envelope on the printer. False when the alignment notice was refused.
  bool PrintOne(const CardRecord& card) {
    ScreenKit& kit = app.kit;
    kit.OpenWindow(3, 2, 79, 5, s().MessageText, s().MessageBack, 7);
    kit.PutCentred(3, s().MessageText, s().MessageBack,
                   "Align Envelope so top of envelope is at printer head");
    kit.PutText(4, 4, s().MessageText, s().MessageBack,
                "Press \"Esc\" to quit, or Turn printer on and press any other key to continue");
    app.forms.Last_Key = kit.ReadKeyCode();
    const bool refused = IsCancelKey(app.forms.Last_Key, kit.LastKeyExtended());
    kit.CloseWindow();
    if (refused) return false;
    if (!PrinterIsReady(app, port)) {
      ShowOutputError(app, "**** Printer ERROR ****");
      // A printer that is not ready still gives true: PrintAll then moves on to the next card, and
      // only a refused notice stops it.
      return true;
    }
    printer.Open(port);
    kit.PlaceCursor(1, 1);
    PrintWriter out(app.cardfile, printer, "lpt" + std::to_string(port));
    // Without a return address its lines go out empty rather than being left out, so the card's
    // address starts at the same height either way.
    for (const auto& line : from) out.Line(with_return ? line.view() : std::string_view());
    for (int i = 0; i < (size == EnvelopeSize::kBusiness ? 8 : 6); ++i) out.Line();
    const std::string indent(size == EnvelopeSize::kBusiness ? 39 : 24, ' ');
    for (const std::string& line : AddressLines(card, company, indent)) out.Line(line);
    FinishPrinterOutput(app, printer);
    return true;
  }

  void Counter(int number, int count) {
    app.kit.ClearArea(4, 3, 14, 4, s().MessageText, s().MessageBack);
    app.kit.PutCentredBetween(4, 14, 3, s().MessageText, s().MessageBack, "Envelope " + std::to_string(number));
    app.kit.PutCentredBetween(4, 14, 4, s().MessageText, s().MessageBack, "of " + std::to_string(count));
  }

  // A yes/no choice bar in its own window; 0 when cancelled, 1 yes, 2 no.
  int Ask(int left, int right, int top, int bottom, int x, int y, std::string_view prompt, int start) {
    // Ask takes left, right, top, bottom, but WindowGuard takes left, top, right, bottom, so the
    // middle two change places here.
    WindowGuard window(app.kit, left, top, right, bottom, s().PromptText, s().PromptBack, 7);
    return ChooseYesNo(app, x, y, prompt, start);
  }

  // The questions of a run: the current card or the tagged ones (and then their order), the
  // company name, the return address (entered and confirmed). False when cancelled.
  bool AskContents(OutputCards& cards, bool& current_only) {
    const int current = Ask(22, 58, 10, 14, 23, 12, "Print Current Card only? ", 1);
    if (current == 0) return false;
    current_only = current == 1;
    if (!current_only && !SelectOutputCards(app, kReportOrderWords, cards)) return false;

    const int with_company = Ask(23, 57, 10, 14, 24, 12, "Include Company Name?  ", 2);
    if (with_company == 0) return false;
    company = with_company == 1;

    const int wanted = Ask(22, 58, 10, 14, 23, 12, "Enter a return address?  ", 1);
    if (wanted == 0) return false;
    with_return = wanted == 1;
    if (!with_return) return true;
    // Each round enters the address into the same object and shows it on a drawn envelope. Answer
    // 2 (No) goes round again, 1 leaves the loop, and 0 gives up the whole run.
    for (;;) {
      if (!EnterReturnAddress(app, from)) return false;
      WindowGuard preview(app.kit, 12, 8, 70, 20, s().MessageText, s().MessageBack, 7);
      // No card of the run has been read for output yet, so the preview borrows whatever
      // CurrentCard holds. with_return is already true here, which makes Draw show the address
      // just entered.
      Draw(Card(0));
      const int right = Ask(26, 54, 3, 5, 27, 4, "Is this correct? ", 1);
      preview.Close();
      if (right == 0) return false;
      if (right == 1) break;
    }
    app.kit.PlaceCursor(1, 1);
    return true;
  }

  // Printer or screen, and the printer's port. False when cancelled.
  bool AskWhere(std::int32_t count, bool& to_printer) {
    const ColourScheme& c = s();
    int where = 0;
    {
      WindowGuard window(app.kit, 20, 9, 60, 15, c.PromptText, c.PromptBack, 7);
      app.kit.PutCentred(11, c.PromptText, c.PromptBack, std::to_string(count) + " Envelope(s) prepared.");
      where = ChooseEntry(app, 23, 13, "Send to where?  ", "(P)rinter (S)creen", 1,
                          {{'P', 1}, {'p', 1}, {'S', 2}, {'s', 2}});
    }
    if (where == 0) return false;
    to_printer = where == 1;
    if (!to_printer) return true;
    OutputDestination dest;
    if (!AskPrinterPort(app, dest)) return false;
    // Only the port is kept from dest; PrintOne builds the "lpt" name from it again.
    port = dest.port;
    return true;
  }

  // The current card's envelope on the screen until a key is pressed.
  void ShowOne(const CardRecord& card) {
    const ColourScheme& c = s();
    WindowGuard preview(app.kit, 12, 8, 70, 20, c.MessageText, c.MessageBack, 7);
    Draw(card);
    WindowGuard notice(app.kit, 20, 3, 60, 5, c.MessageText, c.MessageBack, 7);
    app.kit.PutCentred(4, c.MessageText, c.MessageBack, "Press any key to continue");
    app.kit.ReadKeyCode();
  }

  // The envelopes of the cards on the screen, one a key, until Esc or the right button.
  void ShowAll(CardList& cards, std::int32_t count) {
    ScreenKit& kit = app.kit;
    const ColourScheme& c = s();
    WindowGuard counter(kit, 3, 2, 15, 5, c.MessageText, c.MessageBack, 7);
    WindowGuard hint(kit, 32, 2, 78, 4, c.MessageText, c.MessageBack, 7);
    kit.PutCentredBetween(33, 77, 3, c.MessageText, c.MessageBack, "Press any key to continue or \"ESC\" to Abort");
    WindowGuard preview(kit, 12, 8, 70, 20, c.MessageText, c.MessageBack, 7);
    int number = 0;
    for (RecordNumber r : cards) {
      app.state.SavedRecord = r;
      Draw(Card(r));
      Counter(++number, count);
      // This call waits for a key, so it is also what holds each envelope on the screen before the
      // next one is drawn.
      if (Cancelled(app)) break;
      ClearAddress();
    }
    // Reached after the last card and after a break alike, so no record number stays behind in
    // SavedRecord.
    app.state.SavedRecord = 0;
  }

  // The envelopes of the cards on the printer, each shown as it goes, until one is refused.
  void PrintAll(CardList& cards, std::int32_t count) {
    ScreenKit& kit = app.kit;
    const ColourScheme& c = s();
    WindowGuard progress(kit, 20, 22, 60, 24, c.MessageText, c.MessageBack, 2);
    WindowGuard preview(kit, 12, 8, 70, 20, c.MessageText, c.MessageBack, 7);
    int number = 0;
    for (RecordNumber r : cards) {
      app.state.SavedRecord = r;
      kit.ClearArea(21, 23, 59, 23, c.MessageText, c.MessageBack);
      kit.PutCentred(23, c.MessageText, c.MessageBack,
                     "Envelope " + std::to_string(++number) + " of " + std::to_string(count));
      // Read once and used for both the preview and the printer, so the two show the same card.
      const CardRecord card = Card(r);
      Draw(card);
      if (!PrintOne(card)) break;
      ClearAddress();
    }
    app.state.SavedRecord = 0;
  }
};

bool Cancelled(PrintContext& app) { return IsCancelKey(app.kit.ReadKeyCode(), app.kit.LastKeyExtended()); }

}  // namespace

void RunEnvelopes(PrintContext& app, EnvelopeSize size, ReturnAddress& return_address) {
  OutputCards cards(app.cardfile);
  EnvelopeRun run{app, size, return_address};
  // Its destructor serves every return below. As ending is declared last it is destroyed first,
  // while run and its printer still exist.
  struct Ending {
    EnvelopeRun& run;
    ~Ending() {
      run.printer.Close();
      run.app.kit.SetDefaultColours(run.app.scheme().ListingText, run.app.scheme().ListingBack);
      run.app.kit.PlaceCursor(1, 1);
    }
  } ending{run};

  bool current_only = false;
  if (!run.AskContents(cards, current_only)) return;
  const std::int32_t size_of = cards.selection.Size();
  const std::int32_t count = current_only || size_of == 0 ? 1 : size_of;
  bool to_printer = false;
  if (!run.AskWhere(count, to_printer)) return;

  if (current_only) {
    const CardRecord card = run.Card(0);
    if (to_printer) run.PrintOne(card);
    else run.ShowOne(card);
  } else if (to_printer) {
    run.PrintAll(cards.selection, count);
  } else {
    run.ShowAll(cards.selection, count);
  }
}

}  // namespace qb
