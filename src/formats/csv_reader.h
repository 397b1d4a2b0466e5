// CsvReader: the records of a comma-separated file (RFC 4180) from a stream, one at a time.
//
//   record    fields separated by the separator (a comma unless set), ended by CR LF, LF or CR
//   field     as it stands, or in double quotes: inside quotes a doubled quote is one quote, and
//             separators and line breaks are part of the field (kept as they are)
//   file      may open with a UTF-8 byte-order mark (skipped); empty lines hold no record
//
// A quote inside an unquoted field is an ordinary character. Errors end the reading: a quoted
// field still open at the end of the input, a character other than a separator or line break
// after a closing quote, a file in UTF-16. Each record carries the line it starts on.
//
// Limits (formats/record_limits.h): a record longer than 4 MiB (its bytes in the file, from
// its first to its last, quotes and separators counted), or of more than 65,536 fields, is
// read through to its end but its fields are not kept: the record comes with none and names
// the limit it went over, for the caller to skip it. So a record takes at most about 4 MiB of
// memory, whatever the file holds.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/record_limits.h"
#include "platform/status.h"

namespace qb {

struct CsvRecord {
  enum class Over { kNone, kLength, kFields };

  std::vector<std::string> fields;  // none when the record is over a limit
  long line = 0;                    // the line the record starts on, from 1
  Over over = Over::kNone;          // the limit the record went over
};

struct CsvReadOptions {
  char separator = ',';
  // The bytes are Windows-1252: each field is given as UTF-8 (and the file is not UTF-16).
  bool windows1252 = false;
  RecordLimits limits;
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char separator = ',') : CsvReader(in, CsvReadOptions{.separator = separator}) {}
  CsvReader(std::istream& in, const CsvReadOptions& options)
      : in_(*in.rdbuf()), separator_(options.separator), windows1252_(options.windows1252), limits_(options.limits) {}

  // The next record; false at the end of the input or on an error (status() then says which).
  bool Next(CsvRecord& record);
  // Ok unless reading stopped on an error: kBadData, "line 12: ...".
  const Status& status() const { return status_; }

 private:
  int Get();   // the next byte, or -1 at the end
  int Peek();
  void Start();  // the byte-order marks at the start of the input

  std::streambuf& in_;
  char separator_;
  bool windows1252_;
  RecordLimits limits_;
  long line_ = 1;
  bool started_ = false;
  Status status_;
  std::string pending_;  // bytes read ahead at the start
};

// The whole text's records appended to `records`; stops at the first error, which it returns
// (the records before it are kept).
Status ParseCsv(std::string_view text, std::vector<CsvRecord>& records, char separator = ',');

// The separator of a file whose first line is `header`: a semicolon or a tab when the line has
// one of those and no comma outside quotes, else a comma.
char GuessSeparator(std::string_view header);
// The same for the first line of `in` (after a byte-order mark), of which it reads at most
// `longest` bytes.
char GuessSeparator(std::istream& in, std::size_t longest);

}  // namespace qb
