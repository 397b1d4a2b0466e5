// export: the cards written in a format of the export format table, all or the tagged ones,
// in the order of an index, to a file or standard output.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cli/arguments.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/export_format.h"
#include "cli/progress.h"
#include "platform/atomic_file.h"

namespace qb::cli {

#define QB_EXPORT_FORMAT(variable) extern const ExportFormat variable;
#include "cli/export_format_list.h"
#undef QB_EXPORT_FORMAT

namespace {

#define QB_EXPORT_FORMAT(variable) &variable,
const ExportFormat* const kFormats[] = {
#include "cli/export_format_list.h"
    nullptr};
#undef QB_EXPORT_FORMAT

constexpr OptionRule kCommonOptions[] = {
    {"--format", true}, {"--tagged", false}, {"--order", true}, {"--output", true}};

std::string FormatNames() {
  std::string names;
  for (const ExportFormat* f : ExportFormats()) names += (names.empty() ? "" : "|") + std::string(f->name);
  return names;
}

// An option only another format takes is bad usage with this one.
void RefuseOthersOptions(const Arguments& args, const ExportFormat& format) {
  auto in = [](std::span<const OptionRule> list, std::string_view name) {
    for (const OptionRule& o : list)
      if (o.name == name) return true;
    return false;
  };
  for (const ExportFormat* f : ExportFormats()) {
    if (f == &format) continue;
    for (const OptionRule& o : f->options)
      if (!in(kCommonOptions, o.name) && !in(format.options, o.name) && args.Has(o.name))
        throw UsageError{"option " + std::string(o.name) + " is for --format " + std::string(f->name)};
  }
}

// The output file is written whole, so a failed export leaves an existing file as it was.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {
    if (!file_.Open(path_, std::string(kCardDataFile))) Fail();
  }
  std::FILE* get() { return file_.stream(); }
  void Commit() {
    if (!file_.Commit()) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    throw CommandError{kExitUsage, "cannot write " + path_ + ": " + std::strerror(file_.error())};
  }

  std::string path_;
  AtomicFile file_;
};

int RunExport(CommandContext& ctx) {
  std::vector<OptionRule> options(std::begin(kCommonOptions), std::end(kCommonOptions));
  for (const ExportFormat* f : ExportFormats())
    for (const OptionRule& o : f->options) options.push_back(o);
  Arguments args(ctx.arguments, options);
  args.RequireOperands(0, 0, "");
  const std::string format_name = args.ValueOr("--format", ExportFormats().front()->name);
  const ExportFormat* format = FindExportFormat(format_name);
  if (!format) throw UsageError{"unknown format '" + format_name + "' (one of " + FormatNames() + ")"};
  RefuseOthersOptions(args, *format);
  const CardField& order = FieldNamed(args.ValueOr("--order", "last-name"), "--order");
  if (format->run) return format->run(ctx, args);

  CardFolder folder(ctx, CardFolder::Access::Read);
  ExportJob job{ctx, folder, args, {}, args.Has("--tagged"), nullptr, args.ValueOr("--output", "-")};
  job.records = folder.CardsInOrder(order.index, job.tagged_only);

  if (job.output_name == "-") {
    job.output = ctx.out;
    format->write(job);
    if (std::fflush(ctx.out) != 0) throw CommandError{kExitUsage, "cannot write standard output"};
  } else {
    OutputFile file(ctx.UserPath(job.output_name));
    job.output = file.get();
    format->write(job);
    file.Commit();
  }
  ctx.Say("exported " + std::to_string(job.records.size()) + (job.records.size() == 1 ? " card" : " cards"));
  return kExitSuccess;
}

}  // namespace

void ExportJob::ForEachCard(const std::function<void(RecordNumber, const CardRecord&)>& write) {
  Progress progress(ctx.err, "export", static_cast<std::int64_t>(records.size()));
  std::int64_t done = 0;
  for (RecordNumber r : records) {
    CardRecord card;  // all zero, as each card is read into a cleared buffer
    folder.store().GetDataRecord(kCardDataFile, r, card);
    write(r, card);
    progress.Show(++done);
  }
}

void ExportJob::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), output) != bytes.size()) {
    const int error = errno;
    throw CommandError{kExitUsage, "cannot write " + output_name + ": " + std::strerror(error)};
  }
}

std::span<const ExportFormat* const> ExportFormats() { return {kFormats, std::size(kFormats) - 1}; }

const ExportFormat* FindExportFormat(std::string_view name) {
  for (const ExportFormat* f : ExportFormats())
    if (f->name == name) return f;
  return nullptr;
}

extern const Command kExportCommand{
    "export", "export [--format csv|dos|vcard] [--tagged] [--order FIELD] [--output FILE | --vdir DIR]",
    "write the cards (all or the tagged ones, in the order of FIELD) to FILE or standard output", &RunExport};

}  // namespace qb::cli
