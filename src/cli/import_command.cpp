// import: cards read from a file or standard input in a format of the import format table and
// added to the card file, which is created when the folder has none.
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
#include "store/owned_list.h"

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

constexpr OptionRule kCommonOptions[] = {{"--format", true}, {"--map", true}, {"--report", true}};

std::span<const ImportFormat* const> Formats() { return {kFormats, std::size(kFormats) - 1}; }

bool In(std::span<const OptionRule> list, std::string_view name) {
  for (const OptionRule& o : list)
    if (o.name == name) return true;
  return false;
}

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

int RunImport(CommandContext& ctx) {
  std::vector<OptionRule> options(std::begin(kCommonOptions), std::end(kCommonOptions));
  for (const ImportFormat* f : Formats())
    for (const OptionRule& o : f->options) options.push_back(o);
  Arguments args(ctx.arguments, options);
  const std::string format_name = args.ValueOr("--format", Formats().front()->name);
  const ImportFormat* format = nullptr;
  std::string names;
  for (const ImportFormat* f : Formats()) {
    if (f->name == format_name) format = f;
    names += (names.empty() ? "" : "|") + std::string(f->name);
  }
  if (!format) throw UsageError{"unknown format '" + format_name + "' (one of " + names + ")"};
  for (const ImportFormat* f : Formats())
    for (const OptionRule& o : f->options)
      if (f != format && !In(kCommonOptions, o.name) && !In(format->options, o.name) && args.Has(o.name))
        throw UsageError{"option " + std::string(o.name) + " is for --format " + std::string(f->name)};
  if (format->run) return format->run(ctx, args);
  args.RequireOperands(1, 1, "the file to import (or - for standard input)");
  const std::string name = args.operands()[0];

  // Everything is read and converted before the card file is touched: an input that cannot
  // be imported leaves the folder as it was.
  ImportInput input{ctx, args, ReadInput(ctx, name), name == "-" ? "standard input" : name};
  ImportResult result = format->read(input);

  const bool had_cards = fs::exists(kCardDataFile);
  CardFolder folder(ctx, CardFolder::Access::Create);
  if (had_cards) {
    std::error_code ec;
    fs::copy_file(kCardDataFile, kCardBackupFile, fs::copy_options::overwrite_existing, ec);
    if (ec) throw CommandError{kExitUsage, "cannot copy card.dat to card.bak: " + ec.message() + "; nothing imported"};
  }
  CardFile& cards = folder.cards();
  {
    Progress progress(ctx.err, "import", static_cast<std::int64_t>(result.cards.size()));
    std::int64_t done = 0;
    for (const CardRecord& card : result.cards) {
      cards.AddCardWithoutKeys(card);
      progress.Show(++done);
    }
  }
  folder.store().FlushAllBuffers();
  const std::int32_t count = cards.CountCards();
  {
    Progress progress(ctx.err, "reindex", 11, count);
    OwnedList all(folder.store());
    CardRecord card;
    cards.RebuildIndexes(all.list, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  }
  folder.Finish();
  if (auto report = args.Value("--report")) WriteReport(ctx, *report, result.report);
  const std::size_t n = result.cards.size();
  ctx.Say(std::to_string(n) + (n == 1 ? " card" : " cards") + " stored from " + input.source + "; the card file holds " +
          std::to_string(count));
  for (const std::string& line : result.summary) ctx.Say(line);
  return kExitSuccess;
}

}  // namespace

extern const Command kImportCommand{
    "import", "import [--format csv|dos|vcard] [--map FILE] [--report FILE] FILE|-  (vcard: or --vdir DIR)",
    "add the cards of FILE (or standard input) to the card file, creating it when the folder has none", &RunImport};

}  // namespace qb::cli
