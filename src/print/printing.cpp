/*
 * Turns a Print menu line into a labels, envelopes or report run. The return address is handed on
 * from this object, so lines entered in one run are still there for the next.
 */
#include "print/printing.h"

#include "print/print_context.h"
#include "print/envelopes.h"
#include "print/labels.h"
#include "print/reports.h"

namespace qb {

void Printing::Run(int sub_pick) {
  switch (sub_pick) {
    case 1: return RunLabels(app_, LabelSize::kA, return_address);
    case 2: return RunLabels(app_, LabelSize::kB, return_address);
    case 3: return RunLabels(app_, LabelSize::kShipping, return_address);
    case 4: return RunEnvelopes(app_, EnvelopeSize::kBusiness, return_address);
    case 5: return RunEnvelopes(app_, EnvelopeSize::kSmall, return_address);
    case 6: return RunReport(app_, ReportKind::kDetailed);
    case 7: return RunReport(app_, ReportKind::kCompressed);
    default: return;
  }
}

}  // namespace qb
