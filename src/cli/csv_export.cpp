// The csv export format: a header, then one UTF-8 record per card with what its contact holds
// (formats/contact_csv.h): this program's own layout (the card's thirteen members, then the
// contact's columns), or with --preset the layout Google Contacts, Outlook or Thunderbird
// import.
#include <optional>
#include <string>
#include <vector>

#include "cli/card_folder.h"
#include "cli/export_format.h"
#include "formats/contact_csv.h"

namespace qb::cli {

namespace {

Status WriteCsv(ExportJob& job) {
  CsvLayout layout = CsvLayout::kOwn;
  if (const std::optional<std::string> preset = job.arguments.Value("--preset")) {
    const std::optional<CsvLayout> named = CsvPresetNamed(*preset);
    if (!named) return Status::Usage("--preset takes " + CsvPresetNames() + ", not '" + *preset + "'");
    layout = *named;
  }
  ContactStore& store = job.folder.contacts();
  job.Write(ContactCsvHeader(layout));
  // What a preset's layout has no column for: counted, the first one said.
  std::vector<std::string> left_out;
  std::size_t not_written = 0;
  std::string first;
  job.ForEachCard([&](RecordNumber r, const CardRecord& card) {
    const std::optional<StoredContact> stored = store.ForRecord(r);
    left_out.clear();
    job.Write(ContactCsvLine(layout, stored ? stored->contact : Contact{}, card, &left_out));
    if (first.empty() && !left_out.empty()) first = left_out.front();
    not_written += left_out.size();
  });
  if (not_written > 0) {
    const std::size_t n = job.records.size();
    job.summary = "exported " + std::to_string(n) + (n == 1 ? " card; " : " cards; ") +
                  (not_written == 1 ? first : std::to_string(not_written) + " values not written, the first: " + first);
  }
  return {};
}

}  // namespace

extern const ExportFormat kCsvExport{"csv", &WriteCsv};

}  // namespace qb::cli
