// Reports: the detailed report (a block of labelled lines per card, pages of 60 lines) and the
// compressed report (one line per card, condensed print) of the tagged cards, on a printer
// port, in a file or on the screen.
#pragma once

namespace qb {

struct PrintContext;

enum class ReportKind { kDetailed, kCompressed };

// One report run, from the sort-order question to the end of the output.
void RunReport(PrintContext& app, ReportKind kind);

}  // namespace qb
