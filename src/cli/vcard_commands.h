// The vCard side of the command line: the vcard export format (its entry in the format table:
// cli/vcard_formats.cpp), the import of a vdir (the vcard import format's folder form: a file
// is read by cli/vcard_import.cpp), and the sync command (kSyncCommand in cli/command_list.h).
//
//   export --format vcard [--tagged] [--order FIELD] [--output FILE.vcf]   default: stdout
//   export --format vcard --vdir DIR
//   import --format vcard --vdir DIR
//   sync --vdir DIR                both directions (rule: formats/vcard_exchange.h)
//
// Export and import run as every format does (cli/export_format.h, cli/import_format.h), with
// the contact store the card folder opened. Bad usage is a kUsage Status; a card file or
// contact store that cannot be used another error.
#pragma once

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/export_format.h"
#include "cli/import_format.h"

namespace qb::cli {

// The cards chosen as vCards to the output, or every card into job.vdir; the contact store
// records what was written, when the folder is held.
Status WriteVCards(ExportJob& job);
// The vCards of job.vdir stored: a UID the card file knows replaces its card.
Result<ImportResult> StoreVCards(ImportJob& job);

}  // namespace qb::cli
