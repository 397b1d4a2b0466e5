// Command: one entry of the command table, a name with its usage line and the function that
// runs it. A command is given a CommandContext and returns the exit code; it draws no screen
// and asks nothing. Results go to ctx.out, messages to ctx.err through Say().
//
// Extension point: to add a command, write one file that defines
//     extern const Command kMyCommand{"name", "name [--flag] FILE", "one line of help", &RunMy};
// and add one line QB_COMMAND(kMyCommand) to cli/command_list.h.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qb::cli {

// Exit codes of every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitProblems = 1;   // check found problems, or find found nothing
inline constexpr int kExitUsage = 2;      // bad usage, no or unreadable card file, folder held open

// What a command runs with. The process runs in `folder` (the card file's folder) while the
// command runs; file names the user gave are resolved against `start_folder` by UserPath().
struct CommandContext {
  std::vector<std::string> arguments;  // after the command's name
  std::string folder;                  // absolute path of the card file's folder
  std::string start_folder;            // absolute path of the folder the program was started in
  std::FILE* out = stdout;
  std::FILE* err = stderr;

  // A file name the user gave, as a path that does not depend on the current folder ("-" stays).
  std::string UserPath(std::string_view name) const;
  // Writes "quillonderbrook: " + text + a line break on err, control codes escaped
  // (EscapeControls): a message may quote what a file holds.
  void Say(std::string_view text) const;
};

using CommandFunction = int (*)(CommandContext&);

struct Command {
  std::string_view name;     // as typed: "export"
  std::string_view usage;    // after "quillonderbrook [--dir DIR] ": "export [--format csv|dos] ...";
                             // several forms go one per line
  std::string_view summary;  // one line for --help
  CommandFunction run;
};

// Thrown by a command for bad usage: the message, then the command's usage line on stderr, exit 2.
struct UsageError {
  std::string message;
};

// Thrown by a command that cannot go on: the message on stderr, and the exit code.
struct CommandError {
  int code = kExitUsage;
  std::string message;
};

}  // namespace qb::cli
