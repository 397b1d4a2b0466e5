// export: the cards written in a format of the export format table, all or the tagged ones,
// in the order of an index, to a file or standard output (or, for vcard, into a vdir). The
// command's entry and ExportJob, its run for every format.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "cli/arguments.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/export_format.h"
#include "cli/progress.h"
#include "platform/atomic_file.h"

namespace qb::cli {

// First expansion of the list: declares each format, defined in its own file, so that the array
// below can take its address.
#define QB_EXPORT_FORMAT(variable) extern const ExportFormat variable;
#include "cli/export_format_list.h"
#undef QB_EXPORT_FORMAT

namespace {

#define QB_EXPORT_FORMAT(variable) &variable,
// The list order is kept, which makes the first registration the default format. The final nullptr
// is not a format, and ExportFormats() cuts it off.
const ExportFormat* const kFormats[] = {
#include "cli/export_format_list.h"
    nullptr};
#undef QB_EXPORT_FORMAT

std::vector<std::string_view> FormatNames() {
  std::vector<std::string_view> names;
  for (const ExportFormat* f : ExportFormats()) names.push_back(f->name);
  return names;
}

std::string Choices() {
  std::string names;
  for (std::string_view name : FormatNames()) names += (names.empty() ? "" : "|") + std::string(name);
  return names;
}

std::vector<std::string_view> VCardVersions() { return {"3.0", "4.0"}; }
std::vector<std::string_view> CsvPresets() { return {"google", "outlook", "thunderbird"}; }

constexpr Option kOptions[] = {
    {"--format", "", "what to write: csv (UTF-8 comma-separated values with the contacts' columns, the default), "
                     "dos (the Utilities menu's lines, PC characters), vcard (vCard 3.0 or 4.0) or ldif "
                     "(Thunderbird's LDIF)", &FormatNames},
    {"--tagged", "", "only the tagged cards"},
    {"--order", "FIELD", "the order of the cards: the index of FIELD (default: last-name)", &FieldNames},
    {"--output", "FILE", "the file to write, put in place once complete (default, or -: standard output)"},
    {.name = "--vdir",
     .argument = "DIR",
     .help = "every card into the folder DIR, one UID.vcf each; only changed cards are rewritten",
     .formats = "vcard"},
    {.name = "--vcard-version",
     .help = "the vCard version of a file: 3.0 (the default) or 4.0 (a vdir is always written in 3.0)",
     .values = &VCardVersions,
     .formats = "vcard"},
    {.name = "--preset",
     .help = "the header and columns that program imports, instead of this program's own",
     .values = &CsvPresets,
     .formats = "csv"},
};

std::string Cards(std::size_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); }

}  // namespace

// The output file is written whole, so a failed export leaves an existing file as it was.
class ExportJob::OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  Status Open() { return file_.Open(path_, std::string(kCardDataFile)) ? Status() : Failure(); }
  std::FILE* get() { return file_.stream(); }
  Status Commit() { return file_.Commit() ? Status() : Failure(); }

 private:
  Status Failure() const {
    return {Status::Kind::kWriteFailed, "cannot write " + path_ + ": " + std::strerror(file_.error()), file_.error()};
  }

  std::string path_;
  AtomicFile file_;
};

ExportJob::ExportJob(CommandContext& c, CardFolder& f, const Arguments& a) : ctx(c), folder(f), arguments(a) {}

ExportJob::~ExportJob() = default;

