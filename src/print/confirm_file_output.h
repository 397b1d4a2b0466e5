// ConfirmFileOutput: what happens before output is sent to a file: a notice saying where it
// goes (Esc or the right mouse button cancels), the overwrite question when a file of that name
// exists, then the file created empty through the open-file table. A name that cannot be
// created (a missing folder, a drive with nothing set, a read-only place) is no fatal error:
// the system's reason is shown in an error window and another name is asked for.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/text_file.h"

namespace qb {

class Application;

// True when `out` is bound to the newly emptied file; false when the user cancelled or the
// file could not be created.
bool ConfirmFileOutput(Application& app, std::string_view name, TextFile& out);

// As above, but after a name that cannot be created `ask_again` edits the name (false: the
// user cancelled) and everything begins again with the new one; `name` ends as the file made.
bool ConfirmFileOutput(Application& app, std::string& name, TextFile& out,
                       const std::function<bool(std::string&)>& ask_again);

// The error window for a file that cannot be created: its name and the system's reason for
// error number `error`, until a key is pressed.
void ShowCannotCreate(Application& app, std::string_view name, int error);

}  // namespace qb
