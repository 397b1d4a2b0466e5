#include "cli_phases.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bench_folder.h"
#include "stopwatch.h"

namespace qb::bench {
namespace {

namespace fs = std::filesystem;

// Runs the program with the arguments, its output to files of the cli folder named after the
// phase; the phase's time, memory and exit code.
void RunChild(const std::string& program, const std::vector<std::string>& args, CliPhase& phase) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string out = std::string(kCliFolder) + "/" + phase.key + ".out";
  const std::string err = std::string(kCliFolder) + "/" + phase.key + ".err";
  Stopwatch clock;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o >= 0) ::dup2(o, 1);
    if (e >= 0) ::dup2(e, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  if (pid < 0) return;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  phase.seconds = clock.Seconds();
  phase.peak_kib = usage.ru_maxrss;  // kilobytes on Linux
  phase.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string ProgramBesideBench() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("quillonderbrook") : (self.parent_path() / "quillonderbrook").string();
}

CliPhaseResult RunCliPhases(const std::string& program) {
  CliPhaseResult r;
  std::error_code ec;
  fs::create_directory(kCliFolder, ec);
  if (!fs::exists(fs::path(kCliFolder) / kFolderMark, ec)) {
    std::FILE* mark = std::fopen((fs::path(kCliFolder) / kFolderMark).c_str(), "w");
    if (mark != nullptr) {
      std::fputs("Made by quillonderbrook-bench; the bench deletes the files here.\n", mark);
      std::fclose(mark);
    }
  }
  const std::string cli = kCliFolder;
  struct Step {
    const char* key;
    const char* name;
    std::vector<std::string> args;
  };
  const Step steps[] = {
      {"cli_export_csv", "export --format csv", {"--dir", ".", "export", "--format", "csv", "--output", cli + "/cards.csv"}},
      {"cli_import", "import (csv)", {"--dir", cli, "import", cli + "/cards.csv"}},
      {"cli_check", "check", {"--dir", cli, "check"}},
      {"cli_export_vcard", "export --format vcard", {"--dir", cli, "export", "--format", "vcard", "--output", cli + "/cards.vcf"}},
      {"cli_print_labels", "print labels", {"--dir", cli, "print", "labels", "--template", "Avery 5160", "--output", cli + "/labels.pdf"}},
  };
  for (const Step& s : steps) {
    CliPhase phase{s.key, s.name};
    RunChild(program, s.args, phase);
    if (phase.exit_code != 0 && r.problem.empty())
      r.problem = std::string(s.name) + " exited " + std::to_string(phase.exit_code) + " (see " + cli + "/" + s.key + ".err)";
    r.phases.push_back(phase);
  }
  return r;
}

void PrintCliJson(const CliPhaseResult& r) {
  for (const CliPhase& p : r.phases) std::printf(", \"%s_s\": %.6f, \"%s_peak_kib\": %ld", p.key, p.seconds, p.key, p.peak_kib);
}

void PrintCliTable(const CliPhaseResult& r) {
  std::printf("\n%-22s %12s %12s\n", "command line", "seconds", "peak KiB");
  double csv = 0, labels = 0;
  for (const CliPhase& p : r.phases) {
    std::printf("%-22s %12.4f %12ld%s\n", p.name, p.seconds, p.peak_kib, p.exit_code == 0 ? "" : "   (failed)");
    if (std::string_view(p.key) == "cli_export_csv") csv = p.seconds;
    if (std::string_view(p.key) == "cli_print_labels") labels = p.seconds;
  }
  if (csv > 0) std::printf("%-22s %12.2f x the CSV export\n", "labels", labels / csv);
}

}  // namespace qb::bench
