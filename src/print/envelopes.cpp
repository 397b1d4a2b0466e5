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

namespace qb {

namespace {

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
    if (r != 0) app.cardfile.GetCard(r, app.state.CurrentCard);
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
      return true;
    }
    printer.Open(port);
    kit.PlaceCursor(1, 1);
    PrintWriter out(app.store, printer, "lpt" + std::to_string(port));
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
};

bool Cancelled(PrintContext& app) { return IsCancelKey(app.kit.ReadKeyCode(), app.kit.LastKeyExtended()); }

}  // namespace

void RunEnvelopes(PrintContext& app, EnvelopeSize size, ReturnAddress& return_address) {
  ScreenKit& kit = app.kit;
  RecordStore& store = app.store;
  const ColourScheme& s = app.scheme();
  OutputCards cards(store);
  EnvelopeRun run{app, size, return_address};
  struct Ending {
    EnvelopeRun& run;
    ~Ending() {
      run.printer.Close();
      run.app.kit.SetDefaultColours(run.app.scheme().ListingText, run.app.scheme().ListingBack);
      run.app.kit.PlaceCursor(1, 1);
    }
  } ending{run};

  kit.OpenWindow(22, 10, 58, 14, s.PromptText, s.PromptBack, 7);
  const int current = ChooseYesNo(app, 23, 12, "Print Current Card only? ", 1);
  kit.CloseWindow();
  if (current == 0) return;
  const bool current_only = current == 1;
  if (!current_only && !SelectOutputCards(app, kReportOrderWords, cards)) return;

  kit.OpenWindow(23, 10, 57, 14, s.PromptText, s.PromptBack, 7);
  const int company = ChooseYesNo(app, 24, 12, "Include Company Name?  ", 2);
  kit.CloseWindow();
  if (company == 0) return;
  run.company = company == 1;

  kit.OpenWindow(22, 10, 58, 14, s.PromptText, s.PromptBack, 7);
  const int with_return = ChooseYesNo(app, 23, 12, "Enter a return address?  ", 1);
  kit.CloseWindow();
  if (with_return == 0) return;
  run.with_return = with_return == 1;
  if (run.with_return) {
    for (;;) {
      if (!EnterReturnAddress(app, return_address)) return;
      kit.OpenWindow(12, 8, 70, 20, s.MessageText, s.MessageBack, 7);
      run.Draw(run.Card(0));
      kit.OpenWindow(26, 3, 54, 5, s.PromptText, s.PromptBack, 7);
      const int right = ChooseYesNo(app, 27, 4, "Is this correct? ", 1);
      kit.CloseWindow();
      kit.CloseWindow();
      if (right == 0) return;
      if (right == 1) break;
    }
    kit.PlaceCursor(1, 1);
  }

  const std::int32_t size_of = store.ListSize(cards.selection.list);
  const std::int32_t count = current_only || size_of == 0 ? 1 : size_of;
  kit.OpenWindow(20, 9, 60, 15, s.PromptText, s.PromptBack, 7);
  kit.PutCentred(11, s.PromptText, s.PromptBack, std::to_string(count) + " Envelope(s) prepared.");
  const int where = ChooseEntry(app, 23, 13, "Send to where?  ", "(P)rinter (S)creen", 1,
                                {{'P', 1}, {'p', 1}, {'S', 2}, {'s', 2}});
  kit.CloseWindow();
  if (where == 0) return;
  const bool to_printer = where == 1;
  if (to_printer) {
    OutputDestination dest;
    if (!AskPrinterPort(app, dest)) return;
    run.port = dest.port;
  }

  if (current_only) {
    const CardRecord card = run.Card(0);
    if (to_printer) {
      run.PrintOne(card);
      return;
    }
    kit.OpenWindow(12, 8, 70, 20, s.MessageText, s.MessageBack, 7);
    run.Draw(card);
    kit.OpenWindow(20, 3, 60, 5, s.MessageText, s.MessageBack, 7);
    kit.PutCentred(4, s.MessageText, s.MessageBack, "Press any key to continue");
    kit.ReadKeyCode();
    kit.CloseWindow();
    kit.CloseWindow();
    return;
  }

  int number = 0;
  if (!to_printer) {
    kit.OpenWindow(3, 2, 15, 5, s.MessageText, s.MessageBack, 7);
    kit.OpenWindow(32, 2, 78, 4, s.MessageText, s.MessageBack, 7);
    kit.PutCentredBetween(33, 77, 3, s.MessageText, s.MessageBack,
                          "Press any key to continue or \"ESC\" to Abort");
    kit.OpenWindow(12, 8, 70, 20, s.MessageText, s.MessageBack, 7);
    for (RecordNumber r = store.FirstInList(cards.selection.list); r != 0;
         r = store.NextInList(cards.selection.list)) {
      app.state.SavedRecord = r;
      run.Draw(run.Card(r));
      run.Counter(++number, count);
      if (Cancelled(app)) break;
      run.ClearAddress();
    }
    app.state.SavedRecord = 0;
    for (int i = 0; i < 3; ++i) kit.CloseWindow();
    return;
  }

  kit.OpenWindow(20, 22, 60, 24, s.MessageText, s.MessageBack, 2);
  kit.OpenWindow(12, 8, 70, 20, s.MessageText, s.MessageBack, 7);
  for (RecordNumber r = store.FirstInList(cards.selection.list); r != 0;
       r = store.NextInList(cards.selection.list)) {
    app.state.SavedRecord = r;
    kit.ClearArea(21, 23, 59, 23, s.MessageText, s.MessageBack);
    kit.PutCentred(23, s.MessageText, s.MessageBack,
                   "Envelope " + std::to_string(++number) + " of " + std::to_string(count));
    const CardRecord card = run.Card(r);
    run.Draw(card);
    if (!run.PrintOne(card)) break;
    run.ClearAddress();
  }
  app.state.SavedRecord = 0;
  kit.CloseWindow();
  kit.CloseWindow();
}

}  // namespace qb
