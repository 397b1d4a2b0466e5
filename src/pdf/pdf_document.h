// PdfDocument: a PDF written page by page with cairo, text laid out by pango in DejaVu Sans (a
// font embedded in the file, as a subset, so every accent prints anywhere). Lengths are points
// from the top left corner of the page; text is UTF-8. The bytes go to the sink as they are
// made, each page when it ends; Finish says whether the sink took them all.
//
// A line of one script and one font is put together from its words, each shaped once per font
// size and kept (a bounded cache): the same glyphs at the same positions as a layout of the
// whole line, for a fraction of the work. Any other line is laid out whole.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace qb {

// Takes the next bytes of the file; false when they could not be written.
using PdfSink = std::function<bool(std::string_view bytes)>;

struct TextSize {
  double width = 0, height = 0;  // the line's logical extent
};

class PdfDocument {
 public:
  struct Settings {
    bool word_cache = true;  // false: every line laid out whole, as a check of the cache
  };

  // The first page is width x height.
  PdfDocument(PdfSink sink, double width, double height) : PdfDocument(std::move(sink), width, height, Settings{}) {}
  PdfDocument(PdfSink sink, double width, double height, Settings settings);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  enum class Face { kSans, kSansBold, kMono };

  // One line of text with its top left corner at (x, y), in `size` points.
  void Text(double x, double y, std::string_view text, double size, Face face = Face::kSans);
  // What Text would cover.
  TextSize Measure(std::string_view text, double size, Face face = Face::kSans);
  // A thin horizontal rule.
  void Rule(double x1, double x2, double y);
  // Ends this page; the next one is width x height.
  void NextPage(double width, double height);
  // Ends the last page and the file. False when a write failed or cairo reported an error.
  bool Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qb
