// ConfirmFileOutput: what happens before output is sent to a file: a notice saying where it
// goes (Esc or the right mouse button cancels), the overwrite question when a file of that name
// exists, then the file created by the caller's `create`. A name that cannot be created (a
// missing folder, a drive with nothing set, a read-only place) is no fatal error: the system's
// reason is shown in an error window and, where the caller can ask for one, another name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "ui/dialogue.h"

namespace qb {

// Creates (empties) the file `name` for the output: ok when done, else why not (its system
// error number is the reason shown).
using CreateOutputFile = std::function<Status(std::string_view name)>;

// True when `create` made the file; false when the user cancelled or it could not be made.
bool ConfirmFileOutput(Dialogue& dialogue, std::string_view name, const CreateOutputFile& create);

// As above, but after a name that cannot be created `ask_again` edits the name (false: the
// user cancelled) and everything begins again with the new one; `name` ends as the file made.
bool ConfirmFileOutput(Dialogue& dialogue, std::string& name, const CreateOutputFile& create,
                       const std::function<bool(std::string&)>& ask_again);

// The error window for a file that cannot be created: its name and the system's reason for
// the error number `why` carries, until a key is pressed.
void ShowCannotCreate(Dialogue& dialogue, std::string_view name, const Status& why);

}  // namespace qb
