/*
 * Drives a tmux server of its own by running one short tmux command per action. The constructor
 * writes the script into a new folder and starts it in a pane; keys then go in through send-keys,
 * and results come back as captured screen text or as files in that folder. Nothing signals that
 * the program is ready, so callers poll between sending keys and reading results.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace qb {

// Single quotes keep everything literal except a quote itself, which closes the word, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The status is the raw one from waitpid, so exit code 2 arrives as 512 and needs WEXITSTATUS; it
// is -1 when the command could not be started.
std::string RunCommand(const std::vector<std::string>& argv, int* status) {
  // Output goes through a file, not a pipe: a tmux server started by the command keeps its
  // standard output open long after the command has ended.
  char path[] = "/tmp/qb-e2e-out-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  // The open descriptor keeps the nameless file alive until close, so no path below has to delete
  // it.
  unlink(path);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int st = -1;
  if (rc == 0) waitpid(pid, &st, 0);
  if (status) *status = st;
  std::string out;
  char buf[4096];
  ssize_t n;
  // The child wrote through the same file offset, which now stands at the end of the output.
  lseek(fd, 0, SEEK_SET);
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

bool TmuxSession::Available() {
  int status = -1;
  RunCommand({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession(const std::string& script, int cols, int rows) {
  static std::atomic<int> counter{0};
  std::string tag = std::to_string(getpid()) + "-" + std::to_string(counter++);
  socket_ = "qb-e2e-" + tag;
  std::string templ = (std::filesystem::temp_directory_path() / ("qb-e2e-" + tag + "-XXXXXX")).string();
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  // mkdtemp fills in the X's in place, hence the writable, NUL-ended buffer.
  if (mkdtemp(buf.data()) != nullptr) dir_ = buf.data();
  {
    std::ofstream f(dir_ / "run.sh");
    f << "cd " << ShellQuote(dir_.string()) << " || exit 1\n"
      << "export LANG=C.UTF-8\n"
      << "unset NO_COLOR LINES COLUMNS\n"
      << script << "\n";
  }
  // One invocation runs these in order: the options must be set before the pane exists, and
  // pipe-pane needs the pane. Escape-time 0 passes a lone Esc on without delay, and the status
  // line would take a row from the program.
  Tmux({"start-server", ";", "set", "-s", "escape-time", "0", ";", "set", "-g", "remain-on-exit", "on", ";",
        "set", "-g", "status", "off", ";", "new-session", "-d", "-s", "t", "-x", std::to_string(cols), "-y",
        std::to_string(rows), "sh " + ShellQuote((dir_ / "run.sh").string()), ";", "pipe-pane", "-t", "t", "-o",
        "cat >> " + ShellQuote((dir_ / "output.log").string())});
}

TmuxSession::~TmuxSession() {
  // The server goes first, so that the pane does not outlive its folder.
  Tmux({"kill-server"});
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) {
  // The private socket and empty configuration keep the user's own sessions and settings out.
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv);
}

std::string TmuxSession::Screen() { return Tmux({"capture-pane", "-p", "-t", "t"}); }

std::string TmuxSession::Display(const std::string& fmt) {
  std::string s = Tmux({"display", "-p", "-t", "t", fmt});
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Flags may lead the list: after -l the rest is typed as text, so Enter needs a call of its own.
void TmuxSession::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", "t"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::Bytes(const std::string& bytes) {
  std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
  for (unsigned char c : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    args.push_back(hex);
  }
  Tmux(args);
}

void TmuxSession::Resize(int cols, int rows) {
  Tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

// The condition is tested before the clock, so it runs at least once even with ms at 0.
bool TmuxSession::WaitFor(const std::function<bool()>& cond, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::WaitForScreen(const std::string& text, int ms) {
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, ms);
}

// Text that has not appeared yet also counts as gone, as does an empty capture.
bool TmuxSession::WaitUntilGone(const std::string& text, int ms) {
  return WaitFor([&] { return Screen().find(text) == std::string::npos; }, ms);
}

// An empty file gives an empty string, not nullopt. A file can exist before its writer has
// finished.
std::optional<std::string> TmuxSession::File(const std::string& name) const {
  std::ifstream f(dir_ / name, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace qb
