// import: contacts read from a file or standard input (or, for vcard, a vdir) in a format of
// the import format table, told by --format or by the input itself, and stored in the card
// file and its contact store, which are created when the folder has none. The command's entry
// and ImportJob, its run for every format.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/import_format.h"
#include "cli/progress.h"
#include "formats/contact_card.h"
#include "formats/member_text.h"
#include "platform/atomic_file.h"
#include "platform/file_copy.h"
#include "platform/program_end.h"

namespace qb::cli {

// Runs one import from its options to its summary. Run settles the format by --format, by the
// input's first bytes, by the name's ending or by the table's first entry, then lets that format
// read or store. A reading format calls back into StoreContacts, directly or through StoreCards,
// which opens the folder, stores contact by contact and rebuilds the indexes when cards were
// added. The job's members carry the state between these steps: stored_ stays -1 until a format
// hands something over, and counts_, holds_ and batches_ feed the closing lines.
#define QB_IMPORT_FORMAT(variable) extern const ImportFormat variable;
#include "cli/import_format_list.h"
#undef QB_IMPORT_FORMAT

namespace {

namespace fs = std::filesystem;

// The list is included a second time, each registration now giving an address. Its order matters:
// Run takes the first format that recognises the input, and the first entry when nothing else
// decides.
#define QB_IMPORT_FORMAT(variable) &variable,
const ImportFormat* const kFormats[] = {
#include "cli/import_format_list.h"
    nullptr};
#undef QB_IMPORT_FORMAT

// One less than the array's size leaves out the closing nullptr, so the loops over the table need
// no null check.
std::span<const ImportFormat* const> Formats() { return {kFormats, std::size(kFormats) - 1}; }

std::vector<std::string_view> FormatNames() {
  std::vector<std::string_view> names;
  for (const ImportFormat* f : Formats()) names.push_back(f->name);
  return names;
}

std::vector<std::string_view> DuplicatesNames() { return DuplicateRuleNames(); }

// An entry's `formats` ties an option to one format. Run checks this with RequireFormatOptions as
// soon as the format is settled, which is at a different point for --format, for --vdir and for a
// format told by the input.
constexpr Option kOptions[] = {
    {"--format", "", "what FILE holds: csv (RFC 4180, by its header), dos (the Utilities menu's lines), vcard "
                     "(2.1, 3.0, 4.0) or ldif (Thunderbird's, abook's); without it, told by what FILE holds and its "
                     "name (.vcf, .ldif), else csv",
     &FormatNames},
    {"--duplicates", "",
     "what becomes of a contact the card file has already (the same UID, an e-mail address, or the name with a "
     "phone): update it (the default), skip it, or add it again (a vdir's files are known by their UIDs)",
     &DuplicatesNames},
    {.name = "--map",
     .argument = "FILE",
     .help = "lines 'member = column header' for the columns the header does not name",
     .formats = "csv"},
    {"--report", "FILE", "every change and skip, by line and field, written to FILE"},
    {.name = "--vdir",
     .argument = "DIR",
     .help = "every *.vcf file of the folder DIR instead of FILE (a UID known replaces its card)",
     .formats = "vcard"},
};

// The limit on one record: QB_RECORD_LIMIT bytes when set, else 4 MiB.
Result<RecordLimits> LimitsOfEnvironment() {
  RecordLimits limits;
  const char* value = std::getenv("QB_RECORD_LIMIT");
  if (value == nullptr || *value == '\0') return limits;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would
  // otherwise be taken for this one.
  errno = 0;
  const unsigned long long bytes = std::strtoull(value, &end, 10);
  // The end pointer refuses trailing text such as "4096k". strtoull accepts a minus sign and wraps
  // the value, "-1" becoming the largest number, so the sign is looked for in the text itself.
  if (errno != 0 || *end != '\0' || bytes == 0 || value[0] == '-')
    return Status::Failed("QB_RECORD_LIMIT=" + std::string(value) + ": not a number of bytes");
  limits.longest = static_cast<std::size_t>(bytes);
  return limits;
}

// After the first failed write `ok` stays false: the remaining lines are passed over and Commit is
// not called.
Status WriteReport(const CommandContext& ctx, const std::string& name, LineSpool& lines) {
  const std::string path = ctx.UserPath(name);
  AtomicFile out;
  bool ok = out.Open(path, std::string(kCardDataFile));
  lines.ForEach([&](const std::string& line) { ok = ok && out.Write(line) && out.Write("\n"); });
  if (!ok || !out.Commit()) return {Status::Kind::kWriteFailed, "cannot write the report " + name, out.error()};
  return {};
}

std::string Cards(std::size_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); }

}  // namespace

