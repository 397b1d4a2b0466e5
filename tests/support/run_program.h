// RunProgram: the real binary run with arguments in a folder, its output and exit code kept.
#pragma once

#include <string>
#include <vector>

namespace qb::clitest {

struct ProgramResult {
  int code = -1;  // exit code, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs QB_BINARY with `args` in folder `cwd`, standard input from `input` (a file written for
// it), and stderr not a terminal. `env` entries ("NAME=value") are added to the environment.
ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input = "", const std::vector<std::string>& env = {});
// RunProgram without the superuser's rights, so that permission bits hold: as the user nobody
// when the tests run as root.
ProgramResult RunProgramUnprivileged(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::vector<std::string>& env = {});

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder);

}  // namespace qb::clitest
