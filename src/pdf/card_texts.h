// The texts of a stored card as printed output shows them: the PC character set as Unicode
// (UTF-8), the zip code with its dash ("123456789" as "12345-6789") and the phone as
// "(555)123-4567", as the printed reports and labels have them.
#pragma once

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "pdf/printed_card.h"

namespace qb {

PrintedCard PrintedCardOf(const CardRecord& card);

// The card's contact added: the postal address when the card cannot hold it (the country line
// left out for `home_country`, a country's code or name), and the e-mails and phones.
void AddContactTexts(PrintedCard& printed, const Contact& contact, std::string_view home_country);

}  // namespace qb
