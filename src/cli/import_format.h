// ImportJob and ImportFormat: one run of the import command, the same for every format, and
// one way of reading cards, one entry of the import format table.
//
// The job reads the options of the import command's entry (cli/import_command.cpp), opens the
// input (FILE, or standard input for "-", which the job can read from its start again; or,
// for a format with a folder form, checks the folder given with --vdir DIR), tells its format
// by its content and name when --format does not say (and refuses an input that is not what
// --format says), opens the card file and its contact store once for changes (created when the
// folder has none), keeps card.dat as card.bak, has the contacts stored, writes every change
// to --report FILE, and says the summary on stderr.
//
// A format stores in one of two ways. `read` first reads the input through without touching
// the card file (an input that cannot be imported leaves the folder as it was), then hands the
// job its contacts with StoreContacts (or cards only, with StoreCards), which opens the card
// file and the store, matches each with the contacts there (formats/contact_import.h:
// --duplicates), adds or updates it, and rebuilds the indexes when it added cards, as the
// Utilities menu's import does; the job says "N cards stored from FILE; the card file holds
// M", and how many were added, updated, unchanged and skipped when not all were added.
// `store` stores by itself into the card file the job opened (a folder of files) and gives the
// whole summary.
// Either way the input is read a record at a time: no format holds the whole of it, nor all
// its cards, and the lines to say wait in LineSpools (platform/line_spool.h).
//
// Extension point: to add a format, write one file that defines
//     extern const ImportFormat kMyImport{"name", &ReadMy};
// and add one line QB_IMPORT_FORMAT(kMyImport) to cli/import_format_list.h. An option of its
// own goes into the import command's options, with `formats` naming the format.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "contacts/contact.h"
#include "contacts/contact_store.h"
#include "formats/contact_import.h"
#include "formats/record_limits.h"
#include "platform/input_file.h"
#include "platform/line_spool.h"
#include "platform/status.h"

namespace qb::cli {

// One contact a format read, with what the format made of it.
struct ImportedContact {
  Contact contact;
  std::optional<CardRecord> card;  // the card the format made (one that holds card members
                                   // only); none: the contact's card (formats/contact_card.h)
  std::string where;               // where it was read, for the report: "line 3"
  std::vector<std::string> changes;  // what the format changed on the way, for the report
};

class ImportJob {
 public:
  // The import command, for every format.
  static Status Run(CommandContext& ctx, const Arguments& args);

  // The input from its start (again); none for a folder.
  std::istream& Input() { return input_.Rewind(); }
  // Ok, or what stopped the reading of the input (kReadFailed, "cannot read FILE").
  Status InputStatus() const;
  // `read`: opens the card file and stores the cards that `cards` gives to the function it is
  // handed, in order, a batch of them at a time, each batch one change (`count`: how many
  // records there are, for the progress bar); then rebuilds the indexes. An error when the card file cannot be opened or card.dat
  // cannot be kept as card.bak (nothing is stored then).
  using CardSink = std::function<void(const CardRecord&)>;
  Status StoreCards(std::int64_t count, const std::function<void(const CardSink&)>& cards);
  // `read`: as StoreCards, for contacts: each matched with the stored ones, then added or
  // updated with its card, in the same change as its card. The lines of what the cards
  // changed go to the report (or to stderr for a format whose report goes there).
  using ContactSink = std::function<void(ImportedContact&)>;
  Status StoreContacts(std::int64_t count, const std::function<void(const ContactSink&)>& contacts);
  // What StoreContacts did (the records the format skipped counted with the skipped), and the
  // cards of each batch it committed.
  ImportCounts counts() const;
  const std::vector<std::size_t>& batches() const { return batches_; }

  CommandContext& ctx;
  const Arguments& arguments;       // every option given (--map, the format's own)
  std::string source;               // "standard input" or the file's name as given
  std::optional<std::string> vdir;  // --vdir DIR as given: the input is that folder
  RecordLimits limits;              // what one record may take (QB_RECORD_LIMIT)
  CardFolder* folder = nullptr;     // the card file, open for changes (for `store` from the start)
  DuplicateRule duplicates = DuplicateRule::kUpdate;  // --duplicates
  std::int64_t unread = 0;          // records a format skipped (counted with the skipped)
  LineSpool* report_lines = nullptr;  // where StoreContacts puts the report's lines (none: kept
                                      // only for --report FILE)

 private:
  ImportJob(CommandContext& c, const Arguments& a) : ctx(c), arguments(a) {}
  Status OpenFolder();

  ImportCounts counts_;
  InputFile input_;
  std::string input_name_;           // as given
  std::optional<CardFolder> opened_;
  std::int64_t stored_ = -1;         // cards StoreCards stored (-1: none stored yet)
  std::int32_t holds_ = 0;           // the cards the card file holds afterwards
  std::vector<std::size_t> batches_;  // the cards of each batch StoreCards committed
};

struct ImportResult {
  LineSpool summary;              // lines for stderr (after "N cards stored" for `read`)
  LineSpool report;               // lines for --report FILE
  bool report_on_stderr = false;  // without --report, the report's lines go to stderr
  Status stopped;                 // the input could not be read to its end (what was stored
                                  // stays, and the report is written)
  bool own_summary = false;       // `read`: the summary is the format's own, without "N cards
                                  // stored from FILE"
};

struct ImportFormat {
  std::string_view name;
  // Whether the first bytes of an input (up to 4 KiB) are of this format, for the import that
  // is not told (null: the format is never taken without --format, nor refused by it).
  bool (*recognises)(std::string_view head) = nullptr;
  // File name endings ("vcf|vcard", after the dot, any letter case) that name the format, for
  // an input the content does not tell.
  std::string_view extensions;
  // What an input of the format holds, for messages: "vCards".
  std::string_view holds;
  // An error (nothing is stored) when the input cannot be imported at all, found before it
  // hands its cards to job.StoreCards.
  Result<ImportResult> (*read)(ImportJob&);
  // Or (for a folder given by --vdir, or when there is no `read`): stores the input into
  // job.folder and writes it out (CardFolder::Finish); an error when it could not begin.
  Result<ImportResult> (*store)(ImportJob&) = nullptr;
};

}  // namespace qb::cli
