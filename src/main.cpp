// quillonderbrook: the card file on the real terminal, or one command of the command line.
#include "app/run.h"
#include "cli/command_line.h"
#include "platform/available_memory.h"

int main(int argc, char** argv) {
  qb::ShareOneMemoryStore();
  return qb::cli::RunCommandLine(argc, argv, &qb::RunOnTerminal);
}
