// The command table's registrations: one line QB_COMMAND(variable) per command, in the order
// --help lists them. Each variable is a `const Command` defined in the command's own file.
// Included by command_table.cpp only, with QB_COMMAND defined there.
