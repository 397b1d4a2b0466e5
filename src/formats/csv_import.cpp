#include "formats/csv_import.h"

#include <sstream>

#include "formats/csv_cards.h"
#include "formats/csv_reader.h"

namespace qb {
namespace {

std::string Counted(std::size_t n, std::string_view one, std::string_view many, std::string_view what) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many) + " " + std::string(what);
}

}  // namespace

Result<CsvImport> ImportCsv(std::string_view bytes, const std::vector<ColumnMapEntry>& map) {
  CsvImport result;
  std::string text;
  std::string_view body = bytes;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  if (!IsUtf8(body)) {
    result.windows1252 = true;
    text = Windows1252ToUtf8(body);
  } else {
    text = std::string(bytes);
  }
  std::string_view first = text;
  if (first.substr(0, 3) == "\xEF\xBB\xBF") first.remove_prefix(3);
  result.separator = GuessSeparator(first.substr(0, first.find_first_of("\r\n")));

  std::istringstream in(text);
  CsvReader reader(in, result.separator);
  CsvRecord header;
  if (!reader.Next(header)) {
    if (!reader.status().ok()) return reader.status();
    return Status(Status::Kind::kBadData, "the file is empty: no header line");
  }
  Result<CsvColumns> columns = CsvColumns::FromHeader(header.fields, map);
  if (!columns.ok()) {
    const Status& why = columns.status();
    return why.WithMessage("line " + std::to_string(header.line) + ": " + why.message());
  }
  result.ignored_columns = columns->ignored();
  CardTextConverter converter;
  CsvRecord record;
  while (reader.Next(record)) {
    ImportedRecord r = CardFromRecord(*columns, record, converter);
    if (!r.skipped.empty()) {
      result.skipped.push_back({record.line, r.skipped});
      continue;
    }
    result.cards.push_back({record.line, r.card, std::move(r.changes), std::move(r.remarks)});
  }
  if (!reader.status().ok()) return reader.status();
  return result;
}

std::size_t CsvImport::Count(TextChangeKind kind) const {
  std::size_t n = 0;
  for (const CsvImportedCard& c : cards)
    for (const TextChange& ch : c.changes) n += ch.kind == kind;
  return n;
}

std::vector<std::string> CsvImport::Summary() const {
  std::vector<std::string> lines;
  if (windows1252) lines.push_back("the file is not UTF-8: read as Windows-1252");
  if (std::size_t n = Count(TextChangeKind::Shortened)) lines.push_back(Counted(n, "field", "fields", "shortened"));
  if (std::size_t n = Count(TextChangeKind::Replaced))
    lines.push_back(Counted(n, "field", "fields", "with characters replaced"));
  if (std::size_t n = Count(TextChangeKind::Transliterated))
    lines.push_back(Counted(n, "field", "fields", "with characters transliterated"));
  if (std::size_t n = Count(TextChangeKind::LeftOut)) lines.push_back(Counted(n, "value", "values", "left out"));
  if (std::size_t n = Count(TextChangeKind::Abbreviated))
    lines.push_back(Counted(n, "state", "states", "named in full abbreviated"));
  std::size_t remarks = 0;
  for (const CsvImportedCard& c : cards) remarks += c.remarks.size();
  if (remarks) lines.push_back(Counted(remarks, "field", "fields", "past the header's columns not imported"));
  for (const CsvSkippedRecord& s : skipped)
    lines.push_back("line " + std::to_string(s.line) + " skipped: " + s.reason);
  if (!ignored_columns.empty()) {
    std::string list;
    for (const std::string& c : ignored_columns) list += (list.empty() ? "" : ", ") + c;
    lines.push_back("columns not imported: " + list);
  }
  return lines;
}

std::vector<std::string> CsvImport::Report() const {
  std::vector<std::string> lines;
  std::size_t s = 0;
  auto skipped_before = [&](long line) {
    while (s < skipped.size() && skipped[s].line < line) {
      lines.push_back("line " + std::to_string(skipped[s].line) + ": skipped: " + skipped[s].reason);
      ++s;
    }
  };
  for (const CsvImportedCard& c : cards) {
    skipped_before(c.line);
    const std::string at = "line " + std::to_string(c.line) + ": ";
    for (const TextChange& ch : c.changes) lines.push_back(at + Describe(ch));
    for (const std::string& r : c.remarks) lines.push_back(at + r);
  }
  skipped_before(0x7FFFFFFFL);
  return lines;
}

}  // namespace qb
