// quillonderbrook: the card file on the real terminal, or one command of the command line.
#include "app/run.h"
#include "cli/command_line.h"

int main(int argc, char** argv) { return qb::cli::RunCommandLine(argc, argv, &qb::RunOnTerminal); }
