// Printing: the Print menu's outputs made from the tagged cards: labels (lines 1-3), envelopes
// (lines 4 and 5) and reports (lines 6 and 7), sent to a printer port, a file or the screen.
// It keeps the return address of shipping labels and envelopes for the whole run.
#pragma once

#include "print/return_address.h"

namespace qb {

struct PrintContext;

class Printing {
 public:
  explicit Printing(PrintContext& app) : app_(app) {}

  // Print menu line `sub_pick` (1..7); any other line does nothing.
  void Run(int sub_pick);

  // The sender's four lines, empty at start, as last entered.
  ReturnAddress return_address{};

 private:
  PrintContext& app_;
};

}  // namespace qb
