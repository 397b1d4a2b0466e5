#include "pdf/label_sheet.h"

#include <algorithm>
#include <cmath>

namespace qb {
namespace {

// Lines are set this far apart, as a multiple of the font size.
constexpr double kLineSpacing = 1.2;

}  // namespace

int LabelSheetCount(const LabelTemplate& t, int count, int skip) {
  const int per = std::max(1, t.PerSheet());
  return std::max(1, (skip + count + per - 1) / per);
}

double FitFontSize(PdfDocument& doc, const std::vector<std::string>& lines, double width,
                   double height, double largest, PdfDocument::Face face) {
  if (lines.empty()) return largest;
  // Text widths grow in proportion to the size: measure once at 10 points and scale.
  constexpr double kProbe = 10.0;
  double widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, doc.Measure(line, kProbe, face).width);
  double size = largest;
  if (widest > 0) size = std::min(size, kProbe * width / widest);
  size = std::min(size, height / (kLineSpacing * static_cast<double>(lines.size())));
  // A hair smaller, so that rounding inside the layout never pushes a line over the margin.
  return std::max(0.5, std::floor(size * 0.995 * 100) / 100);
}

void WriteLines(PdfDocument& doc, double x, double y, const std::vector<std::string>& lines,
                double size, PdfDocument::Face face) {
  // Each line sits in a slot of kLineSpacing * size, its own height centred in the slot.
  for (const std::string& line : lines) {
    const double h = doc.Measure(line.empty() ? " " : line, size, face).height;
    doc.Text(x, y + (kLineSpacing * size - h) / 2, line, size, face);
    y += kLineSpacing * size;
  }
}

bool WriteLabelSheets(const LabelTemplate& t, const std::vector<std::vector<std::string>>& labels,
                      int skip, PdfSink sink) {
  PdfDocument doc(std::move(sink), t.page_width, t.page_height);
  const int per = std::max(1, t.PerSheet());
  int slot = std::clamp(skip, 0, per - 1);
  const double inner_w = std::max(1.0, t.label_width - 2 * t.margin);
  const double inner_h = std::max(1.0, t.label_height - 2 * t.margin);
  for (const std::vector<std::string>& lines : labels) {
    if (slot == per) {
      doc.NextPage(t.page_width, t.page_height);
      slot = 0;
    }
    const LabelOrigin& o = t.origins[static_cast<std::size_t>(slot++)];
    const double size = FitFontSize(doc, lines, inner_w, inner_h, kLargestLabelFont);
    const double block = kLineSpacing * size * static_cast<double>(lines.size());
    // Left aligned inside the margin, the block centred from top to bottom.
    WriteLines(doc, o.x + t.margin, o.y + t.margin + (inner_h - block) / 2, lines, size);
  }
  return doc.Finish();
}

}  // namespace qb
