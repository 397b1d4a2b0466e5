// ImportJob and ImportFormat: one run of the import command, the same for every format, and
// one way of reading cards, one entry of the import format table.
//
// The job reads the options of the import command's entry (cli/import_command.cpp), reads the
// whole input (FILE, or standard input for "-"; or, for a format with a folder form, checks
// the folder given with --vdir DIR), opens the card file once for changes (created when the
// folder has none), keeps card.dat as card.bak, has the cards stored, writes every change to
// --report FILE, and says the summary on stderr.
//
// A format stores cards in one of two ways. `read` turns the input's bytes into cards before
// the card file is touched (an input that cannot be imported leaves the folder as it was);
// the job adds them and rebuilds the indexes, as the Utilities menu's import does, and says
// "N cards stored from FILE; the card file holds M". `store` stores by itself into the open
// card file (cards replaced by identity, a folder of files) and gives the whole summary.
//
// Extension point: to add a format, write one file that defines
//     extern const ImportFormat kMyImport{"name", &ReadMy};
// and add one line QB_IMPORT_FORMAT(kMyImport) to cli/import_format_list.h. An option of its
// own goes into the import command's options, with `formats` naming the format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "platform/status.h"

namespace qb::cli {

class CardFolder;

class ImportJob {
 public:
  // The import command, for every format.
  static Status Run(CommandContext& ctx, const Arguments& args);

  CommandContext& ctx;
  const Arguments& arguments;       // every option given (--map, the format's own)
  std::string bytes;                // the whole input (none for a folder)
  std::string source;               // "standard input" or the file's name as given
  std::optional<std::string> vdir;  // --vdir DIR as given: the input is that folder
  CardFolder* folder = nullptr;     // the card file, open for changes, for `store`

 private:
  ImportJob(CommandContext& c, const Arguments& a) : ctx(c), arguments(a) {}
};

struct ImportResult {
  std::vector<CardRecord> cards;     // `read`: to store, in order
  std::vector<std::string> summary;  // lines for stderr (after "N cards stored" for `read`)
  std::vector<std::string> report;   // lines for --report FILE
  bool report_on_stderr = false;     // without --report, the report's lines go to stderr
  Status stopped;                    // `store`: the input could not be read to its end (what
                                     // was stored stays, and the report is written)
};

struct ImportFormat {
  std::string_view name;
  // An error (nothing is stored) when the input cannot be imported at all.
  Result<ImportResult> (*read)(ImportJob&);
  // Or: stores the input into job.folder and writes it out (CardFolder::Finish); an error
  // when it could not begin.
  Result<ImportResult> (*store)(ImportJob&) = nullptr;
};

}  // namespace qb::cli
