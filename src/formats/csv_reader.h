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
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace qb {

struct CsvRecord {
  std::vector<std::string> fields;
  long line = 0;  // the line the record starts on, from 1
};

class CsvReader {
 public:
  explicit CsvReader(std::istream& in, char separator = ',') : in_(in), separator_(separator) {}

  // The next record; false at the end of the input or on an error (status() then says which).
  bool Next(CsvRecord& record);
  // Ok unless reading stopped on an error: kBadData, "line 12: ...".
  const Status& status() const { return status_; }

 private:
  int Get();   // the next byte, or -1 at the end
  int Peek();
  void Start();  // the byte-order marks at the start of the input

  std::istream& in_;
  char separator_;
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

}  // namespace qb
