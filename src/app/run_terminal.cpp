// RunOnTerminal: the program on the real terminal, which it always gives back as it found it.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/run.h"
#include "platform/instance_lock.h"
#include "platform/signals.h"
#include "screen/curses_terminal.h"

namespace qb {

int RunOnTerminal(int, char**) {
  // A second copy working on the same files would corrupt them: refuse it before anything.
  InstanceLock lock;
  if (!lock.Acquire(".")) {
    std::fputs("quillonderbrook: another copy is already running in this folder.\n", stderr);
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("quillonderbrook: standard input and output must be a terminal.\n", stderr);
    return 1;
  }
  std::setlocale(LC_ALL, "");
  // The screen is drawn in Unicode: without a UTF-8 character type nothing of the frames and
  // symbols would appear, so fall back to the C library's own UTF-8 locale.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  InstallSignalHandlers();
  Result<std::unique_ptr<CursesTerminal>> opened = CursesTerminal::Open();
  if (!opened.ok()) {
    std::fprintf(stderr, "quillonderbrook: %s\n", opened.status().message().c_str());
    return 1;
  }
  CursesTerminal& terminal = **opened;
  int code = 1;
  try {
    try {
      code = RunApplication(terminal);
    } catch (...) {
      terminal.Restore();
      throw;
    }
    terminal.Restore();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillonderbrook: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fputs("quillonderbrook: ended by an unexpected error\n", stderr);
    return 1;
  }
  return code;
}

}  // namespace qb
