/*
 * Expands one registration list twice, first into extern declarations and then into an array of
 * their addresses, which the lookup by name scans in registration order.
 */
#include "cli/command_table.h"

#include <array>

namespace qb::cli {

#define QB_COMMAND(variable) extern const Command variable;
#include "cli/command_list.h"
#undef QB_COMMAND

namespace {

#define QB_COMMAND(variable) &variable,
const Command* const kTable[] = {
#include "cli/command_list.h"
    nullptr};
#undef QB_COMMAND

}  // namespace

// Leaves out the closing nullptr, so callers may dereference each entry.
std::span<const Command* const> AllCommands() { return {kTable, std::size(kTable) - 1}; }

const Command* FindCommand(std::string_view name) {
  for (const Command* c : AllCommands())
    if (c->name == name) return c;
  return nullptr;
}

}  // namespace qb::cli
