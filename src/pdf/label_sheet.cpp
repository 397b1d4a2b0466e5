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

LabelSheetWriter::LabelSheetWriter(const LabelTemplate& t, int skip, PdfSink sink)
    : t_(t),
      doc_(std::move(sink), t.page_width, t.page_height),
      per_(std::max(1, t.PerSheet())),
      slot_(std::clamp(skip, 0, per_ - 1)),
      inner_w_(std::max(1.0, t.label_width - 2 * t.margin)),
      inner_h_(std::max(1.0, t.label_height - 2 * t.margin)) {}

void LabelSheetWriter::Add(const std::vector<std::string>& lines) {
  if (slot_ == per_) {
    doc_.NextPage(t_.page_width, t_.page_height);
    slot_ = 0;
  }
  const LabelOrigin& o = t_.origins[static_cast<std::size_t>(slot_++)];
  const double size = FitFontSize(doc_, lines, inner_w_, inner_h_, kLargestLabelFont);
  const double block = kLineSpacing * size * static_cast<double>(lines.size());
  // Left aligned inside the margin, the block centred from top to bottom.
  WriteLines(doc_, o.x + t_.margin, o.y + t_.margin + (inner_h_ - block) / 2, lines, size);
}

bool WriteLabelSheets(const LabelTemplate& t, const std::vector<std::vector<std::string>>& labels,
                      int skip, PdfSink sink) {
  LabelSheetWriter writer(t, skip, std::move(sink));
  for (const std::vector<std::string>& lines : labels) writer.Add(lines);
  return writer.Finish();
}

}  // namespace qb
