// The command table: every command of the command line, looked up by name, and the usage
// texts made from a command's entry (cli/command.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace qb::cli {

// Every registered command, in the order of cli/command_list.h.
std::span<const Command* const> AllCommands();

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// The program's own options, given before the command: --dir DIR, --help, -h, --version,
// --completion bash|zsh.
std::span<const Option> ProgramOptions();

// The command's usage forms, each option shown with its value:
// "export [--format csv|dos|vcard] [--tagged] [--order FIELD] [--output FILE | --vdir DIR]".
std::vector<std::string> UsageLines(const Command& command);

// "usage: quillonderbrook [--dir DIR] FORM", one line per form (the usage after bad usage).
std::string CommandUsage(const Command& command);

// What 'COMMAND --help' prints: the usage, the summary, and every option with its help.
std::string CommandHelp(const Command& command);

}  // namespace qb::cli
