// The dos import format: the program's own comma-delimited lines (PC character set), read as
// the Utilities menu's import reads them with all thirteen positions taken in the order of
// its export. A line with fewer fields is skipped and said, where the menu would stop.
#include <cstdint>
#include <streambuf>
#include <string>

#include "cli/import_format.h"
#include "formats/import_fields.h"
#include "formats/quoted_line.h"

namespace qb::cli {

namespace {

// The next line of the input, ended by LF, CR LF or a lone CR as text files are read, of which
// at most `keep` bytes are kept in `line`; `length` is the whole line's. False at the end.
bool NextLine(std::streambuf& in, std::size_t keep, std::string& line, std::size_t& length) {
  constexpr int kEnd = std::char_traits<char>::eof();
  line.clear();
  length = 0;
  if (in.sgetc() == kEnd) return false;
  for (int c; (c = in.sbumpc()) != kEnd;) {
    if (c == '\n') break;
    if (c == '\r') {
      if (in.sgetc() == '\n') in.sbumpc();
      break;
    }
    if (length++ < keep) line += static_cast<char>(c);
  }
  return true;
}

Result<ImportResult> ReadDos(ImportJob& job) {
  // The menu's import looks at no more of a line than it holds.
  constexpr std::size_t kKeep = QuotedLine::kMaxLength;
  std::string line;
  std::size_t length = 0;
  std::int64_t lines = 0;
  bool delimited = false;
  for (std::streambuf& in = *job.Input().rdbuf(); NextLine(in, kKeep, line, length); ++lines)
    if (lines == 0) delimited = IsCommaDelimited(QuotedLine(line).text());
  if (Status input = job.InputStatus(); !input.ok()) return input;
  if (lines == 0 || !delimited)
    return Status(Status::Kind::kBadData, job.source + ": not comma-delimited lines (the first line neither begins "
                                                       "nor ends with a double quote); nothing imported");
  ImportResult result;
  // The report's lines are kept only for --report FILE.
  const bool reporting = job.arguments.Value("--report").has_value();
  CardRecord card;  // one buffer for every line, as the menu's import keeps it
  std::size_t skipped = 0, cut = 0;
  const Status stored = job.StoreCards(lines, [&](const ImportJob::CardSink& store) {
    std::streambuf& in = *job.Input().rdbuf();
    for (std::size_t i = 0; NextLine(in, kKeep, line, length); ++i) {
      const std::string where = "line " + std::to_string(i + 1);
      if (length > QuotedLine::kMaxLength) {
        ++cut;
        if (reporting)
          result.report.Add(where + ": shortened to " + std::to_string(QuotedLine::kMaxLength) + " characters");
      }
      QuotedLine quoted(line);
      EmptyMembers(card);
      bool whole = true;
      for (std::uint8_t choice = 1; choice <= 13 && whole; ++choice) {
        std::string field;
        whole = quoted.NextField(field);
        if (whole) StoreImportField(choice, field, card);
      }
      if (!whole) {
        ++skipped;
        if (reporting) result.report.Add(where + ": skipped: fewer than 13 quoted fields");
        continue;
      }
      store(card);
    }
  });
  if (!stored.ok()) return stored;
  result.stopped = job.InputStatus();
  if (cut) result.summary.Add(std::to_string(cut) + (cut == 1 ? " line" : " lines") + " shortened to 255 characters");
  if (skipped)
    result.summary.Add(std::to_string(skipped) + (skipped == 1 ? " line" : " lines") +
                       " skipped: fewer than 13 quoted fields");
  return result;
}

}  // namespace

extern const ImportFormat kDosImport{.name = "dos", .holds = "comma-delimited lines", .read = &ReadDos};

}  // namespace qb::cli
