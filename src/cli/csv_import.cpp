// The csv import format: RFC 4180 files by their header (formats/csv_import.h), with --map.
#include <fstream>
#include <sstream>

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
  Result<CsvImport> imported = ImportCsv(job.bytes, map);
  if (!imported.ok())
    return imported.status().WithMessage(job.source + ": " + imported.status().message() + "; nothing imported");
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
