#include "formats/printed_forms.h"

namespace qb {
namespace {

// Inserts ch before the character at position pos (from 1); beyond the end it is appended.
// Characters pushed past the capacity are lost.
void InsertAt(std::string& text, char ch, std::size_t pos, std::size_t capacity) {
  if (pos > text.size() + 1) pos = text.size() + 1;
  text.insert(pos - 1, 1, ch);
  if (text.size() > capacity) text.resize(capacity);
}

}  // namespace

std::string PrintedZipCode(std::string_view stored, std::size_t capacity) {
  std::string text(stored.substr(0, capacity));
  if (text.size() > 5 && text[5] != '-') InsertAt(text, '-', 6, capacity);
  return text;
}

std::string PrintedPhone(std::string_view stored, std::size_t capacity) {
  std::string text(stored.substr(0, capacity));
  if (!(std::string_view(text) > std::string_view(" "))) return text;
  InsertAt(text, '(', 1, capacity);
  InsertAt(text, ')', 5, capacity);
  InsertAt(text, '-', 9, capacity);
  return text;
}

}  // namespace qb
