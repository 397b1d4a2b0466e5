// ExportFormat: one way export writes cards, one entry of the export format table.
//
// The export command picks the cards (all or the tagged ones, in the order of an index),
// opens the output (--output FILE, else standard output) and hands the format an ExportJob.
//
// Extension point: to add a format, write one file that defines
//     extern const ExportFormat kMyExport{"name", kMyOptions, &WriteMy, nullptr};
// and add one line QB_EXPORT_FORMAT(kMyExport) to cli/export_format_list.h. A format with
// options of its own (--vdir DIR) lists them (it may list common ones too); it reads them from
// job.arguments. A format that does its own work end to end (opening the card file its own
// way, writing a folder) gives `run` instead of `write`: it is called with the arguments read
// and returns the exit code.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cards/card_list.h"

namespace qb::cli {

class CardFolder;

struct ExportJob {
  CommandContext& ctx;
  CardFolder& folder;                  // the card file, open for reading
  const Arguments& arguments;          // every option given, the format's own included
  std::vector<RecordNumber> records;   // the cards to write, in order
  bool tagged_only = false;
  std::FILE* output = nullptr;         // the output stream
  std::string output_name;             // the --output file as given, or "-" for standard output

  // Reads each card of `records` in turn, with a progress bar for long runs.
  void ForEachCard(const std::function<void(RecordNumber, const CardRecord&)>& write);
  // Writes bytes to the output; a failed write throws CommandError.
  void Write(std::string_view bytes);
};

struct ExportFormat {
  std::string_view name;
  std::span<const OptionRule> options;  // the format's own options
  void (*write)(ExportJob&);            // the cards chosen, the output open
  int (*run)(CommandContext&, const Arguments&) = nullptr;  // or everything itself
};

// Every registered export format, in the order of cli/export_format_list.h (the first is the
// default), and one by name (nullptr when none).
std::span<const ExportFormat* const> ExportFormats();
const ExportFormat* FindExportFormat(std::string_view name);

}  // namespace qb::cli
