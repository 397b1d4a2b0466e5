// Fuzz target: the CSV import on any bytes: the reader, the header's columns (with a column map
// taken from the input's first line when it holds one) and every record made into a card, with
// the summary and report lines the import prints. Every card read is then written out as CSV
// and read in again, which must give the same cards, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/csv_cards.h"
#include "formats/csv_columns.h"
#include "formats/csv_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<qb::ColumnMapEntry> map;
  // "MAP:<map file text>\0<csv>" gives a map too.
  if (bytes.substr(0, 4) == "MAP:") {
    const std::size_t end = bytes.find('\0');
    if (end != std::string_view::npos) {
      std::string error;
      if (!qb::ParseColumnMap(bytes.substr(4, end - 4), map, error)) map.clear();
      bytes.remove_prefix(end + 1);
    }
  }
  const qb::CsvImport import = qb::ImportCsv(bytes, map);
  (void)import.Summary();
  (void)import.Report();
  if (import.cards.empty()) return 0;
  std::string written = qb::CardsCsvHeader();
  for (const qb::CsvImportedCard& c : import.cards) written += qb::CardCsvLine(c.card);
  const qb::CsvImport again = qb::ImportCsv(written, {});
  if (!again.error.empty() || again.cards.size() != import.cards.size()) std::abort();
  for (std::size_t i = 0; i < import.cards.size(); ++i)
    if (again.cards[i].card.ToBytes() != import.cards[i].card.ToBytes()) std::abort();
  return 0;
}
