// How the program ends. Shutdown throws ProgramEnd once its steps have run; main and the
// test harness catch it and leave with its code. Anything that must end the program
// abnormally (a fatal engine error after its message, a signal, the terminal gone) throws
// ProgramAbort, which the application answers by running its shutdown.
#pragma once

#include <string>

namespace qb {

struct ProgramEnd {
  int code = 0;
};

struct ProgramAbort {
  int code = 0;         // the exit code the failing engine would report
  std::string reason;   // its message, for logs and tests
};

}  // namespace qb
