// The csv import format: RFC 4180 files by their header (formats/csv_import.h), with --map.
#include <fstream>
#include <sstream>
#include <utility>

#include "cli/import_format.h"
#include "formats/csv_columns.h"
#include "formats/csv_import.h"

namespace qb::cli {

namespace {

Result<std::string> ReadMap(const CommandContext& ctx, const std::string& name) {
  std::ifstream in(ctx.UserPath(name), std::ios::binary);
  if (!in) return Status(Status::Kind::kOpenFailed, "cannot read the map " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Result<ImportResult> ReadCsv(ImportJob& job) {
  std::vector<ColumnMapEntry> map;
  if (auto name = job.arguments.Value("--map")) {
    const Result<std::string> text = ReadMap(job.ctx, *name);
    if (!text.ok()) return text.status();
    Result<std::vector<ColumnMapEntry>> parsed = ParseColumnMap(*text);
    if (!parsed.ok()) return parsed.status().WithMessage(*name + ": " + parsed.status().message());
    map = std::move(parsed).value();
  }
  CsvImporter importer(std::move(map), job.limits);
  const Status checked = importer.Check(job.Input());
  if (Status input = job.InputStatus(); !input.ok()) return input;
  if (!checked.ok()) return checked.WithMessage(job.source + ": " + checked.message() + "; nothing imported");
  ImportResult result;
  CsvImportSummary summary;
  // The report's lines are kept only for --report FILE.
  const bool reporting = job.arguments.Value("--report").has_value();
  Status read;
  const Status stored = job.StoreCards(importer.records(), [&](const ImportJob::CardSink& store) {
    read = importer.Read(
        job.Input(),
        [&](CsvImportedCard& c) {
          store(c.card);
          summary.Add(c);
          if (reporting)
            for (std::string& line : ReportLines(c)) result.report.Add(std::move(line));
        },
        [&](const CsvSkippedRecord& s) {
          summary.Add(s);
          if (reporting) result.report.Add(ReportLine(s));
        });
  });
  if (!stored.ok()) return stored;
  if (Status input = job.InputStatus(); !input.ok()) result.stopped = input;
  else if (!read.ok()) result.stopped = read.WithMessage(job.source + ": " + read.message());
  summary.ForEachLine(importer.windows1252(), importer.ignored_columns(),
                      [&](const std::string& line) { result.summary.Add(line); });
  return result;
}

}  // namespace

extern const ImportFormat kCsvImport{.name = "csv", .extensions = "csv", .holds = "CSV rows", .read = &ReadCsv};

}  // namespace qb::cli
