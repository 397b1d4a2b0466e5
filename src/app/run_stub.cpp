// Temporary: replaced when the application and the terminal backend land.
#include "app/run.h"

namespace qb {
}  // namespace qb
