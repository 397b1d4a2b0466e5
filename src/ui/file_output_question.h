// AskFileOutput: what is asked before output is sent to a file: a notice saying where it goes
// (Esc or the right mouse button cancels), then the overwrite question when a file of that
// name exists. The caller creates the file when the answer is to go on.
#pragma once

#include <string_view>

#include "ui/dialogue.h"

namespace qb {

// True when the output may go to the file `name`; false when the user cancelled.
bool AskFileOutput(Dialogue& dialogue, std::string_view name);

}  // namespace qb
