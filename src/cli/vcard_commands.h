// The vCard side of the command line: the vcard formats of export and import (their entries in
// the format tables: cli/vcard_formats.cpp), and the sync command (kSyncCommand in
// cli/command_list.h).
//
//   export --format vcard [--tagged] [--order FIELD] [--output FILE.vcf]   default: stdout
//   export --format vcard --vdir DIR
//   import --format vcard FILE|-  |  import --format vcard --vdir DIR
//   sync --vdir DIR                both directions (rule: formats/vcard_exchange.h)
//
// Export and import run as every format does (cli/export_format.h, cli/import_format.h); each
// loads the side store of the card file (vcard.side) and keeps it in step. Bad usage is a
// kUsage Status; a card file or side store that cannot be used another error.
#pragma once

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/export_format.h"
#include "cli/import_format.h"

namespace qb::cli {

// The cards chosen as vCards to the output, or every card into job.vdir; the side store
// records what was written, when the folder is held.
Status WriteVCards(ExportJob& job);
// The vCards of the input (or of job.vdir) stored: a UID the card file knows replaces its card.
Result<ImportResult> StoreVCards(ImportJob& job);

}  // namespace qb::cli
