// Command: one entry of the command table: the name, the usage forms, a line of help, every
// option with its argument and help, and the function that runs it. Everything the program
// says about a command's usage (--help, COMMAND --help, the usage after bad usage) is made
// from the entry, and the dispatcher reads the command's arguments against the same options
// (cli/arguments.h) before it runs. A command is given a CommandContext and the arguments read,
// and returns a Status, which the dispatcher turns into the exit code (kExit*, below); it
// draws no screen, asks nothing and throws nothing of its own. Results go to ctx.out, messages
// to ctx.err through Say().
//
// Extension point: to add a command, write one file that defines
//     constexpr Option kMyOptions[] = {{"--flag", "", "what it does"}, {"--file", "FILE", "..."}};
//     extern const Command kMyCommand{"name", "name [--flag] --file", "one line of help", kMyOptions, &RunMy};
// with `Status RunMy(CommandContext&, const Arguments&)`, and add one line QB_COMMAND(kMyCommand)
// to cli/command_list.h.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace qb {
class FileRecorder;
}

namespace qb::cli {

// Exit codes of every command, from the Status it returns:
inline constexpr int kExitSuccess = 0;    // ok
inline constexpr int kExitProblems = 1;   // kProblems: check found problems, or find found nothing
inline constexpr int kExitUsage = 2;      // kUsage (bad usage: the message, then the command's
                                          // usage line), or any other error (no or an unreadable
                                          // card file, a folder held open, a file not written)

// What a command runs with. The process runs in `folder` (the card file's folder) while the
// command runs; file names the user gave are resolved against `start_folder` by UserPath().
struct CommandContext {
  std::vector<std::string> arguments;  // after the command's name
  std::string folder;                  // absolute path of the card file's folder
  std::string start_folder;            // absolute path of the folder the program was started in
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // For tests: told of every change the command makes to the card file's files through the
  // store (platform/file_recorder.h); null for none.
  FileRecorder* recorder = nullptr;

  // A file name the user gave, as a path that does not depend on the current folder ("-" stays).
  std::string UserPath(std::string_view name) const;
  // Writes "quillonderbrook: " + text + a line break on err, control codes escaped
  // (EscapeControls): a message may quote what a file holds.
  void Say(std::string_view text) const;
};

class Arguments;

using CommandFunction = Status (*)(CommandContext&, const Arguments&);

// The exit code of a command that returned `result`.
int ExitCodeOf(const Status& result);

// The values an option takes when they are a fixed set (the format names, the FIELD names).
using OptionValues = std::vector<std::string_view> (*)();

// One option of a command, as typed and as documented.
struct Option {
  std::string_view name;      // with its dashes: "--format"
  std::string_view argument;  // its value as usage and help show it ("FILE"); empty: the values
                              // joined by "|" when there are values, else a flag without value
  std::string_view help;      // one line for 'COMMAND --help'
  OptionValues values = nullptr;
  std::string_view formats;   // the --format values it goes with ("csv", "a|b"); empty: all

  bool takes_value() const { return !argument.empty() || values != nullptr; }
  // What usage shows after the name: the argument, or the values joined by "|" ("" for a flag).
  std::string Shown() const;
  // True when the option goes with --format `format`.
  bool GoesWith(std::string_view format) const;
};

struct Command {
  std::string_view name;     // as typed: "export"
  std::string_view usage;    // the forms after "quillonderbrook [--dir DIR] ", one per line. Each
                             // option is named without its value ("export [--order]"): usage
                             // shows it with Option::Shown() ("export [--order FIELD]")
  std::string_view summary;  // one line for --help
  std::span<const Option> options;
  CommandFunction run;

  // The option of that name, or nullptr.
  const Option* FindOption(std::string_view option) const;
};

}  // namespace qb::cli
