// ConfirmFileOutput for the print runs: the file output question (ui/file_output_question.h)
// with the file created empty through the open-file table and bound to `out`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/text_file.h"

namespace qb {

struct PrintContext;

// True when `out` is bound to the newly emptied file; false when the user cancelled or the
// file could not be created.
bool ConfirmFileOutput(PrintContext& app, std::string_view name, TextFile& out);

// As above, but after a name that cannot be created `ask_again` edits the name (false: the
// user cancelled) and everything begins again with the new one; `name` ends as the file made.
bool ConfirmFileOutput(PrintContext& app, std::string& name, TextFile& out,
                       const std::function<bool(std::string&)>& ask_again);

}  // namespace qb
