// Temporary: replaced when the application and the terminal backend land.
#include "app/run.h"

namespace qb {
int RunOnTerminal(int, char**) { return 0; }
}  // namespace qb
