// The vCard entries of the export, import and find format tables (cli/vcard_commands.h does the
// work).
#include "cli/export_format.h"
#include "cli/find_format.h"
#include "cli/import_format.h"
#include "cli/vcard_commands.h"

namespace qb::cli {

extern const ExportFormat kVCardExport{"vcard", &WriteVCards, true};
extern const ImportFormat kVCardImport{"vcard", nullptr, &StoreVCards};
extern const FindFormat kMuttFind{"mutt", nullptr, &FindForMutt};

}  // namespace qb::cli
