// ImportCsv: a whole CSV file made into cards, with everything the import changed or left out.
//
// The bytes are UTF-8 (a byte-order mark allowed); a file that is not valid UTF-8 is read as
// Windows-1252, what spreadsheet programs write as "ANSI". The separator is a comma unless the
// header line has semicolons or tabs and no comma. The first record is the header
// (formats/csv_columns.h); every further record gives a card (formats/csv_cards.h) or is
// skipped with its reason. A CSV error (an unterminated quote, ...) or an unusable header gives
// no cards at all, so that nothing half-read is stored: a kBadData error instead of the import.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "formats/csv_columns.h"
#include "formats/member_text.h"
#include "platform/status.h"

namespace qb {

struct CsvImportedCard {
  long line = 0;  // the line its record starts on
  CardRecord card;
  std::vector<TextChange> changes;
  std::vector<std::string> remarks;
};

struct CsvSkippedRecord {
  long line = 0;
  std::string reason;
};

struct CsvImport {
  std::vector<CsvImportedCard> cards;
  std::vector<CsvSkippedRecord> skipped;
  std::vector<std::string> ignored_columns;  // header columns that give no member
  bool windows1252 = false;                  // the file was not UTF-8
  char separator = ',';

  // Counts of the changes by kind, over all cards.
  std::size_t Count(TextChangeKind kind) const;
  // Lines for standard error, after the caller's own "N cards stored": the changes counted by
  // kind ("2 fields shortened"), the records skipped and why, the columns not imported, the
  // encoding; none when there is nothing to say.
  std::vector<std::string> Summary() const;
  // One line per change, remark and skipped record, in file order:
  //   line 4: LastName: shortened "Abcdefghijklmnopqrstuvwxyz" (z)
  //   line 9: skipped: no value in the columns imported
  std::vector<std::string> Report() const;
};

// The import; or, when nothing can be imported, why: "line 3: ...", "the file is empty: ...".
Result<CsvImport> ImportCsv(std::string_view bytes, const std::vector<ColumnMapEntry>& map);

}  // namespace qb
