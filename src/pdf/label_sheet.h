// Label sheets in PDF: each label's lines written inside its rectangle of the template, within
// the label's margin, in one font size per label: the largest up to 11 points at which the
// longest line fits the width and all lines fit the height. Labels fill the sheet in the
// template's order, the first sheet starting `skip` labels in (a partly used sheet).
#pragma once

#include <string>
#include <vector>

#include "pdf/label_template.h"
#include "pdf/pdf_document.h"

namespace qb {

inline constexpr double kLargestLabelFont = 11.0;

// Sheets needed for `count` labels after `skip` used ones; at least one.
int LabelSheetCount(const LabelTemplate& t, int count, int skip);

// Labels written one at a time (lines top to bottom, UTF-8), each sheet handed to the sink
// when the next one begins: memory does not grow with the number of labels.
class LabelSheetWriter {
 public:
  // REQUIRES 0 <= skip < t.PerSheet().
  LabelSheetWriter(const LabelTemplate& t, int skip, PdfSink sink);
  void Add(const std::vector<std::string>& lines);
  // Ends the file; false when the sink failed.
  bool Finish() { return doc_.Finish(); }

 private:
  const LabelTemplate& t_;
  PdfDocument doc_;
  int per_, slot_;
  double inner_w_, inner_h_;
};

// Writes the labels with a LabelSheetWriter. False when the sink failed.
bool WriteLabelSheets(const LabelTemplate& t, const std::vector<std::vector<std::string>>& labels,
                      int skip, PdfSink sink);

// The font size for lines inside a box of width x height (see above).
double FitFontSize(PdfDocument& doc, const std::vector<std::string>& lines, double width,
                   double height, double largest, PdfDocument::Face face = PdfDocument::Face::kSans);

// Writes lines from (x, y) down, one line height apart, in `size` points.
void WriteLines(PdfDocument& doc, double x, double y, const std::vector<std::string>& lines,
                double size, PdfDocument::Face face = PdfDocument::Face::kSans);

}  // namespace qb