Status ExportJob::Run(CommandContext& ctx, const Arguments& args) {
  if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
  const std::string format_name = args.ValueOr("--format", ExportFormats().front()->name);
  const ExportFormat* format = FindExportFormat(format_name);
  if (!format) return Status::Usage("unknown format '" + format_name + "' (one of " + Choices() + ")");
  if (Status fits = args.RequireFormatOptions(kOptions, format->name); !fits.ok()) return fits;
  const Result<CardField> order = FieldNamed(args.ValueOr("--order", "last-name"), "--order");
  if (!order.ok()) return order.status();
  if (const auto version = args.Value("--vcard-version"); version && *version != "3.0" && *version != "4.0")
    return Status::Usage("--vcard-version is 3.0 or 4.0");
  const std::optional<std::string> vdir = args.Value("--vdir");
  if (vdir) {
    if (args.Has("--output")) return Status::Usage("--vdir and --output cannot go together");
    if (vdir->empty()) return Status::Usage("--vdir needs a folder");
    if (args.Has("--tagged")) return Status::Usage("--tagged cannot go with --vdir (a vdir holds every card)");
  }

  // Reading needs no lock. A format that keeps what it wrote in the contact store (the UIDs of
  // cards new to it, a vdir's states) opens the card file for changes: always for a folder
  // (what it wrote must be known), for a file when no other copy holds the folder and it can
  // be written (else it reads).
  CardFolder folder(ctx);
  Status open;
  if (!format->records_exports) {
    open = folder.Open(CardFolder::Access::Read);
  } else if (vdir) {
    open = folder.Open(CardFolder::Access::Change);
  } else {
    // A missing index is said as for every format, not made anew by the opening for changes.
    bool indexes = true;
    for (const CardIndexInfo& info : kCardIndexes) indexes = indexes && folder.cards().FilePresent(info.file);
    open = indexes && ::access(".", W_OK) == 0 ? folder.Open(CardFolder::Access::Change) : Status::Failed("read only");
    if (!open.ok() && !folder.held()) open = folder.Open(CardFolder::Access::Read);
  }
  if (!open.ok()) return open;
  ExportJob job(ctx, folder, args);
  job.vdir = vdir;
  if (!vdir) {
    Result<std::vector<RecordNumber>> records = folder.CardsInOrder(order->index, args.Has("--tagged"));
    if (!records.ok()) return records.status();
    job.records = std::move(records).value();
    if (Status opened = job.Open(args.ValueOr("--output", "-")); !opened.ok()) return opened;
  }
  if (Status written = format->write(job); !written.ok()) return written;
  if (Status committed = job.Commit(); !committed.ok()) return committed;
  ctx.Say(!job.summary.empty() ? job.summary : "exported " + Cards(job.records.size()));
  return {};
}

Status ExportJob::Open(const std::string& name) {
  if (name == "-") {
    output_ = ctx.out;
    output_name_ = "standard output";
    return {};
  }
  file_ = std::make_unique<OutputFile>(ctx.UserPath(name));
  if (Status opened = file_->Open(); !opened.ok()) return opened;
  output_ = file_->get();
  output_name_ = name;
  return {};
}

Status ExportJob::Commit() {
  if (!written_.ok()) return written_;
  if (committed_ || !output_) return {};
  committed_ = true;
  if (file_) return file_->Commit();
  if (std::fflush(output_) != 0) return {Status::Kind::kWriteFailed, "cannot write standard output", errno};
  return {};
}

void ExportJob::ForEachCard(const std::function<void(RecordNumber, const CardRecord&)>& write) {
  Progress progress(ctx.err, "export", static_cast<std::int64_t>(records.size()));
  std::int64_t done = 0;
  for (RecordNumber r : records) {
    if (!written_.ok()) return;
    write(r, folder.cards().GetCard(r));
    progress.Show(++done);
  }
}

void ExportJob::Write(std::string_view bytes) {
  if (bytes.empty() || !written_.ok()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), output_) != bytes.size()) {
    const int error = errno;
    written_ = {Status::Kind::kWriteFailed, "cannot write " + output_name_ + ": " + std::strerror(error), error};
  }
}

std::span<const ExportFormat* const> ExportFormats() { return {kFormats, std::size(kFormats) - 1}; }

// The comparison is exact, including case. RunExport turns nullptr into a usage error that lists
// the known names.
const ExportFormat* FindExportFormat(std::string_view name) {
  for (const ExportFormat* f : ExportFormats())
    if (f->name == name) return f;
  return nullptr;
}

extern const Command kExportCommand{
    "export", "export [--format] [--tagged] [--order] [--vcard-version] [--preset] [--output | --vdir]",
    "write the cards (all or the tagged ones, in the order of FIELD) to FILE or standard output", kOptions,
    &ExportJob::Run};

}  // namespace qb::cli
