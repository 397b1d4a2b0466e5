// The dos import format: the program's own comma-delimited lines (PC character set), read as
// the Utilities menu's import reads them with all thirteen positions taken in the order of
// its export. A line with fewer fields is skipped and said, where the menu would stop.
#include <string>

#include "cli/import_format.h"
#include "formats/import_fields.h"
#include "formats/quoted_line.h"

namespace qb::cli {

namespace {

Result<ImportResult> ReadDos(ImportJob& job) {
  const std::string& text = job.bytes;
  // Lines end with LF, CR LF or a lone CR, as text files are read.
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t e = text.find_first_of("\r\n", p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e;
    if (p < text.size() && text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n' && (p == e || text[e] == '\r')) ++p;
  }
  if (lines.empty() || !IsCommaDelimited(QuotedLine(lines[0]).text()))
    return Status(Status::Kind::kBadData, job.source + ": not comma-delimited lines (the first line neither begins "
                                                       "nor ends with a double quote); nothing imported");
  ImportResult result;
  CardRecord card;  // one buffer for every line, as the menu's import keeps it
  std::size_t skipped = 0, cut = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "line " + std::to_string(i + 1);
    if (lines[i].size() > QuotedLine::kMaxLength) {
      ++cut;
      result.report.push_back(where + ": shortened to " + std::to_string(QuotedLine::kMaxLength) + " characters");
    }
    QuotedLine line(lines[i]);
    EmptyMembers(card);
    bool whole = true;
    for (std::uint8_t choice = 1; choice <= 13 && whole; ++choice) {
      std::string field;
      whole = line.NextField(field);
      if (whole) StoreImportField(choice, field, card);
    }
    if (!whole) {
      ++skipped;
      result.report.push_back(where + ": skipped: fewer than 13 quoted fields");
      continue;
    }
    result.cards.push_back(card);
  }
  if (cut) result.summary.push_back(std::to_string(cut) + (cut == 1 ? " line" : " lines") + " shortened to 255 characters");
  if (skipped)
    result.summary.push_back(std::to_string(skipped) + (skipped == 1 ? " line" : " lines") +
                             " skipped: fewer than 13 quoted fields");
  return result;
}

}  // namespace

extern const ImportFormat kDosImport{"dos", &ReadDos};

}  // namespace qb::cli
