/*
 * Runs a report from the card selection, title and destination questions to the finished output.
 * Printer and file output go through PrintReport, where ReportPages counts lines and breaks pages;
 * the screen has its own path in ShowReport, with no page count. Both paths read each card through
 * the shared CurrentCard buffer, keep its number in SavedRecord while it is output, and build
 * their text with the same helpers, so a change to DetailLines, NameText or AddressText shows in
 * both.
 */
#include "print/reports.h"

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
#include "ui/message_box.h"
#include "ui/window_guard.h"

namespace qb {

namespace {

constexpr int kPageLines = 60;

// The card read into the card buffer with its zip code and phone in printed form.
CardRecord ReadCard(PrintContext& app, RecordNumber r) {
  // The read must come first, since the two calls after it rewrite the zip code and phone inside
  // the shared buffer. The caller gets its own copy, which the next read does not disturb.
  app.cardfile.GetCard(r, app.state.CurrentCard);
  FormatZipCode(app.state.CurrentCard);
  FormatPhone(app.state.CurrentCard);
  return app.state.CurrentCard;
}

// Steps 2-9 of a card's block in the detailed report (no separator, no closing empty line).
std::vector<std::string> DetailLines(const CardRecord& c) {
  const std::string tab(10, ' ');
  std::vector<std::string> lines;
  // One name is enough for the name heading, so a card with only the last name Smith starts "*
  // Smith, ". The company takes its place only when both are empty. The result has 5 to 10 lines:
  // five fixed ones, plus up to one name, one company and three notes.
  if (!c.LastName.empty() || !c.FirstName.empty()) {
    lines.push_back("* " + c.LastName.str() + ", " + c.FirstName.str() + "      Phone# " + c.Phone.str());
  } else {
    lines.push_back("* " + c.Company.str() + "          Phone# " + c.Phone.str());
  }
  lines.emplace_back();
  if (Present(c.FirstName) && Present(c.LastName))
    lines.push_back(tab + c.FirstName.str() + " " + c.LastName.str());
  if (Present(c.Company)) lines.push_back(tab + c.Company.str());
  // The two address lines are added even when their fields are empty, leaving just the separators.
  lines.push_back(tab + c.Address1.str() + " " + c.Address2.str());
  lines.push_back(tab + c.City.str() + ", " + c.State.str() + "  " + c.ZipCode.str());
  lines.emplace_back();
  for (const CountedString<47>* note : {&c.Note1, &c.Note2, &c.Note3})
    if (Present(*note)) lines.push_back("          Notes: " + note->str());
  return lines;
}

// Uses the same test as the heading in DetailLines, so both reports name a card alike.
std::string NameText(const CardRecord& c) {
  if (c.LastName.empty() && c.FirstName.empty()) return "* " + c.Company.str();
  return "* " + c.LastName.str() + ", " + c.FirstName.str();
}

// Separators do not depend on the fields: an empty Address2 leaves two blanks between Address1 and
// City.
std::string AddressText(const CardRecord& c) {
  return c.Address1.str() + " " + c.Address2.str() + " " + c.City.str() + ", " + c.State.str() +
         "  " + c.ZipCode.str();
}

// Pages of a printed report: counts the lines of the page, ends it at 60 with a form feed and
// opens the next with its header. The first write of every page is checked.
class ReportPages {
 public:
  ReportPages(PrintWriter& out, ReportKind kind, const std::string& title)
      : out_(out), kind_(kind), title_(title) {}

