// QuotedLine: one line of a comma-delimited import file and the reading of its quoted fields in
// turn. The line is cut at kMaxLength characters. Fields are taken by position, not parsed: the
// first field starts after the opening quote at character 1, each later one three characters
// after the previous field's closing quote (past quote, comma and opening quote), and a field
// runs to the next double quote. A comma inside a field is part of it; nothing is unescaped.
#pragma once

#include <string>
#include <string_view>

namespace qb {

class QuotedLine {
 public:
  static constexpr std::size_t kMaxLength = 255;

  explicit QuotedLine(std::string_view line) : line_(line.substr(0, kMaxLength)) {}

  // The next field, upper-cased (a..z), into text. False when the line ends before the
  // field's closing quote (text then holds what was read).
  bool NextField(std::string& text);

  const std::string& text() const { return line_; }

 private:
  std::string line_;
  std::size_t p_ = 0;  // 1-based: the closing quote of the field read last; 0 before the first
};

// The comma-delimited test on a file's first line (cut as QuotedLine cuts it): it begins or ends
// with a double quote.
bool IsCommaDelimited(std::string_view first_line);

// The name with every space removed.
std::string WithoutSpaces(std::string_view name);

}  // namespace qb
