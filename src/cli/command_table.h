// The command table: every command of the command line, looked up by name.
#pragma once

#include <span>
#include <string_view>

#include "cli/command.h"

namespace qb::cli {

// Every registered command, in the order of cli/command_list.h.
std::span<const Command* const> AllCommands();

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

}  // namespace qb::cli