Status ImportJob::InputStatus() const {
  if (input_.error() == 0) return {};
  return {Status::Kind::kReadFailed, input_name_ == "-" ? "cannot read standard input" : "cannot read " + input_name_,
          input_.error()};
}

Status ImportJob::OpenFolder() {
  if (opened_) return {};
  // Asked before Open, which creates the card file when there is none; afterwards a file just made
  // could not be told from one that needs a backup.
  const bool had_cards = fs::exists(kCardDataFile);
  CardFolder& opened = opened_.emplace(ctx);
  if (Status status = opened.Open(CardFolder::Access::Create); !status.ok()) return status;
  if (had_cards) {
    // The copy is written whole beside its name and synced (platform/file_copy.h).
    const Status kept = CopyFileWhole(std::string(kCardDataFile), std::string(kCardBackupFile), opened.cards().file_recorder());
    if (!kept.ok())
      return kept.WithMessage("cannot copy card.dat to card.bak: " + kept.SystemText() + "; nothing imported");
  }
  folder = &opened;
  return {};
}

// The cards read, as contacts of their cards only.
Status ImportJob::StoreCards(std::int64_t count, const std::function<void(const CardSink&)>& cards) {
  return StoreContacts(count, [&](const ContactSink& store) {
    cards([&](const CardRecord& card) {
      // The card travels with the contact made from it, so StoreContacts uses it as it is instead
      // of making one with CardOfContact. `where` and `changes` are empty, so these cards add no
      // report lines.
      ImportedContact read{ContactOfCard(card), card, {}, {}};
      store(read);
    });
  });
}

// The contacts read, matched with those stored (formats/contact_import.h), each added (its card
// without its keys) or updated as it comes; the eleven indexes rebuilt afterwards when cards were
// added, as the Utilities menu's import stores them.
Status ImportJob::StoreContacts(std::int64_t count, const std::function<void(const ContactSink&)>& contacts) {
  if (Status opened = OpenFolder(); !opened.ok()) return opened;
  CardFile& file = folder->cards();
  // Leaving -1 tells Run that the format has handed over its contacts, even if there turn out to
  // be none.
  stored_ = 0;
  ContactImport importer(folder->keeper(), duplicates);
  CardTextConverter text(TextSource::kImported);
  {
    // The contacts are stored a batch at a time, each committed once it is written: a crash
    // loses at most the batch in progress.
    CardFile::Batches stored(file);
    Progress progress(ctx.err, "import", count);
    std::int64_t done = 0;
    try {
      // The format calls this function once per contact, so records pass through one at a time.
      // The contact is moved out of `read` on the way; the format must not count on its content
      // after the call.
      contacts([&](ImportedContact& read) {
        CardRecord card;
        if (read.card) {
          card = *read.card;
        } else {
          // What making the card changed joins the format's own changes, and must do so before the
          // report lines are written below.
          CardOfContactResult made = CardOfContact(read.contact, text);
          card = made.card;
          for (std::string& change : made.changes) read.changes.push_back(std::move(change));
        }
        if (report_lines)
          for (const std::string& change : read.changes)
            report_lines->Add(read.where.empty() ? change : read.where + ": " + change);
        importer.Store(std::move(read.contact), card);
        stored.Step();
        progress.Show(++done);
      });
      stored.Finish();
    } catch (const ProgramAbort&) {
      // The store's report says what failed; what the finished batches stored stays.
      if (!stored.committed().empty())
        ctx.Say(Cards(std::accumulate(stored.committed().begin(), stored.committed().end(), std::size_t(0))) +
                " of the finished batches are stored; the next change rebuilds the indexes");
      // Passed on after the message, so neither the counts nor the index rebuild below are
      // reached.
      throw;
    }
    batches_ = stored.committed();
  }
  counts_ = importer.counts();
  stored_ = counts_.stored();
  // The contact store's error is asked for once, after the last batch, since Store's outcome is
  // not looked at for each contact.
  if (Status written = folder->contacts().TakeError(); !written.ok()) return written;
  holds_ = file.CountCards();
  // An import that added no card without keys ends here and is spared the eleven passes.
  if (!importer.added_without_keys()) return {};
  Progress progress(ctx.err, "reindex", 11, holds_);
  CardList all = file.NewList();
  CardRecord card;
  // The bar gets one less than the pass number: pass 3 shows 2 of 11.
  file.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  return {};
}

