// Fuzz target: the CSV import on any bytes: the reader, the header's columns (with a column map
// taken from the input's first line when it holds one) and every record made into a card, with
// the summary and report lines the import prints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  return 0;
}