  // Either branch counts five lines, which leaves 55 of the 60 for cards. As lines_ is 0 on entry,
  // the Put calls here cannot reach the page end, so their results are ignored and Header does not
  // call itself again through Count.
  bool Header() {
    if (kind_ == ReportKind::kDetailed) {
      if (!out_.CheckedLine()) return false;
      // CheckedLine goes past Put, so its line has to be counted by hand.
      Count();
      Put(std::string(32, ' ') + "Quillonderbrook");
      Put(std::string(36, ' ') + "Report");
      Put(CentredOn(title_, 40));
      Put("");
    } else {
      // This byte ends no line and so is not counted; the Put after it supplies the page's first
      // line.
      if (!out_.CheckedRaw("\x0F")) return false;
      Put("");
      Put(std::string(59, ' ') + "Quillonderbrook");
      Put(std::string(64, ' ') + "Report");
      Put(CentredOn(title_, 68));
      Put("");
    }
    return true;
  }

  // One line of the page; false when a new page could not be started.
  bool Put(const std::string& text) {
    // The text is already written when Count returns false; the failure concerns the page after
    // it.
    out_.Line(text);
    return Count();
  }

 private:
  bool Count() {
    // The 60th line brings the form feed and the next header at once, before it is known whether
    // more text follows. In the compressed report that is the 55th card of a page: 5 + 55 = 60.
    if (++lines_ < kPageLines) return true;
    out_.Raw("\x0C");
    lines_ = 0;
    return Header();
  }

