// import: cards read from a file or standard input (or, for vcard, a vdir) in a format of the
// import format table and stored in the card file, which is created when the folder has none.
// The command's entry and ImportJob, its run for every format.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

std::string ReadInput(const CommandContext& ctx, const std::string& name) {
  if (name == "-") {
    std::string bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes.append(buffer, n);
    if (std::ferror(stdin)) throw CommandError{kExitUsage, "cannot read standard input"};
    return bytes;
  }
  const std::string path = ctx.UserPath(name);
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw CommandError{kExitUsage, "cannot read " + name + ": it is a folder"};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw CommandError{kExitUsage, "cannot read " + name + ": " + std::strerror(error)};
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw CommandError{kExitUsage, "cannot read " + name};
  return s.str();
}

void WriteReport(const CommandContext& ctx, const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = ctx.UserPath(name);
  AtomicFile out;
  bool ok = out.Open(path, std::string(kCardDataFile));
  for (const std::string& line : lines) ok = ok && out.Write(line) && out.Write("\n");
  if (!ok || !out.Commit()) throw CommandError{kExitUsage, "cannot write the report " + name};
}

// The cards read, added without their keys, then the eleven indexes rebuilt, as the Utilities
// menu's import stores them. Returns how many cards the card file holds.
std::int32_t StoreBatch(const CommandContext& ctx, CardFolder& folder, const std::vector<CardRecord>& cards) {
  CardFile& file = folder.cards();
  {
    // The cards stored are one change, committed once they are all written.
    CardFile::Change batch(file);
    Progress progress(ctx.err, "import", static_cast<std::int64_t>(cards.size()));
    std::int64_t done = 0;
    for (const CardRecord& card : cards) {
      file.AddCardWithoutKeys(card);
      progress.Show(++done);
    }
    file.FlushAll();
    batch.Commit();
  }
  const std::int32_t count = file.CountCards();
  Progress progress(ctx.err, "reindex", 11, count);
  CardList all = file.NewList();
  CardRecord card;
  file.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  return count;
}

std::string Cards(std::size_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); }

}  // namespace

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
  job.vdir = args.Value("--vdir");
  if (job.vdir) {
    args.RequireOperands(0, 0, "");
    if (job.vdir->empty()) throw UsageError{"--vdir needs a folder"};
    std::error_code ec;
    if (!fs::is_directory(ctx.UserPath(*job.vdir), ec)) throw CommandError{kExitUsage, *job.vdir + ": not a folder"};
  } else {
    args.RequireOperands(1, 1, "the file to import (or - for standard input)");
    const std::string name = args.operands()[0];
    job.bytes = ReadInput(ctx, name);
    job.source = name == "-" ? "standard input" : name;
  }
  // A format that reads has everything converted before the card file is touched: an input
  // that cannot be imported leaves the folder as it was.
  ImportResult result;
  if (format->read) result = format->read(job);

  const bool had_cards = fs::exists(kCardDataFile);
  CardFolder folder(ctx, CardFolder::Access::Create);
  if (had_cards) {
    std::error_code ec;
    fs::copy_file(kCardDataFile, kCardBackupFile, fs::copy_options::overwrite_existing, ec);
    if (ec) throw CommandError{kExitUsage, "cannot copy card.dat to card.bak: " + ec.message() + "; nothing imported"};
  }
  job.folder = &folder;
  if (format->read) {
    const std::int32_t count = StoreBatch(ctx, folder, result.cards);
    result.summary.insert(result.summary.begin(), Cards(result.cards.size()) + " stored from " + job.source +
                                                      "; the card file holds " + std::to_string(count));
  } else {
    result = format->store(job);
  }
  folder.Finish();

  if (auto report = args.Value("--report")) WriteReport(ctx, *report, result.report);
  else if (result.report_on_stderr)
    for (const std::string& line : result.report) ctx.Say(line);
  if (!result.error.empty()) throw CommandError{kExitUsage, result.error};
  for (const std::string& line : result.summary) ctx.Say(line);
  return kExitSuccess;
}

extern const Command kImportCommand{
    "import", "import [--format] [--map] [--report] FILE|-  (vcard: or --vdir)",
    "add the cards of FILE (or standard input) to the card file, creating it when the folder has none", kOptions,
    &ImportJob::Run};

}  // namespace qb::cli
