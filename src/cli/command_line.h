// RunCommandLine: the program's arguments read and dispatched. With no command (nothing, or
// only --dir DIR) the full-screen program runs in DIR exactly as without arguments; --help,
// --version and --completion SHELL answer on stdout; a command from the command table runs in the card file's folder
// and its exit code is returned. Without --dir, a current folder with no card file stands for
// the data folder set up for the user (cli/data_folder.h). Bad usage gets a short usage on
// stderr and exit 2 before any file is touched. Messages go to stderr prefixed
// "quillonderbrook: ".
#pragma once

#include <cstdio>
#include <string>

namespace qb::cli {

// The full-screen program, run in the current folder (the app's RunOnTerminal).
using FullScreenProgram = int (*)(int argc, char** argv);

int RunCommandLine(int argc, char** argv, FullScreenProgram full_screen);

// The texts of --help and --version, and the short usage of a usage error.
std::string HelpText();
std::string VersionText();
std::string ShortUsage();

}  // namespace qb::cli
