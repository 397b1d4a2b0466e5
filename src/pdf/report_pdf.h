// Reports in PDF on US Letter pages: the detailed report (a block of lines per card, kept whole
// on a page) and the compressed report (a line per card), with the printed reports' header
// ("Quillonderbrook", "Report", the title) on every page and the page number at its foot.
#pragma once

#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "pdf/printed_card.h"

namespace qb {

enum class PdfReportKind { kDetailed, kCompressed };

// The lines a card gives in the report, as the printed reports have them.
std::vector<std::string> DetailedBlock(const PrintedCard& card);
std::string CompressedLine(const PrintedCard& card);

// A report written a card at a time, each page handed to the sink when the next begins.
class PdfReportWriter {
 public:
  PdfReportWriter(PdfReportKind kind, std::string title, PdfSink sink);
  // The compressed report has one size for all its lines, the largest up to 9 points at which
  // the longest fits: each card is measured with Fit before the first Add.
  void Fit(const PrintedCard& card);
  void Add(const PrintedCard& card);
  // Ends the file; false when the sink failed.
  bool Finish() { return doc_.Finish(); }

 private:
  void Header();
  void NextPage();

  PdfReportKind kind_;
  std::string title_;
  PdfDocument doc_;
  int page_ = 1;
  double y_;
  double compressed_size_ = 9;
};

// The report of the cards, with a PdfReportWriter.
bool WriteReport(PdfReportKind kind, const std::string& title, const std::vector<PrintedCard>& cards,
                 PdfSink sink);

}  // namespace qb
