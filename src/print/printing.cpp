#include "print/printing.h"

#include "app/application.h"

namespace qb {

void Printing::Run(int /*sub_pick*/) {}

}  // namespace qb
