// The texts of a stored card as printed output shows them: the PC character set as Unicode
// (UTF-8), the zip code with its dash ("123456789" as "12345-6789") and the phone as
// "(555)123-4567", as the printed reports and labels have them.
#pragma once

#include "cards/card_record.h"
#include "pdf/printed_card.h"

namespace qb {

PrintedCard PrintedCardOf(const CardRecord& card);

}  // namespace qb
