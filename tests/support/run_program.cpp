/*
 * Runs the built program in a child process and gathers what it printed and how it ended. Both
 * public runners go through one helper, which passes input and output through three temporary
 * files, waits for the child, reads the files and removes them. With files in place of pipes, a
 * large output cannot block the child while the parent waits.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qb::clitest {

// Empty when the file cannot be opened.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

ProgramResult Run(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                  const std::vector<std::string>& env, bool unprivileged) {
  static int serial = 0;
  // Process id and serial keep the files of parallel test programs and of successive runs apart.
  const std::string base =
      std::filesystem::temp_directory_path() / ("qb_cli_run_" + std::to_string(getpid()) + "_" + std::to_string(++serial));
  const std::string in_path = base + ".in", out_path = base + ".out", err_path = base + ".err";
  WriteFile(in_path, input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Done after the files are opened with the caller's rights; groups go first, since setuid
    // gives up the right to change them.
    if (unprivileged && geteuid() == 0) {
      const uid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(125);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    // execv takes writable pointers, so the strings are copied and must live until the call.
    std::string program = QB_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; 125, 126 and 127 stand for a failed change of user, change of
    // folder and start. _exit leaves the parent's copied stream buffers unflushed.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return r;
}

}  // namespace

ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                         const std::vector<std::string>& env) {
  return Run(args, cwd, input, env, false);
}

ProgramResult RunProgramUnprivileged(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::vector<std::string>& env) {
  return Run(args, cwd, "", env, true);
}

}  // namespace qb::clitest
