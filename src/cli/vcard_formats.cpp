// The vCard entries of the export, import and find format tables (cli/vcard_commands.h does the
// work).
#include "cli/export_format.h"
#include "cli/find_format.h"
#include "cli/import_format.h"
#include "cli/vcard_commands.h"

namespace qb::cli {

extern const ExportFormat kVCardExport{"vcard", kVCardExportOptions, nullptr, &ExportVCards};
extern const ImportFormat kVCardImport{"vcard", kVCardImportOptions, nullptr, &ImportVCards};
extern const FindFormat kMuttFind{"mutt", kMuttFindOptions, nullptr, &FindForMutt};

}  // namespace qb::cli
