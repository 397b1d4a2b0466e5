// The vCard entry of the export format table (cli/vcard_commands.h does the work).
#include "cli/export_format.h"
#include "cli/vcard_commands.h"

namespace qb::cli {

extern const ExportFormat kVCardExport{"vcard", &WriteVCards, true};

}  // namespace qb::cli
