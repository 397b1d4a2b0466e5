// TmuxSession: the real program (or any command) running in a detached tmux pane on a private
// server, in a fresh temporary folder, for end-to-end tests. The pane stays after the command
// ends so that the terminal's state can still be read.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qb {

class TmuxSession {
 public:
  // True when tmux can be run here.
  static bool Available();

  // Starts `script` (shell commands run in the session's folder) in an 80x25 pane or the size
  // given. The script sees LANG=C.UTF-8.
  TmuxSession(const std::string& script, int cols = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Runs a tmux command on this session's server; returns what it printed.
  std::string Tmux(const std::vector<std::string>& args);
  std::string Screen();                        // the pane as text, one line per row
  std::string Display(const std::string& fmt);  // display -p, without the line break
  void Keys(const std::vector<std::string>& keys);  // send-keys with tmux key names
  void Bytes(const std::string& bytes);             // send-keys -H: these bytes exactly
  void Resize(int cols, int rows);

  // Polls cond every 20 ms for up to ms; true when it held.
  static bool WaitFor(const std::function<bool()>& cond, int ms = 10000);
  bool WaitForScreen(const std::string& text, int ms = 10000);
  // True once the text is no longer on the screen (a window closed, a form emptied).
  bool WaitUntilGone(const std::string& text, int ms = 5000);

  // A file of the session's folder, if it exists.
  std::optional<std::string> File(const std::string& name) const;

 private:
  std::string socket_;
  std::filesystem::path dir_;
};

// Runs argv and returns its standard output; status receives the exit status.
std::string RunCommand(const std::vector<std::string>& argv, int* status = nullptr);

// A shell word for s.
std::string ShellQuote(const std::string& s);

}  // namespace qb
