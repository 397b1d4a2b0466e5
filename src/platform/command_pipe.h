// CommandPipe: a shell command that printed output is piped into ("|lp -d office -o raw"). Its
// standard output and standard error go to a log file, never to the terminal; a command that
// ends early makes the writes fail (EPIPE, SIGPIPE is ignored by the program) instead of ending
// the program; Finish closes the pipe, waits for the command and says whether it succeeded.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace qb {

class CommandPipe {
 public:
  CommandPipe() = default;
  ~CommandPipe() { Finish(); }
  CommandPipe(const CommandPipe&) = delete;
  CommandPipe& operator=(const CommandPipe&) = delete;

  // Starts `/bin/sh -c command` with its output appended to log_path (never through a symbolic
  // link in its place: error() is ELOOP then). False when it cannot run.
  bool Start(const std::string& command, const std::string& log_path);
  // Writes all of bytes; false (and errno kept in error()) once the command stopped reading.
  bool Write(std::string_view bytes);
  // Closes the command's input and waits for it: true when it exited with status 0 and every
  // write went through. Safe to call again (false then, or when never started).
  bool Finish();
  bool started() const { return pid_ > 0; }
  int error() const { return error_; }

 private:
  bool WriteAll(std::string_view bytes);

  pid_t pid_ = -1;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace qb
