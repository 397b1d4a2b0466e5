#include "formats/csv_reader.h"

#include <sstream>

namespace qb {
namespace {

Status Fail(std::string message) { return {Status::Kind::kBadData, std::move(message)}; }

}  // namespace

int CsvReader::Get() {
  if (!pending_.empty()) {
    int c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }
  int c = in_.get();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

int CsvReader::Peek() {
  if (!pending_.empty()) return static_cast<unsigned char>(pending_.front());
  int c = in_.peek();
  return c == std::char_traits<char>::eof() ? -1 : static_cast<unsigned char>(c);
}

void CsvReader::Start() {
  started_ = true;
  // Up to three bytes to look at; what is not a mark is read again.
  for (int i = 0; i < 3; ++i) {
    int c = in_.get();
    if (c == std::char_traits<char>::eof()) break;
    pending_ += static_cast<char>(c);
  }
  if (pending_.rfind("\xEF\xBB\xBF", 0) == 0) {
    pending_.erase(0, 3);
  } else if (pending_.rfind("\xFF\xFE", 0) == 0 || pending_.rfind("\xFE\xFF", 0) == 0) {
    status_ = Fail("line 1: the file is in UTF-16; save it as UTF-8");
  }
}

bool CsvReader::Next(CsvRecord& record) {
  if (!started_) Start();
  record.fields.clear();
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
  if (Peek() < 0) return false;
  record.line = line_;
  std::string field;
  for (;;) {
    // One field, starting here.
    field.clear();
    int c = Peek();
    if (c == '"') {
      Get();
      const long opened = line_;
      for (;;) {
        c = Get();
        if (c < 0) {
          status_ =
              Fail("line " + std::to_string(opened) + ": a quoted field is not closed before the end of the file");
          return false;
        }
        if (c == '"') {
          if (Peek() == '"') {
            Get();
            field += '"';
            continue;
          }
          break;
        }
        if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
        field += static_cast<char>(c);
      }
      c = Peek();
      if (c >= 0 && c != separator_ && c != '\n' && c != '\r') {
        status_ = Fail("line " + std::to_string(line_) + ": field " + std::to_string(record.fields.size() + 1) +
                       " has text after its closing quote");
        return false;
      }
    } else {
      while ((c = Peek()) >= 0 && c != separator_ && c != '\n' && c != '\r') field += static_cast<char>(Get());
    }
    record.fields.push_back(field);
    c = Get();
    if (c == separator_) continue;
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

char GuessSeparator(std::string_view header) {
  bool quoted = false;
  int semicolons = 0, tabs = 0;
  for (char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') return ',';
    if (c == ';') ++semicolons;
    if (c == '\t') ++tabs;
  }
  if (tabs > 0 && tabs >= semicolons) return '\t';
  if (semicolons > 0) return ';';
  return ',';
}

}  // namespace qb
