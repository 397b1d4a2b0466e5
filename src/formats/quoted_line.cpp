/*
 * Reads quoted fields by position; NextField moves the shared p_ forward, so fields come in line
 * order.
 */
#include "formats/quoted_line.h"

namespace qb {

bool QuotedLine::NextField(std::string& text) {
  text.clear();
  // For "A","B" the first field starts at 2 and closes at 3, so the next starts at 6.
  p_ += p_ == 0 ? 2 : 3;
  for (; p_ <= line_.size(); ++p_) {
    char c = line_[p_ - 1];
    if (c == '"') return true;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    text += c;
  }
  return false;
}

bool IsCommaDelimited(std::string_view first_line) {
  const std::string_view line = first_line.substr(0, QuotedLine::kMaxLength);
  return !line.empty() && (line.front() == '"' || line.back() == '"');
}

std::string WithoutSpaces(std::string_view name) {
  std::string out;
  for (char c : name)
    if (c != ' ') out += c;
  return out;
}

}  // namespace qb
