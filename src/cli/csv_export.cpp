// The csv export format: a header, then one UTF-8 record per card with what its contact holds
// (formats/contact_csv.h): this program's own layout (the card's thirteen members, then the
// contact's columns), or with --preset the layout Google Contacts, Outlook or Thunderbird
// import.
#include <optional>
#include <string>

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
  job.ForEachCard([&](RecordNumber r, const CardRecord& card) {
    const std::optional<StoredContact> stored = store.ForRecord(r);
    job.Write(ContactCsvLine(layout, stored ? stored->contact : Contact{}, card));
  });
  return {};
}

}  // namespace

extern const ExportFormat kCsvExport{"csv", &WriteCsv};

}  // namespace qb::cli
