// The vCard side of the command line: export and import with --format vcard and find with
// --format mutt (their entries in the format tables: cli/vcard_formats.cpp), and the sync
// command (kSyncCommand in cli/command_list.h).
//
//   export --format vcard [--tagged] [--output FILE.vcf | --vdir DIR]   default: stdout
//   import --format vcard FILE|-  |  import --format vcard --vdir DIR
//   find --format mutt TEXT        first a status line, then e-mail TAB name TAB company
//   sync --vdir DIR                both directions (rule: formats/vcard_exchange.h)
//
// Each function reads its own options from ctx.arguments (the options of its command) and
// returns the exit code; bad usage throws UsageError, a card file that cannot be used
// CommandError.
#pragma once

#include <span>

#include "cli/arguments.h"
#include "cli/command.h"

namespace qb::cli {

// The export format's own option (the export command has the others).
inline constexpr OptionRule kVCardExportOptions[] = {{"--vdir", true}};
inline constexpr OptionRule kVCardImportOptions[] = {
    {"--format", true}, {"--vdir", true}, {"--report", true}};
inline constexpr OptionRule kMuttFindOptions[] = {{"--format", true}};

int ExportVCards(CommandContext& ctx, const Arguments& args);
int ImportVCards(CommandContext& ctx, const Arguments& args);
int FindForMutt(CommandContext& ctx, const Arguments& args);

}  // namespace qb::cli
