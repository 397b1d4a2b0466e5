// The dos export format: the program's own comma-delimited lines in the PC character set,
// byte for byte what the Utilities menu's export writes.
#include "cli/export_format.h"
#include "formats/export_line.h"

namespace qb::cli {

namespace {

Status WriteDos(ExportJob& job) {
  job.ForEachCard([&](RecordNumber, const CardRecord& stored) {
    CardRecord card = stored;
    FormatForExport(card);
    job.Write(ExportLine(card) + "\r\n");
  });
  return {};
}

}  // namespace

extern const ExportFormat kDosExport{"dos", &WriteDos};

}  // namespace qb::cli
