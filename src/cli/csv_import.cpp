// The csv import format: RFC 4180 files by their header (formats/csv_import.h), with --map.
#include <fstream>
#include <sstream>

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
    Result<std::vector<ColumnMapEntry>> parsed = ParseColumnMap(ReadMap(job.ctx, *name));
    if (!parsed.ok()) throw CommandError{kExitUsage, *name + ": " + parsed.status().message()};
    map = std::move(parsed).value();
  }
  Result<CsvImport> imported = ImportCsv(job.bytes, map);
  if (!imported.ok())
    throw CommandError{kExitUsage, job.source + ": " + imported.status().message() + "; nothing imported"};
  CsvImport& read = *imported;
  ImportResult result;
  for (CsvImportedCard& c : read.cards) result.cards.push_back(c.card);
  result.summary = read.Summary();
  result.report = read.Report();
  return result;
}

}  // namespace

extern const ImportFormat kCsvImport{"csv", &ReadCsv};

}  // namespace qb::cli