ImportCounts ImportJob::counts() const {
  // The unread records are added to a copy, so calling this again does not count them twice.
  ImportCounts counts = counts_;
  counts.skipped += unread;
  return counts;
}

namespace {

constexpr std::size_t kHeadBytes = 4096;

// The first bytes of the input, for telling its format.
std::string HeadOf(std::istream& in) {
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // A shorter input leaves fewer bytes, down to none for an empty one. Such a read also sets the
  // stream's end and fail bits, so later reading has to start from Input(), which rewinds.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

// Only the name's ending is lowered, so `extensions` must be in lower case. For "Cards.VCARD" and
// "vcf|vcard", the word "vcf" differs, four characters are dropped with its bar, and "vcard"
// matches.
bool HasExtension(std::string_view name, std::string_view extensions) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || extensions.empty()) return false;
  std::string ending(name.substr(dot + 1));
  for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view rest = extensions; !rest.empty();) {
    const std::string_view word = rest.substr(0, rest.find('|'));
    if (word == ending) return true;
    // The last word has no bar after it; the minimum keeps the removal within the text.
    rest.remove_prefix(std::min(rest.size(), word.size() + 1));
  }
  return false;
}

}  // namespace

Status ImportJob::Run(CommandContext& ctx, const Arguments& args) {
  const std::optional<std::string> format_name = args.Value("--format");
  const ImportFormat* format = nullptr;
  std::string names;
  for (const ImportFormat* f : Formats()) {
    if (format_name && f->name == *format_name) format = f;
    names += (names.empty() ? "" : "|") + std::string(f->name);
  }
  if (format_name && !format) return Status::Usage("unknown format '" + *format_name + "' (one of " + names + ")");
  if (format) {
    if (Status fits = args.RequireFormatOptions(kOptions, format->name); !fits.ok()) return fits;
  }
  DuplicateRule duplicates = DuplicateRule::kUpdate;
  if (auto rule = args.Value("--duplicates")) {
    const std::optional<DuplicateRule> named = DuplicateRuleNamed(*rule);
    if (!named) return Status::Usage("--duplicates takes update, skip or add, not '" + *rule + "'");
    duplicates = *named;
  }

  ImportJob job(ctx, args);
  job.duplicates = duplicates;
  Result<RecordLimits> limits = LimitsOfEnvironment();
  if (!limits.ok()) return limits.status();
  job.limits = *limits;
  job.vdir = args.Value("--vdir");
  if (job.vdir && !format) {
    // The folder form belongs to the format named "vcard", so the list must register one: its name
    // is read right after.
    for (const ImportFormat* f : Formats())
      if (f->name == "vcard") format = f;
    if (Status fits = args.RequireFormatOptions(kOptions, format->name); !fits.ok()) return fits;
  }
  if (job.vdir) {
    if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
    if (job.vdir->empty()) return Status::Usage("--vdir needs a folder");
    std::error_code ec;
    if (!fs::is_directory(ctx.UserPath(*job.vdir), ec))
      return {Status::Kind::kOpenFailed, *job.vdir + ": not a folder"};
  } else {
    const Status operands = args.RequireOperands(1, 1, "the file to import (or - for standard input)");
    if (!operands.ok()) return operands;
    const std::string name = args.operands()[0];
    job.input_name_ = name;
    job.source = name == "-" ? "standard input" : name;
    // "-" is handed over as it is, not turned into a path, to mean standard input.
    if (!job.input_.Open(name == "-" ? name : ctx.UserPath(name))) {
      const int error = job.input_.error();
      if (name == "-") return {Status::Kind::kReadFailed, "cannot read standard input", error};
      if (error == EISDIR) return {Status::Kind::kOpenFailed, "cannot read " + name + ": it is a folder", error};
      return {Status::Kind::kOpenFailed, "cannot read " + name + ": " + std::strerror(error), error};
    }
    // The format the input's first bytes show, else its name's ending; one not what --format
    // says is refused before anything is touched.
    const std::string head = HeadOf(job.Input());
    // A failed read can also leave a short head, so it is reported before the bytes are judged as
    // a format.
    if (Status input = job.InputStatus(); !input.ok()) return input;
    const ImportFormat* shown = nullptr;
    for (const ImportFormat* f : Formats())
      if (!shown && f->recognises && f->recognises(head)) shown = f;
    // Content goes before the name: "people.vcf" is taken by its ending only when no format
    // recognises its first bytes.
    if (!format) {
      format = shown;
      for (const ImportFormat* f : Formats())
        if (!format && HasExtension(name, f->extensions)) format = f;
      if (!format) format = Formats().front();
      if (Status fits = args.RequireFormatOptions(kOptions, format->name); !fits.ok()) return fits;
    } else if (shown && shown != format) {
      return Status(Status::Kind::kBadData, job.source + " holds " + std::string(shown->holds) + ", not " +
                                                std::string(format->holds) + " (import it without --format, or with "
                                                "--format " + std::string(shown->name) + "); nothing imported");
    } else if (format->recognises && !format->recognises(head) && !head.empty()) {
      // Reached when no format recognises the input. An empty input is let through, as is a format
      // without a recogniser.
      return Status(Status::Kind::kBadData, job.source + " does not hold " + std::string(format->holds) +
                                                " (--format " + std::string(format->name) + "); nothing imported");
    }
  }
  // A format that reads has read its input through before the card file is touched: an input
  // that cannot be imported leaves the folder as it was.
  const bool reads = format->read && !(job.vdir && format->store);
  // Both ways end in one result. A storing format needs the folder open beforehand; a reading one
  // gets it opened by StoreContacts, after its input has been read.
  const auto import = [&]() -> Result<ImportResult> {
    if (!reads) {
      if (Status opened = job.OpenFolder(); !opened.ok()) return opened;
      return format->store(job);
    }
    Result<ImportResult> read = format->read(job);
    // A format that handed over no cards has made the card file all the same.
    if (read.ok() && job.stored_ < 0) {
      // Storing no cards also sets job.folder, which is dereferenced below.
      if (Status stored = job.StoreCards(0, [](const CardSink&) {}); !stored.ok()) return stored;
    }
    return read;
  };
  Result<ImportResult> done = import();
  if (!done.ok()) return done.status();
  ImportResult& result = *done;
  // Comes before the report and before `stopped` is returned, so an input that broke off midway
  // still has its stored cards finished.
  job.folder->Finish();

  if (auto report = args.Value("--report")) {
    if (Status written = WriteReport(ctx, *report, result.report); !written.ok()) return written;
  } else if (result.report_on_stderr) {
    result.report.ForEach([&](const std::string& line) { ctx.Say(line); });
  }
  // Returned only after the report is out; the summary lines are then left unsaid.
  if (!result.stopped.ok()) return result.stopped;
  if (reads && !result.own_summary) {
    ctx.Say(Cards(static_cast<std::size_t>(job.stored_)) + " stored from " + job.source + "; the card file holds " +
            std::to_string(job.holds_));
    const ImportCounts counts = job.counts();
    // Left out when every contact was simply added, as the line before has said it all.
    if (counts.updated + counts.unchanged + counts.skipped > 0) ctx.Say(counts.Line());
    if (const std::string line = BatchesLine(job.batches_); !line.empty()) ctx.Say(line);
  }
  result.summary.ForEach([&](const std::string& line) { ctx.Say(line); });
  return {};
}

// `extern` is needed because a const at namespace scope is otherwise visible in its own source
// file only.
extern const Command kImportCommand{
    "import", "import [--format] [--duplicates] [--map] [--report] FILE|-  (vcard: or --vdir)",
    "add the contacts of FILE (or standard input) to the card file, updating those it has, creating it when the "
    "folder has none",
    kOptions,
    &ImportJob::Run};

}  // namespace qb::cli
