// The csv export format: a header of the member names, then one UTF-8 record per card
// (formats/csv_cards.h).
#include "cli/export_format.h"
#include "formats/csv_cards.h"

namespace qb::cli {

namespace {

Status WriteCsv(ExportJob& job) {
  job.Write(CardsCsvHeader());
  job.ForEachCard([&](RecordNumber, const CardRecord& card) { job.Write(CardCsvLine(card)); });
  return {};
}

}  // namespace

extern const ExportFormat kCsvExport{"csv", &WriteCsv};

}  // namespace qb::cli
