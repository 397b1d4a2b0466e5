/*
 * Turns cards into report text and places it on pages at a running height, y_, that grows
 * downwards. Add sets the wording from the two text functions at y_ and calls NextPage when the
 * next piece would pass kBottom. The constructor and NextPage both draw the header, so a page has
 * one before a card reaches it. In a compressed report, Fit lowers the shared size that Add then
 * reads.
 */
#include "pdf/report_pdf.h"

#include <algorithm>
#include <utility>

#include "pdf/label_sheet.h"

namespace qb {
namespace {

constexpr double kPageWidth = 612, kPageHeight = 792, kEdge = 54;
constexpr double kHeaderHeight = 72;
constexpr double kFootHeight = 30;
// Where the first block or line of a page begins, and the foot below which none may reach.
constexpr double kTop = kEdge + kHeaderHeight - 18;
// 792 - 54 - 30 + 20 = 728, which stays above the page number that Header draws at 748.
constexpr double kBottom = kPageHeight - kEdge - kFootHeight + 20;

std::string NameHeading(const PrintedCard& c) {
  if (!c.last.empty() || !c.first.empty()) return c.last + ", " + c.first;
  return c.company;
}

}  // namespace

std::vector<std::string> DetailedBlock(const PrintedCard& c) {
  std::vector<std::string> lines;
  // The same test as in NameHeading, so the shorter gap goes with a "last, first" heading and the
  // longer one with a company.
  const bool named = !c.last.empty() || !c.first.empty();
  lines.push_back(NameHeading(c) + (named ? "      Phone# " : "          Phone# ") + c.phone);
  if (IsPresent(c.first) && IsPresent(c.last)) lines.push_back(c.first + " " + c.last);
  if (IsPresent(c.company)) lines.push_back(c.company);
  lines.push_back(c.address1 + " " + c.address2);
  lines.push_back(c.city + ", " + c.state + "  " + c.zip);
  for (const std::string& note : c.notes)
    if (IsPresent(note)) lines.push_back("Notes: " + note);
  lines.insert(lines.end(), c.details.begin(), c.details.end());
  return lines;
}

std::string CompressedLine(const PrintedCard& c) {
  return NameHeading(c) + "   " + c.phone + " " + c.address1 + " " + c.address2 + " " + c.city +
         ", " + c.state + "  " + c.zip;
}

PdfReportWriter::PdfReportWriter(PdfReportKind kind, std::string title, PdfSink sink)
    : kind_(kind), title_(std::move(title)), doc_(std::move(sink), kPageWidth, kPageHeight), y_(kTop) {
  Header();
}

void PdfReportWriter::Header() {
  auto centred = [&](double y, const std::string& text, double size, PdfDocument::Face face) {
    if (text.empty()) return;
    const double w = doc_.Measure(text, size, face).width;
    doc_.Text((kPageWidth - w) / 2, y, text, size, face);
  };
  centred(kEdge - 18, "Quillonderbrook", 16, PdfDocument::Face::kSansBold);
  centred(kEdge + 2, "Report", 12, PdfDocument::Face::kSans);
  centred(kEdge + 20, title_, 12, PdfDocument::Face::kSans);
  const std::string number = "Page " + std::to_string(page_);
  doc_.Text(kPageWidth - kEdge - doc_.Measure(number, 8).width, kPageHeight - kEdge + 10, number, 8);
}

void PdfReportWriter::NextPage() {
  doc_.NextPage(kPageWidth, kPageHeight);
  // Counted before Header, which prints page_.
  ++page_;
  Header();
  y_ = kTop;
}

void PdfReportWriter::Fit(const PrintedCard& card) {
  if (kind_ != PdfReportKind::kCompressed) return;
  const double w = doc_.Measure(CompressedLine(card), 10, PdfDocument::Face::kMono).width;
  if (w > 0) compressed_size_ = std::min(compressed_size_, 10 * (kPageWidth - 2 * kEdge) / w * 0.995);
}

void PdfReportWriter::Add(const PrintedCard& card) {
  if (kind_ == PdfReportKind::kDetailed) {
    constexpr double size = 10, step = size * 1.3;
    const std::vector<std::string> lines = DetailedBlock(card);
    // Matches the advances below: 0.4 + 1.2 + (n - 1) + 0.4 = n + 1 steps for n lines, so the two
    // must change together.
    const double block = step * static_cast<double>(lines.size() + 1);
    // A fresh page starts at 108, under the 126 tested here, so a block taller than a page is
    // drawn there instead of leaving an empty page behind.
    if (y_ + block > kBottom && y_ > kEdge + kHeaderHeight) NextPage();
    doc_.Rule(kEdge, kPageWidth - kEdge, y_);
    y_ += step * 0.4;
    doc_.Text(kEdge, y_, lines[0], size, PdfDocument::Face::kSansBold);
    y_ += step * 1.2;
    for (std::size_t i = 1; i < lines.size(); ++i, y_ += step)
      doc_.Text(kEdge + 36, y_, lines[i], size, PdfDocument::Face::kSans);
    y_ += step * 0.4;
    return;
  }
  const double step = compressed_size_ * 1.35;
  if (y_ + step > kBottom) NextPage();
  doc_.Text(kEdge, y_, CompressedLine(card), compressed_size_, PdfDocument::Face::kMono);
  y_ += step;
}

bool WriteReport(PdfReportKind kind, const std::string& title, const std::vector<PrintedCard>& cards,
                 PdfSink sink) {
  PdfReportWriter writer(kind, title, std::move(sink));
  // A pass of its own, since a wide card met later would change the size after earlier lines were
  // drawn.
  for (const PrintedCard& card : cards) writer.Fit(card);
  for (const PrintedCard& card : cards) writer.Add(card);
  return writer.Finish();
}

}  // namespace qb
