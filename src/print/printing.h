// Printing: the Print menu's outputs made from the tagged cards: labels of three sizes, two
// envelopes and two reports, sent to a printer port, a file or the screen. It keeps the return
// address of shipping labels and envelopes for the whole run.
#pragma once

#include "print/envelopes.h"
#include "print/labels.h"
#include "print/reports.h"
#include "print/return_address.h"

namespace qb {

struct PrintContext;

class Printing {
 public:
  explicit Printing(PrintContext& app) : app_(app) {}

  void Labels(LabelSize size) { RunLabels(app_, size, return_address); }
  void Envelopes(EnvelopeSize size) { RunEnvelopes(app_, size, return_address); }
  void Report(ReportKind kind) { RunReport(app_, kind); }

  // The sender's four lines, empty at start, as last entered.
  ReturnAddress return_address{};

 private:
  PrintContext& app_;
};

}  // namespace qb
