// ExportJob and ExportFormat: one run of the export command, the same for every format, and
// one way of writing cards, one entry of the export format table.
//
// The job reads the options of the export command's entry (cli/export_command.cpp) and
// --order once, opens the card file once (cli/card_folder.h: no lock to read; a format that
// records what it wrote beside the card file holds the folder when no other copy does, and
// must hold it to write a folder), chooses the cards (all or the tagged ones, in the order of
// an index), opens the one output (--output FILE, written beside its name and put in place
// once complete; else standard output), hands the format the job, and says the one message,
// "exported N cards".
//
// A format with a folder form (--vdir DIR, an option of the formats that name it) is handed
// the job with `vdir` set instead: no cards are chosen and no output is opened; it writes
// every card into the folder and sets `summary`.
//
// Extension point: to add a format, write one file that defines
//     extern const ExportFormat kMyExport{"name", &WriteMy};
// and add one line QB_EXPORT_FORMAT(kMyExport) to cli/export_format_list.h. An option of its
// own goes into the export command's options, with `formats` naming the format.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cards/card_list.h"
#include "platform/status.h"

namespace qb::cli {

class CardFolder;

class ExportJob {
 public:
  // The export command, for every format.
  static Status Run(CommandContext& ctx, const Arguments& args);

  ~ExportJob();
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;

  CommandContext& ctx;
  CardFolder& folder;                  // the card file, open for reading
  const Arguments& arguments;          // every option given, the format's own included
  std::vector<RecordNumber> records;   // the cards to write, in order (none for a folder)
  std::optional<std::string> vdir;     // --vdir DIR as given: the destination is that folder
  std::string summary;                 // the closing message, when not "exported N cards"

  // Reads each card of `records` in turn, with a progress bar for long runs; stops after a
  // failed write.
  void ForEachCard(const std::function<void(RecordNumber, const CardRecord&)>& write);
  // Writes bytes to the output. A failed write is kept: the writes after it do nothing, and
  // Commit returns it.
  void Write(std::string_view bytes);
  // Puts the output in place now, for a format with more to do once it is complete; the job
  // does it after the format's write otherwise. The first failed write, or the failure to put
  // the output in place.
  Status Commit();

 private:
  class OutputFile;
  ExportJob(CommandContext& c, CardFolder& f, const Arguments& a);
  // The output: standard output for "-", else the file `name` (as the user gave it).
  Status Open(const std::string& name);

  std::FILE* output_ = nullptr;
  std::string output_name_;  // for messages: the file as the user named it, or "standard output"
  std::unique_ptr<OutputFile> file_;
  Status written_;  // the first failed write
  bool committed_ = false;
};

struct ExportFormat {
  std::string_view name;
  // The cards chosen and the output open (or `vdir` set); an error when the format cannot
  // write them (the job's own failed writes are the job's, from Commit).
  Status (*write)(ExportJob&);
  // The format records what it exported beside the card file (UIDs and vdir states in the
  // contact store), which
  // needs the folder to itself: it is held for the run when no other copy holds it.
  bool records_exports = false;
};

// Every registered export format, in the order of cli/export_format_list.h (the first is the
// default), and one by name (nullptr when none).
std::span<const ExportFormat* const> ExportFormats();
const ExportFormat* FindExportFormat(std::string_view name);

}  // namespace qb::cli
