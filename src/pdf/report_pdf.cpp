/*
 * Lays out cards as a report, either as blocks or as single lines, moving a y position down each
 * page. When the next piece would pass the bottom limit, a new page is begun with its header and y
 * returns to the top. Card texts are composed first by DetailedBlock or CompressedLine, then
 * measured and drawn through one PdfDocument.
 */
#include "pdf/report_pdf.h"

#include <algorithm>

#include "pdf/label_sheet.h"

namespace qb {
namespace {

constexpr double kPageWidth = 612, kPageHeight = 792, kEdge = 54;
constexpr double kHeaderHeight = 72;
constexpr double kFootHeight = 30;

// Gives "Smith, Ann", and falls back to the company only when both names are empty.
std::string NameHeading(const PrintedCard& c) {
  if (!c.last.empty() || !c.first.empty()) return c.last + ", " + c.first;
  return c.company;
}

}  // namespace

// Heading, address and city lines are added unconditionally, so the result has at least three
// lines and WriteReport can take lines[0] unchecked.
std::vector<std::string> DetailedBlock(const PrintedCard& c) {
  std::vector<std::string> lines;
  const bool named = !c.last.empty() || !c.first.empty();
  lines.push_back(NameHeading(c) + (named ? "      Phone# " : "          Phone# ") + c.phone);
  if (IsPresent(c.first) && IsPresent(c.last)) lines.push_back(c.first + " " + c.last);
  if (IsPresent(c.company)) lines.push_back(c.company);
  lines.push_back(c.address1 + " " + c.address2);
  lines.push_back(c.city + ", " + c.state + "  " + c.zip);
  for (const std::string& note : c.notes)
    if (IsPresent(note)) lines.push_back("Notes: " + note);
  return lines;
}

std::string CompressedLine(const PrintedCard& c) {
  return NameHeading(c) + "   " + c.phone + " " + c.address1 + " " + c.address2 + " " + c.city +
         ", " + c.state + "  " + c.zip;
}

bool WriteReport(PdfReportKind kind, const std::string& title, const std::vector<PrintedCard>& cards,
                 PdfSink sink) {
  PdfDocument doc(std::move(sink), kPageWidth, kPageHeight);
  const double width = kPageWidth - 2 * kEdge;
  int page = 1;
  auto header = [&] {
    auto centred = [&](double y, const std::string& text, double size, PdfDocument::Face face) {
      if (text.empty()) return;
      const double w = doc.Measure(text, size, face).width;
      doc.Text((kPageWidth - w) / 2, y, text, size, face);
    };
    centred(kEdge - 18, "Quillonderbrook", 16, PdfDocument::Face::kSansBold);
    centred(kEdge + 2, "Report", 12, PdfDocument::Face::kSans);
    centred(kEdge + 20, title, 12, PdfDocument::Face::kSans);
    const std::string number = "Page " + std::to_string(page);
    doc.Text(kPageWidth - kEdge - doc.Measure(number, 8).width, kPageHeight - kEdge + 10, number, 8);
  };
  // The page number must go up before header() runs, as the header prints it.
  auto next_page = [&] {
    doc.NextPage(kPageWidth, kPageHeight);
    ++page;
    header();
  };
  header();
  // Content starts at y = 108 and must end by 728.
  double y = kEdge + kHeaderHeight - 18;
  const double bottom = kPageHeight - kEdge - kFootHeight + 20;
  if (kind == PdfReportKind::kDetailed) {
    constexpr double size = 10, step = size * 1.3;
    for (const PrintedCard& card : cards) {
      const std::vector<std::string> lines = DetailedBlock(card);
      // The extra line pays for the gaps drawn below: 0.4 + 1.2 + 0.4 steps plus one for each line
      // after the first. Three lines take 4 steps of 13, or 52 points.
      const double block = step * static_cast<double>(lines.size() + 1);
      // The first block on a page starts at 108, which is not below 126, so it never asks for
      // another page.
      if (y + block > bottom && y > kEdge + kHeaderHeight) {
        next_page();
        y = kEdge + kHeaderHeight - 18;
      }
      doc.Rule(kEdge, kPageWidth - kEdge, y);
      y += step * 0.4;
      doc.Text(kEdge, y, lines[0], size, PdfDocument::Face::kSansBold);
      y += step * 1.2;
      for (std::size_t i = 1; i < lines.size(); ++i, y += step)
        doc.Text(kEdge + 36, y, lines[i], size, PdfDocument::Face::kSans);
      y += step * 0.4;
    }
  } else {
    // One size for the whole report: the largest up to 9 points at which the longest line fits.
    std::vector<std::string> lines;
    for (const PrintedCard& card : cards) lines.push_back(CompressedLine(card));
    double size = 9;
    for (const std::string& line : lines) {
      const double w = doc.Measure(line, 10, PdfDocument::Face::kMono).width;
      if (w > 0) size = std::min(size, 10 * width / w * 0.995);
    }
    const double step = size * 1.35;
    for (const std::string& line : lines) {
      // At 9 points the step is 12.15, which puts 51 lines on a page.
      if (y + step > bottom) {
        next_page();
        y = kEdge + kHeaderHeight - 18;
      }
      doc.Text(kEdge, y, line, size, PdfDocument::Face::kMono);
      y += step;
    }
  }
  return doc.Finish();
}

}  // namespace qb
