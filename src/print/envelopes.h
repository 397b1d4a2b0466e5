// Envelopes: business and small envelopes fed one at a time into the printer, for the card on
// display or for every tagged card, with an optional return address; or previewed on the screen
// as a drawn envelope. The two sizes differ only in the space above the address and its indent.
#pragma once

#include "print/return_address.h"

namespace qb {

struct PrintContext;

enum class EnvelopeSize { kBusiness, kSmall };

// One envelope run, from the current-card question to the last envelope.
void RunEnvelopes(PrintContext& app, EnvelopeSize size, ReturnAddress& return_address);

}  // namespace qb
