#include "app/searches.h"

#include "app/application.h"

namespace qb {

void Searches::Run(int /*sub_pick*/) {}

}  // namespace qb
