// Labels: address labels of the tagged cards on continuous label stock, one after the other with
// no page handling: size A (6 lines), size B (9 lines) and shipping labels (18 lines, with the
// sender's return address), each repeated for the copies asked; on a printer port, in a file or
// on the screen.
#pragma once

#include "print/return_address.h"

namespace qb {

struct PrintContext;

enum class LabelSize { kA, kB, kShipping };

// One label run, from the sort-order question to the end of the output.
void RunLabels(PrintContext& app, LabelSize size, ReturnAddress& return_address);

}  // namespace qb
