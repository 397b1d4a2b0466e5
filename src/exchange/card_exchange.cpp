#include "exchange/card_exchange.h"

#include "app/application.h"

namespace qb {

void CardExchange::ExportCards() {}
bool CardExchange::ImportCards() { return false; }

}  // namespace qb
