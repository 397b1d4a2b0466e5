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

bool WriteReport(PdfReportKind kind, const std::string& title, const std::vector<PrintedCard>& cards,
                 PdfSink sink);

}  // namespace qb
