/*
 * Splits a stream buffer into records byte by byte, looking one byte ahead. Start puts the first
 * bytes into pending_, which Get and Peek empty before they turn to the stream, so Next parses
 * without regard to it. An error stays in status_ and makes every later Next return false.
 * GuessSeparator works without a reader and uses up the bytes it looks at, so the stream must be
 * rewound before parsing.
 */
#include "formats/csv_reader.h"

#include <cstdint>
#include <sstream>

#include "platform/utf8.h"

namespace qb {
namespace {

Status Fail(std::string message) { return {Status::Kind::kBadData, std::move(message)}; }

}  // namespace

int CsvReader::Get() {
  if (!pending_.empty()) {
    // Through unsigned char, byte 0xFF becomes 255 and cannot be taken for the -1 of the end.
    int c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }
  const int c = in_.sbumpc();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

int CsvReader::Peek() {
  if (!pending_.empty()) return static_cast<unsigned char>(pending_.front());
  const int c = in_.sgetc();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

void CsvReader::Start() {
  started_ = true;
  // Up to three bytes to look at; what is not a mark is read again.
  for (int i = 0; i < 3; ++i) {
    const int c = in_.sbumpc();
    if (c == std::char_traits<char>::eof()) break;
    pending_ += static_cast<char>(c);
  }
  if (pending_.rfind("\xEF\xBB\xBF", 0) == 0) {
    pending_.erase(0, 3);
  } else if (!windows1252_ && (pending_.rfind("\xFF\xFE", 0) == 0 || pending_.rfind("\xFE\xFF", 0) == 0)) {
    // In Windows-1252 these bytes are ordinary letters, so the test is left out there.
    status_ = Fail("line 1: the file is in UTF-16; save it as UTF-8");
  }
}

bool CsvReader::Next(CsvRecord& record) {
  if (!started_) Start();
  record.fields.clear();
  record.over = CsvRecord::Over::kNone;
  if (!status_.ok()) return false;
  // Empty lines hold no record.
  for (;;) {
    int c = Peek();
    if (c == '\n') {
      Get();
      ++line_;
    } else if (c == '\r') {
      Get();
      if (Peek() == '\n') Get();
      ++line_;
    } else {
      break;
    }
  }
  // A line break at the end of the file therefore adds no empty record.
  if (Peek() < 0) return false;
  record.line = line_;
  // The record's bytes so far; past a limit it is read on without keeping its fields.
  std::size_t length = 0;
  std::string field;
  const auto over = [&](CsvRecord::Over limit) {
    record.over = limit;
    record.fields.clear();
    field.clear();
    field.shrink_to_fit();
  };
  const auto take = [&](int c) {
    if (record.over != CsvRecord::Over::kNone) return;
    // With a limit of 4, the record ab,cd goes over at d, its fifth byte.
    if (++length > limits_.longest) over(CsvRecord::Over::kLength);
    else field += static_cast<char>(c);
  };
  // For bytes that count towards the length but belong to no field: separators, enclosing quotes
  // and the first of a doubled pair.
  const auto count = [&] {
    if (record.over == CsvRecord::Over::kNone && ++length > limits_.longest) over(CsvRecord::Over::kLength);
  };
  std::size_t fields = 0;
  for (;;) {
    // One field, starting here.
    field.clear();
    if (++fields > limits_.most_fields && record.over == CsvRecord::Over::kNone) over(CsvRecord::Over::kFields);
    int c = Peek();
    if (c == '"') {
      Get();
      count();
      const long opened = line_;
      for (;;) {
        c = Get();
        if (c < 0) {
          status_ =
              Fail("line " + std::to_string(opened) + ": a quoted field is not closed before the end of the file");
          return false;
        }
        if (c == '"') {
          count();
          if (Peek() == '"') {
            Get();
            take('"');
            continue;
          }
          break;
        }
        // CR LF inside quotes counts as one line: the CR is passed over here and the LF counted.
        // Both stay in the field.
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
        take(c);
      }
      c = Peek();
      if (c >= 0 && c != separator_ && c != '\n' && c != '\r') {
        status_ = Fail("line " + std::to_string(line_) + ": field " + std::to_string(fields) +
                       " has text after its closing quote");
        return false;
      }
    } else {
      while ((c = Peek()) >= 0 && c != separator_ && c != '\n' && c != '\r') take(Get());
    }
    // Converted only after splitting, so the length limit applies to the file's bytes and not to
    // the longer UTF-8.
    if (record.over == CsvRecord::Over::kNone) record.fields.push_back(windows1252_ ? Windows1252ToUtf8(field) : field);
    c = Get();
    // A separator always opens another field, so "a," at the end of the file gives two, the second
    // empty.
    if (c == separator_) {
      count();
      continue;
    }
    if (c == '\r' && Peek() == '\n') Get();
    if (c >= 0) ++line_;
    return true;
  }
}

Status ParseCsv(std::string_view text, std::vector<CsvRecord>& records, char separator) {
  std::istringstream in{std::string(text)};
  CsvReader reader(in, separator);
  CsvRecord r;
  while (reader.Next(r)) records.push_back(r);
  return reader.status();
}

char GuessSeparator(std::istream& in, std::size_t longest) {
  std::streambuf& bytes = *in.rdbuf();
  std::string line;
  // A byte-order mark is not part of the line.
  const std::size_t most = longest > SIZE_MAX - 3 ? SIZE_MAX : longest + 3;
  for (int c; line.size() < most && (c = bytes.sbumpc()) != std::char_traits<char>::eof();) {
    if (c == '\n' || c == '\r') break;
    line += static_cast<char>(c);
  }
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return GuessSeparator(line);
}

char GuessSeparator(std::string_view header) {
  bool quoted = false;
  int semicolons = 0, tabs = 0;
  for (char c : header) {
    // A doubled quote flips this twice and so changes nothing.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') return ',';
    if (c == ';') ++semicolons;
    if (c == '\t') ++tabs;
  }
  // A tie goes to the tab: one of each gives a tab, one tab and two semicolons give a semicolon.
  if (tabs > 0 && tabs >= semicolons) return '\t';
  if (semicolons > 0) return ';';
  return ',';
}

}  // namespace qb
