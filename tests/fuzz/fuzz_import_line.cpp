// Fuzz target: the comma-delimited import reader. The input is a file of lines; the first
// line decides whether the file counts as comma-delimited, as the import asks, and every line
// is then read field by field into a card with field choices taken from the input, and shown
// as the import shows a stored card.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/import_fields.h"
#include "formats/quoted_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool first = true;
  std::size_t line_no = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (first) {
      first = false;
      if (!qb::IsCommaDelimited(line)) return 0;
    }
    qb::CardRecord card;
    qb::EmptyMembers(card);
    qb::QuotedLine fields{line};
    std::string field;
    for (int i = 0; i < 20; ++i) {
      const bool complete = fields.NextField(field);
      const auto choice = static_cast<std::uint8_t>(1 + (line_no + i) % qb::kImportChoices);
      qb::StoreImportField(choice, field, card);
      if (!complete) break;
    }
    (void)qb::ImportedCardLines(card);
    (void)qb::WithoutSpaces(line);
    ++line_no;
  }
  return 0;
}
