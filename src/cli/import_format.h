// ImportFormat: one way import reads cards, one entry of the import format table.
//
// The import command reads the whole input (FILE, or standard input for "-") and hands its
// bytes to the format's `read`, which turns them into cards and says what it changed. Only
// when that succeeds is the card file opened for changes (created when the folder has none),
// card.dat copied to card.bak, the cards stored and the indexes rebuilt, as the Utilities
// menu's import does; a summary goes to stderr and --report FILE lists every change.
//
// Extension point: to add a format, write one file that defines
//     extern const ImportFormat kMyImport{"name", kMyOptions, &ReadMy, nullptr};
// and add one line QB_IMPORT_FORMAT(kMyImport) to cli/import_format_list.h. A format that does
// its own work end to end (a folder of files, cards replaced by identity) gives `run` instead
// of `read`: it is called with the arguments read and returns the exit code.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/command.h"

namespace qb::cli {

struct ImportInput {
  CommandContext& ctx;
  const Arguments& arguments;  // every option given (--map, the format's own)
  std::string bytes;           // the whole input
  std::string source;          // "standard input" or the file's name as given
};

struct ImportResult {
  std::vector<CardRecord> cards;     // to store, in order
  std::vector<std::string> summary;  // lines for stderr after "N cards stored"
  std::vector<std::string> report;   // lines for --report FILE
};

struct ImportFormat {
  std::string_view name;
  std::span<const OptionRule> options;  // the format's own options
  // Throws CommandError (nothing is stored) when the input cannot be imported at all.
  ImportResult (*read)(ImportInput&);
  int (*run)(CommandContext&, const Arguments&) = nullptr;
};

}  // namespace qb::cli
