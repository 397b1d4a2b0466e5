// import: cards read from a file or standard input (or, for vcard, a vdir) in a format of the
// import format table and stored in the card file, which is created when the folder has none.
// The command's entry and ImportJob, its run for every format.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/import_format.h"
#include "cli/progress.h"
#include "platform/atomic_file.h"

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
RecordLimits LimitsOfEnvironment() {
  RecordLimits limits;
  const char* value = std::getenv("QB_RECORD_LIMIT");
  if (value == nullptr || *value == '\0') return limits;
  char* end = nullptr;
  errno = 0;
  const unsigned long long bytes = std::strtoull(value, &end, 10);
  if (errno != 0 || *end != '\0' || bytes == 0 || value[0] == '-')
    throw CommandError{kExitUsage, "QB_RECORD_LIMIT=" + std::string(value) + ": not a number of bytes"};
  limits.longest = static_cast<std::size_t>(bytes);
  return limits;
}

void WriteReport(const CommandContext& ctx, const std::string& name, LineSpool& lines) {
  const std::string path = ctx.UserPath(name);
  AtomicFile out;
  bool ok = out.Open(path, std::string(kCardDataFile));
  lines.ForEach([&](const std::string& line) { ok = ok && out.Write(line) && out.Write("\n"); });
  if (!ok || !out.Commit()) throw CommandError{kExitUsage, "cannot write the report " + name};
}

std::string Cards(std::size_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); }

}  // namespace

std::string ImportJob::InputError() const {
  if (input_.error() == 0) return {};
  return input_name_ == "-" ? "cannot read standard input" : "cannot read " + input_name_;
}

void ImportJob::RequireInputRead() const {
  if (std::string error = InputError(); !error.empty()) throw CommandError{kExitUsage, std::move(error)};
}

CardFolder& ImportJob::OpenFolder() {
  if (opened_) return *opened_;
  const bool had_cards = fs::exists(kCardDataFile);
  opened_.emplace(ctx, CardFolder::Access::Create);
  if (had_cards) {
    std::error_code ec;
    fs::copy_file(kCardDataFile, kCardBackupFile, fs::copy_options::overwrite_existing, ec);
    if (ec) throw CommandError{kExitUsage, "cannot copy card.dat to card.bak: " + ec.message() + "; nothing imported"};
  }
  folder = &*opened_;
  return *opened_;
}

// The cards read, added without their keys, then the eleven indexes rebuilt, as the Utilities
// menu's import stores them.
void ImportJob::StoreCards(std::int64_t count, const std::function<void(const CardSink&)>& cards) {
  CardFile& file = OpenFolder().cards();
  stored_ = 0;
  {
    // The cards stored are one change, committed once they are all written.
    CardFile::Change batch(file);
    Progress progress(ctx.err, "import", count);
    cards([&](const CardRecord& card) {
      file.AddCardWithoutKeys(card);
      progress.Show(++stored_);
    });
    file.FlushAll();
    batch.Commit();
  }
  holds_ = file.CountCards();
  Progress progress(ctx.err, "reindex", 11, holds_);
  CardList all = file.NewList();
  CardRecord card;
  file.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
}

int ImportJob::Run(CommandContext& ctx) {
  const Arguments args(ctx.arguments, kOptions);
  const std::string format_name = args.ValueOr("--format", Formats().front()->name);
  const ImportFormat* format = nullptr;
  std::string names;
  for (const ImportFormat* f : Formats()) {
    if (f->name == format_name) format = f;
    names += (names.empty() ? "" : "|") + std::string(f->name);
  }
  if (!format) throw UsageError{"unknown format '" + format_name + "' (one of " + names + ")"};
  args.RequireFormatOptions(kOptions, format->name);

  ImportJob job(ctx, args);
  job.limits = LimitsOfEnvironment();
  job.vdir = args.Value("--vdir");
  if (job.vdir) {
    args.RequireOperands(0, 0, "");
    if (job.vdir->empty()) throw UsageError{"--vdir needs a folder"};
    std::error_code ec;
    if (!fs::is_directory(ctx.UserPath(*job.vdir), ec)) throw CommandError{kExitUsage, *job.vdir + ": not a folder"};
  } else {
    args.RequireOperands(1, 1, "the file to import (or - for standard input)");
    const std::string name = args.operands()[0];
    job.input_name_ = name;
    job.source = name == "-" ? "standard input" : name;
    if (!job.input_.Open(name == "-" ? name : ctx.UserPath(name))) {
      const int error = job.input_.error();
      if (name == "-") throw CommandError{kExitUsage, "cannot read standard input"};
      if (error == EISDIR) throw CommandError{kExitUsage, "cannot read " + name + ": it is a folder"};
      throw CommandError{kExitUsage, "cannot read " + name + ": " + std::strerror(error)};
    }
  }
  // A format that reads has read its input through before the card file is touched: an input
  // that cannot be imported leaves the folder as it was.
  ImportResult result;
  if (format->read) {
    result = format->read(job);
    if (job.stored_ < 0) job.StoreCards(0, [](const CardSink&) {});
  } else {
    job.OpenFolder();
    result = format->store(job);
  }
  job.opened_->Finish();

  if (auto report = args.Value("--report")) WriteReport(ctx, *report, result.report);
  else if (result.report_on_stderr)
    result.report.ForEach([&](const std::string& line) { ctx.Say(line); });
  if (!result.error.empty()) throw CommandError{kExitUsage, result.error};
  if (format->read)
    ctx.Say(Cards(static_cast<std::size_t>(job.stored_)) + " stored from " + job.source + "; the card file holds " +
            std::to_string(job.holds_));
  result.summary.ForEach([&](const std::string& line) { ctx.Say(line); });
  return kExitSuccess;
}

extern const Command kImportCommand{
    "import", "import [--format] [--map] [--report] FILE|-  (vcard: or --vdir)",
    "add the cards of FILE (or standard input) to the card file, creating it when the folder has none", kOptions,
    &ImportJob::Run};

}  // namespace qb::cli
