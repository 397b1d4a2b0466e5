// ReturnAddress: the sender's four lines on shipping labels and envelopes, kept in memory for the
// whole run of the program (empty at start) and never written to disk.
#pragma once

#include <array>

#include "platform/counted_string.h"

namespace qb {

struct PrintContext;

using ReturnAddress = std::array<CountedString<61>, 4>;

// Edits the four lines in turn (at most 60 characters each, starting from their contents). Esc
// on lines 1-3 leaves that line as it was; Esc or the right button on line 4 cancels (false).
bool EnterReturnAddress(PrintContext& app, ReturnAddress& lines);

}  // namespace qb
