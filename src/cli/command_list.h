// The command table's registrations: one line QB_COMMAND(variable) per command, in the order
// --help lists them. Each variable is a `const Command` defined in the command's own file.
// Included by command_table.cpp only, with QB_COMMAND defined there.
QB_COMMAND(kCheckCommand)
QB_COMMAND(kReindexCommand)
QB_COMMAND(kExportCommand)
QB_COMMAND(kImportCommand)
QB_COMMAND(kFindCommand)
QB_COMMAND(kShowCommand)
QB_COMMAND(kAddCommand)
QB_COMMAND(kEditCommand)
QB_COMMAND(kDeleteCommand)
QB_COMMAND(kTagCommand)
QB_COMMAND(kUntagCommand)
QB_COMMAND(kSyncCommand)
QB_COMMAND(kPrintCommand)
