// ConfirmFileOutput: what happens before output is sent to a file: a notice saying where it
// goes (Esc or the right mouse button cancels), the overwrite question when a file of that name
// exists, then the file created empty through the open-file table.
#pragma once

#include <string_view>

#include "store/text_file.h"

namespace qb {

struct PrintContext;

// True when `out` is bound to the newly emptied file; false when the user cancelled.
bool ConfirmFileOutput(PrintContext& app, std::string_view name, TextFile& out);

}  // namespace qb
