// import: cards read from a file or standard input (or, for vcard, a vdir) in a format of the
// import format table and stored in the card file, which is created when the folder has none.
// The command's entry and ImportJob, its run for every format.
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
#include "platform/atomic_file.h"
#include "platform/file_copy.h"
#include "platform/program_end.h"

namespace qb::cli {

#define QB_IMPORT_FORMAT(variable) extern const ImportFormat variable;
#include "cli/import_format_list.h"
#undef QB_IMPORT_FORMAT

namespace {

namespace fs = std::filesystem;

#define QB_IMPORT_FORMAT(variable) &variable,
const ImportFormat* const kFormats[] = {
#include "cli/import_format_list.h"
    nullptr};
#undef QB_IMPORT_FORMAT

std::span<const ImportFormat* const> Formats() { return {kFormats, std::size(kFormats) - 1}; }

std::vector<std::string_view> FormatNames() {
  std::vector<std::string_view> names;
  for (const ImportFormat* f : Formats()) names.push_back(f->name);
  return names;
}

constexpr Option kOptions[] = {
    {"--format", "", "what FILE holds: csv (RFC 4180, by its header; the default), dos (the Utilities menu's "
                     "lines) or vcard (2.1, 3.0, 4.0)", &FormatNames},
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
  errno = 0;
  const unsigned long long bytes = std::strtoull(value, &end, 10);
  if (errno != 0 || *end != '\0' || bytes == 0 || value[0] == '-')
    return Status::Failed("QB_RECORD_LIMIT=" + std::string(value) + ": not a number of bytes");
  limits.longest = static_cast<std::size_t>(bytes);
  return limits;
}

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

// The cards read, added without their keys, then the eleven indexes rebuilt, as the Utilities
// menu's import stores them.
Status ImportJob::StoreCards(std::int64_t count, const std::function<void(const CardSink&)>& cards) {
  if (Status opened = OpenFolder(); !opened.ok()) return opened;
  CardFile& file = folder->cards();
  stored_ = 0;
  {
    // The cards are stored a batch at a time, each committed once it is written: a crash
    // loses at most the batch in progress.
    CardFile::Batches stored(file);
    Progress progress(ctx.err, "import", count);
    try {
      cards([&](const CardRecord& card) {
        file.AddCardWithoutKeys(card);
        stored.Step();
        progress.Show(++stored_);
      });
      stored.Finish();
    } catch (const ProgramAbort&) {
      // The store's report says what failed; what the finished batches stored stays.
      if (!stored.committed().empty())
        ctx.Say(Cards(std::accumulate(stored.committed().begin(), stored.committed().end(), std::size_t(0))) +
                " of the finished batches are stored; the next change rebuilds the indexes");
      throw;
    }
    batches_ = stored.committed();
  }
  holds_ = file.CountCards();
  Progress progress(ctx.err, "reindex", 11, holds_);
  CardList all = file.NewList();
  CardRecord card;
  file.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  return {};
}

Status ImportJob::Run(CommandContext& ctx, const Arguments& args) {
  const std::string format_name = args.ValueOr("--format", Formats().front()->name);
  const ImportFormat* format = nullptr;
  std::string names;
  for (const ImportFormat* f : Formats()) {
    if (f->name == format_name) format = f;
    names += (names.empty() ? "" : "|") + std::string(f->name);
  }
  if (!format) return Status::Usage("unknown format '" + format_name + "' (one of " + names + ")");
  if (Status fits = args.RequireFormatOptions(kOptions, format->name); !fits.ok()) return fits;

  ImportJob job(ctx, args);
  Result<RecordLimits> limits = LimitsOfEnvironment();
  if (!limits.ok()) return limits.status();
  job.limits = *limits;
  job.vdir = args.Value("--vdir");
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
    if (!job.input_.Open(name == "-" ? name : ctx.UserPath(name))) {
      const int error = job.input_.error();
      if (name == "-") return {Status::Kind::kReadFailed, "cannot read standard input", error};
      if (error == EISDIR) return {Status::Kind::kOpenFailed, "cannot read " + name + ": it is a folder", error};
      return {Status::Kind::kOpenFailed, "cannot read " + name + ": " + std::strerror(error), error};
    }
  }
  // A format that reads has read its input through before the card file is touched: an input
  // that cannot be imported leaves the folder as it was.
  const auto import = [&]() -> Result<ImportResult> {
    if (!format->read) {
      if (Status opened = job.OpenFolder(); !opened.ok()) return opened;
      return format->store(job);
    }
    Result<ImportResult> read = format->read(job);
    // A format that handed over no cards has made the card file all the same.
    if (read.ok() && job.stored_ < 0) {
      if (Status stored = job.StoreCards(0, [](const CardSink&) {}); !stored.ok()) return stored;
    }
    return read;
  };
  Result<ImportResult> done = import();
  if (!done.ok()) return done.status();
  ImportResult& result = *done;
  job.folder->Finish();

  if (auto report = args.Value("--report")) {
    if (Status written = WriteReport(ctx, *report, result.report); !written.ok()) return written;
  } else if (result.report_on_stderr) {
    result.report.ForEach([&](const std::string& line) { ctx.Say(line); });
  }
  if (!result.stopped.ok()) return result.stopped;
  if (format->read) {
    ctx.Say(Cards(static_cast<std::size_t>(job.stored_)) + " stored from " + job.source + "; the card file holds " +
            std::to_string(job.holds_));
    if (const std::string line = BatchesLine(job.batches_); !line.empty()) ctx.Say(line);
  }
  result.summary.ForEach([&](const std::string& line) { ctx.Say(line); });
  return {};
}

extern const Command kImportCommand{
    "import", "import [--format] [--map] [--report] FILE|-  (vcard: or --vdir)",
    "add the cards of FILE (or standard input) to the card file, creating it when the folder has none", kOptions,
    &ImportJob::Run};

}  // namespace qb::cli
