// ImportCsv and CsvImporter: a CSV file made into cards, with everything the import changed or
// left out.
//
// The bytes are UTF-8 (a byte-order mark allowed); a file that is not valid UTF-8 is read as
// Windows-1252, what spreadsheet programs write as "ANSI". The separator is a comma unless the
// header line has semicolons or tabs and no comma. The first record is the header
// (formats/csv_columns.h); every further record gives a card (formats/csv_cards.h) or is
// skipped with its reason. The values of this program's own header are a card's, stored as
// typed; those of other programs' headers and of a map are imported texts
// (TextSource::kImported, formats/member_text.h). A CSV error (an unterminated quote, ...) or an unusable header gives
// no cards at all, so that nothing half-read is stored: a kBadData error instead of the import.
//
// A record over the limits of formats/csv_reader.h (4 MiB, 65,536 fields) is skipped like any
// other: "line 9 skipped: the record is longer than 4 MiB"; a header over them is an error.
//
// An importer that keeps contacts gives each record's Contact beside its card, and a record
// with something only a contact holds (an e-mail alone) as a contact without a card; it then
// reports as not imported only what neither the card nor the contact takes.
//
// CsvImporter holds one record at a time, whatever the length of the file, by reading it
// twice: Check reads it through once, for its encoding, separator and header and for the
// errors that leave nothing imported; Read reads it again from the start and hands over each
// card and each skipped record in file order, to be stored and reported as they come.
// ImportCsv does both over bytes in memory and keeps everything.
#pragma once

#include <array>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "contacts/contact.h"
#include "formats/contact_csv.h"
#include "formats/csv_columns.h"
#include "formats/member_text.h"
#include "formats/record_limits.h"
#include "platform/line_spool.h"
#include "platform/status.h"

namespace qb {

struct CsvImportedCard {
  long line = 0;  // the line its record starts on
  CardRecord card;
  std::vector<TextChange> changes;
  std::vector<std::string> remarks;
  // The record as a contact (formats/contact_csv.h), with the originals of the members the
  // card changed. Filled when the importer keeps contacts.
  Contact contact;
  // Whether the record gives a card; a contact kept may come without one (an e-mail alone),
  // `no_card` then saying why.
  bool has_card = true;
  std::string no_card;
};

struct CsvSkippedRecord {
  long line = 0;
  std::string reason;
};

// The lines of the report (see CsvImport::Report) for one card and one skipped record.
std::vector<std::string> ReportLines(const CsvImportedCard& card);
std::string ReportLine(const CsvSkippedRecord& skipped);

// The summary (see CsvImport::Summary), counted as the cards and skipped records come; the
// lines of skipped records wait in a LineSpool.
class CsvImportSummary {
 public:
  void Add(const CsvImportedCard& card);
  void Add(const CsvSkippedRecord& skipped);
  // Changes of that kind, over all cards.
  std::size_t Count(TextChangeKind kind) const { return changes_[static_cast<std::size_t>(kind)]; }
  // The lines, in order, of a file read as Windows-1252 or not, with those header columns
  // that give no member.
  void ForEachLine(bool windows1252, const std::vector<std::string>& ignored_columns,
                   const std::function<void(const std::string&)>& each);

 private:
  std::array<std::size_t, 5> changes_{};  // by TextChangeKind
  std::size_t remarks_ = 0;
  LineSpool skipped_;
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
// With `keep_contacts`, as an importer that keeps contacts.
Result<CsvImport> ImportCsv(std::string_view bytes, const std::vector<ColumnMapEntry>& map, RecordLimits limits = {},
                            bool keep_contacts = false);

class CsvImporter {
 public:
  explicit CsvImporter(std::vector<ColumnMapEntry> map, RecordLimits limits = {})
      : map_(std::move(map)), limits_(limits) {}

  // Give each record's contact too (see above); before Check.
  void KeepContacts() { keep_contacts_ = true; }

  // The first reading, of all of `in` from its start: ok when the file can be imported, else
  // why not (kBadData: "line 3: ...", "the file is empty: no header line").
  Status Check(std::istream& in);
  // What Check found (the encoding and separator even when it found an error).
  bool windows1252() const { return windows1252_; }
  char separator() const { return separator_; }
  const std::vector<std::string>& ignored_columns() const { return ignored_; }
  long records() const { return records_; }  // after the header

  // The second reading, from the start of `in` again, after a Check that found no error: each
  // card and each skipped record in file order. Ok, or the error that stopped it (the file is
  // not what Check read).
  Status Read(std::istream& in, const std::function<void(CsvImportedCard&)>& card,
              const std::function<void(const CsvSkippedRecord&)>& skipped);

 private:
  std::vector<ColumnMapEntry> map_;
  RecordLimits limits_;
  bool windows1252_ = false;
  char separator_ = ',';
  bool keep_contacts_ = false;
  std::optional<CsvColumns> columns_;
  std::optional<ContactColumns> contact_columns_;
  std::vector<std::string> ignored_;
  long records_ = 0;
};

}  // namespace qb