  PrintWriter& out_;
  ReportKind kind_;
  // Held by reference, so the title must outlive this object.
  const std::string& title_;
  unsigned lines_ = 0;
};

// False when a page could not be started (the error has not been shown yet).
bool PrintReport(PrintContext& app, PrintWriter& out, ReportKind kind, const std::string& title,
                 OutputCards& cards) {
  ReportPages pages(out, kind, title);
  // The header is written before the loop, so an empty selection still gives a page with its
  // header.
  if (!pages.Header()) return false;
  for (RecordNumber r : cards.selection) {
    app.state.SavedRecord = r;
    const CardRecord c = ReadCard(app, r);
    if (kind == ReportKind::kDetailed) {
      // With the separator and the closing empty line a card takes 7 to 12 lines. Nothing keeps
      // them together, so a block may run across a page break.
      if (!pages.Put(std::string(79, '-'))) return false;
      for (const std::string& line : DetailLines(c))
        if (!pages.Put(line)) return false;
      if (!pages.Put("")) return false;
    } else {
      if (!pages.Put(NameText(c) + "   " + c.Phone.str() + " " + AddressText(c))) return false;
    }
  }
  app.state.SavedRecord = 0;
  out.Raw("\x0C");
  if (kind == ReportKind::kCompressed) out.Raw("\x12");
  return true;
}

bool ScreenGoAhead(PrintContext& app) {
  const ColourScheme& s = app.scheme();
  WindowGuard window(app.kit, 10, 10, 70, 14, s.MessageText, s.MessageBack, 7);
  app.kit.PutCentred(12, s.MessageText, s.MessageBack,
                     "Press Esc to quit or press any other key to contuine ");
  const std::uint8_t key = app.kit.ReadKeyCode();
  // Belongs to the key just read, so it is fetched before anything else can read another.
  const bool extended = app.kit.LastKeyExtended();
  window.Close();
  return !IsCancelKey(key, extended);
}

void ShowReport(PrintContext& app, ReportKind kind, const std::string& title, OutputCards& cards) {
  const ColourScheme& s = app.scheme();
  // Without cards the detailed report ends here, before the question; the compressed one still
  // shows its header.
  if (kind == ReportKind::kDetailed && cards.selection.Size() == 0) return;
  if (!ScreenGoAhead(app)) return;
  int prompt_line;
  if (kind == ReportKind::kDetailed) {
    app.kit.OpenWindow(3, 3, 77, 24, s.ListingText, s.ListingBack, 7);
    prompt_line = 22;
  } else {
    app.kit.OpenWindow(1, 1, 80, 25, s.ListingText, s.ListingBack, 2);
    prompt_line = 24;
  }
  TextRegion region = kind == ReportKind::kDetailed
                          ? TextRegion(app.kit, 5, 4, 75, 20, s.ListingText, s.ListingBack)
                          : TextRegion(app.kit, 2, 2, 79, 23, s.ListingText, s.ListingBack);
  if (kind == ReportKind::kDetailed) {
    region.WriteLine(std::string(31, ' ') + "Quillonderbrook");
    region.WriteLine(std::string(36, ' ') + "Report");
    // The title has at most 40 characters, so the unsigned subtraction cannot wrap: 40 characters
    // give 19 blanks and an empty title 39.
    region.WriteLine(std::string((80 - title.size()) / 2 - 1, ' ') + title);
    region.WriteLine();
    region.WriteLine();
  } else {
    region.WriteLine(std::string(33, ' ') + "Quillonderbrook");
    region.WriteLine(std::string(37, ' ') + "Report");
    region.WriteLine(CentredOn(title, 40));
    region.WriteLine();
  }
  for (RecordNumber r : cards.selection) {
    app.state.SavedRecord = r;
    const CardRecord c = ReadCard(app, r);
    if (kind == ReportKind::kDetailed) {
      // Fills the region's width exactly: columns 5 to 75 are 71.
      region.WriteLine(std::string(71, '-'));
      for (const std::string& line : DetailLines(c)) region.WriteLine(line);
    } else {
      region.WriteLine(NameText(c) + "     " + c.Phone.str() + "  " + AddressText(c));
    }
  }
  app.state.SavedRecord = 0;
  app.kit.PutCentred(prompt_line, s.ListingText, s.ListingBack, "Press any key to continue");
  app.kit.ReadKeyCode();
  app.kit.CloseWindow();
  app.kit.PlaceCursor(1, 1);
}

void ShowFileCreated(PrintContext& app) {
  const ColourScheme& s = app.scheme();
  ShowMessage(app, {20, 9, 60, 15, s.MessageText, s.MessageBack,
                    {{11, "File created"}, {13, "Press any key to continue"}}, 10000});
}

}  // namespace

void RunReport(PrintContext& app, ReportKind kind) {
  const ColourScheme& s = app.scheme();
  OutputCards cards(app.cardfile);
  PrintOutput output(app);

  if (!SelectOutputCards(app, kReportOrderWords, cards)) return;

  CountedString<40> title;
  {
    WindowGuard window(app.kit, 10, 9, 70, 15, s.PromptText, s.PromptBack, 7);
    app.kit.PutCentred(11, s.PromptText, s.PromptBack, "Enter a Report Title (if desired)");
    app.input.ReadLineUpper(20, 13, 40, "", 0, title);
  }

  OpenCountWindow(app, cards.selection.Size(), " Card(s) found.");
  OutputDestination& dest = output.dest;
  if (!AskOutputDestination(app, dest)) return;

  if (dest.code == kToScreen) {
    ShowReport(app, kind, title.str(), cards);
    return;
  }
  if (dest.code == kToPrinter) {
    // Only records the port number; the device is opened by the first write, so quitting at the
    // alignment notice sends nothing.
    output.printer.Open(dest.port);
    if (!PreparePrinter(app, dest.port, "Align paper to top of form")) return;
  } else if (!ConfirmFileOutput(app, dest.name, output.file,
                                [&](std::string& name) { return AskOutputFileName(app, name); })) {
    return;
  }
  PrintWriter out(app.cardfile, output.sink(), dest.name);
  // False comes only from the checked first write of a page; other failed writes end the program
  // inside PrintWriter.
  if (!PrintReport(app, out, kind, title.str(), cards)) {
    ShowOutputError(app, dest.code == kToPrinter ? "**** Printer ERROR ****" : "Can't write to Disk!");
    return;
  }
  // Done before the output is closed, because closing the port resets its failure mark and the
  // printer error would go unseen.
  if (dest.code == kToPrinter) FinishPrinterOutput(app, output.printer);
  output.Close();
  if (dest.code == kToFile) ShowFileCreated(app);
}

}  // namespace qb
