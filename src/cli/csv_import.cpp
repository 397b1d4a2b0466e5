// The csv import format: RFC 4180 files by their header (formats/csv_import.h), with --map.
#include <fstream>
#include <sstream>
#include <utility>

#include "cli/import_format.h"
#include "formats/csv_columns.h"
#include "formats/csv_import.h"

namespace qb::cli {

namespace {

std::string ReadMap(const CommandContext& ctx, const std::string& name) {
  std::ifstream in(ctx.UserPath(name), std::ios::binary);
  if (!in) throw CommandError{kExitUsage, "cannot read the map " + name};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

ImportResult ReadCsv(ImportJob& job) {
  std::vector<ColumnMapEntry> map;
  if (auto name = job.arguments.Value("--map")) {
    std::string error;
    if (!ParseColumnMap(ReadMap(job.ctx, *name), map, error)) throw CommandError{kExitUsage, *name + ": " + error};
  }
  CsvImporter importer(std::move(map), job.limits);
  const std::string error = importer.Check(job.Input());
  job.RequireInputRead();
  if (!error.empty()) throw CommandError{kExitUsage, job.source + ": " + error + "; nothing imported"};
  ImportResult result;
  CsvImportSummary summary;
  std::string stopped;
  job.StoreCards(importer.records(), [&](const ImportJob::CardSink& store) {
    stopped = importer.Read(
        job.Input(),
        [&](CsvImportedCard& c) {
          store(c.card);
          summary.Add(c);
          for (std::string& line : ReportLines(c)) result.report.Add(std::move(line));
        },
        [&](const CsvSkippedRecord& s) {
          summary.Add(s);
          result.report.Add(ReportLine(s));
        });
  });
  if (!job.InputError().empty()) result.error = job.InputError();
  else if (!stopped.empty()) result.error = job.source + ": " + stopped;
  summary.ForEachLine(importer.windows1252(), importer.ignored_columns(),
                      [&](const std::string& line) { result.summary.Add(line); });
  return result;
}

}  // namespace

extern const ImportFormat kCsvImport{"csv", &ReadCsv};

}  // namespace qb::cli
