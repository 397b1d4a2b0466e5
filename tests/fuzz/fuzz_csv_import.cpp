// Fuzz target: a CSV file imported into cards. The input is the file; when it starts with a
// line "#map", the lines up to a line "#end" are a column map. Every card read is written out
// as CSV and read in again, which must give the same card, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/csv_cards.h"
#include "formats/csv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<qb::ColumnMapEntry> map;
  if (text.substr(0, 5) == "#map\n") {
    const std::size_t end = text.find("\n#end\n");
    if (end == std::string_view::npos) return 0;
    std::string error;
    if (!qb::ParseColumnMap(text.substr(5, end - 5), map, error)) return 0;
    text.remove_prefix(end + 6);
  }
  qb::CsvImport read = qb::ImportCsv(text, map);
  (void)read.Summary();
  (void)read.Report();
  if (read.cards.empty()) return 0;
  std::string written = qb::CardsCsvHeader();
  for (const qb::CsvImportedCard& c : read.cards) written += qb::CardCsvLine(c.card);
  qb::CsvImport again = qb::ImportCsv(written, {});
  if (!again.error.empty() || again.cards.size() != read.cards.size()) std::abort();
  for (std::size_t i = 0; i < read.cards.size(); ++i)
    if (again.cards[i].card.ToBytes() != read.cards[i].card.ToBytes()) std::abort();
  return 0;
}
