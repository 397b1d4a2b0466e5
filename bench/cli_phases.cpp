/*
 * Times the program's commands, each run as a child process of a small helper forked early in the
 * bench. CliSpawner::Start forks the helper and keeps two pipes to it; Run sends one request down
 * the first and waits for one reply on the second, so requests never overlap. The helper's loop
 * forks, runs and measures the command, and ends when the request pipe is closed. RunCliPhases
 * drives a fixed chain of commands through it, and the two print functions report the results.
 */
#include "cli_phases.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bench_folder.h"
#include "stopwatch.h"

namespace qb::bench {
namespace {

namespace fs = std::filesystem;

// A write to a pipe may take only part of the data or be interrupted by a signal, so it loops
// until everything is sent. False means the other end can no longer be relied on to have a whole
// message.
bool WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= std::size_t(w);
  }
  return true;
}

// A read of 0 bytes is the end of the pipe and gives false too; Serve relies on that to notice
// that no more requests will come.
bool ReadAll(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= std::size_t(r);
  }
  return true;
}

// A request: the number of strings, then each as its length and bytes (out, err, program,
// arguments). The reply: seconds, peak KiB, exit code.
struct Reply {
  // Sent as raw bytes, which works because both ends are the same program image after a fork. An
  // exit code of -1 stays when no child could be started.
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
};

// The length goes first and no terminator is sent: "abc" is the number 3 in four bytes, then three
// bytes.
bool WriteString(int fd, const std::string& s) {
  const std::uint32_t n = std::uint32_t(s.size());
  return WriteAll(fd, &n, sizeof n) && WriteAll(fd, s.data(), s.size());
}

bool ReadString(int fd, std::string& s) {
  std::uint32_t n = 0;
  if (!ReadAll(fd, &n, sizeof n)) return false;
  s.resize(n);
  return ReadAll(fd, s.data(), n);
}

// The spawner's loop: each request run as a child, its reply written back; ends at the end
// of the requests.
[[noreturn]] void Serve(int from, int to) {
  for (;;) {
    std::uint32_t count = 0;
    // _exit leaves without running the exit handlers or flushing the output buffers that were
    // copied from the bench at the fork.
    if (!ReadAll(from, &count, sizeof count)) ::_exit(0);
    std::vector<std::string> strings(count);
    for (std::string& s : strings)
      if (!ReadString(from, s)) ::_exit(0);
    Reply reply;
    // The first two strings are the output files, so a request needs at least a third, the
    // program. A shorter one still gets a reply, because Run is waiting for it.
    if (count >= 3) {
      std::vector<char*> argv;
      // argv points into strings, which must stay unchanged until the child has called execv.
      for (std::size_t i = 2; i < strings.size(); ++i) argv.push_back(strings[i].data());
      argv.push_back(nullptr);
      // Started before the fork, so the time includes creating the process and loading the
      // program.
      Stopwatch clock;
      const pid_t pid = ::fork();
      if (pid == 0) {
        const int o = ::open(strings[0].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(strings[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o >= 0) ::dup2(o, 1);
        if (e >= 0) ::dup2(e, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
      }
      if (pid > 0) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child; getrusage for all children would give the
        // largest peak of any command so far.
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        reply.seconds = clock.Seconds();
        reply.peak_kib = usage.ru_maxrss;  // kilobytes on Linux
        // A child killed by signal 9 is reported as 137. 127 is what the child returns when execv
        // fails.
        reply.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    if (!WriteAll(to, &reply, sizeof reply)) ::_exit(0);
  }
}

}  // namespace

// If the link cannot be read, the bare name is returned; execv does not search PATH for it.
std::string ProgramBesideBench() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("quillonderbrook") : (self.parent_path() / "quillonderbrook").string();
}

CliSpawner CliSpawner::Start() {
  CliSpawner s;
  int requests[2], replies[2];
  // Close-on-exec keeps the pipe ends out of the commands that the helper runs.
  if (::pipe2(requests, O_CLOEXEC) != 0) return s;
  if (::pipe2(replies, O_CLOEXEC) != 0) {
    ::close(requests[0]);
    ::close(requests[1]);
    return s;
  }
  // Each side then closes the ends it does not use. If the helper kept the writing end of its own
  // request pipe, it would never see the end of the requests, and the destructor would wait
  // forever.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(requests[1]);
    ::close(replies[0]);
    Serve(requests[0], replies[1]);
  }
  ::close(requests[0]);
  ::close(replies[1]);
  if (pid < 0) {
    ::close(requests[1]);
    ::close(replies[0]);
    return s;
  }
  s.to_ = requests[1];
  s.from_ = replies[0];
  s.pid_ = pid;
  return s;
}

CliSpawner::~CliSpawner() {
  // Closing the request pipe is what ends the helper, so it must come before waitpid.
  if (to_ >= 0) ::close(to_);
  if (from_ >= 0) ::close(from_);
  if (pid_ > 0) {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void CliSpawner::Run(const std::string& program, const std::vector<std::string>& args, const std::string& out,
                     const std::string& err, CliPhase& phase) {
  // With no helper, or after a broken pipe, phase is left as the caller set it up.
  if (to_ < 0) return;
  std::vector<std::string> strings{out, err, program};
  strings.insert(strings.end(), args.begin(), args.end());
  const std::uint32_t count = std::uint32_t(strings.size());
  bool ok = WriteAll(to_, &count, sizeof count);
  for (const std::string& s : strings) ok = ok && WriteString(to_, s);
  Reply reply;
  if (!ok || !ReadAll(from_, &reply, sizeof reply)) return;
  phase.seconds = reply.seconds;
  phase.peak_kib = reply.peak_kib;
  phase.exit_code = reply.exit_code;
}

CliPhaseResult RunCliPhases(CliSpawner& spawner, const std::string& program) {
  CliPhaseResult r;
  std::error_code ec;
  fs::create_directory(kCliFolder, ec);
  // PrepareBenchFolder empties this folder on a later run only if it finds the mark.
  if (!fs::exists(fs::path(kCliFolder) / kFolderMark, ec)) {
    std::FILE* mark = std::fopen((fs::path(kCliFolder) / kFolderMark).c_str(), "w");
    if (mark != nullptr) {
      std::fputs("Made by quillonderbrook-bench; the bench deletes the files here.\n", mark);
      std::fclose(mark);
    }
  }
  // Whole paths: the spawner works in the folder the bench was started in.
  const std::string here = fs::current_path(ec).string();
  const std::string cli = (fs::path(here) / kCliFolder).string();
  struct Step {
    const char* key;
    const char* name;
    std::vector<std::string> args;
  };
  // The order matters: the CSV is exported from the main folder, imported into the command-line
  // folder, and the remaining commands work on the cards imported there.
  const Step steps[] = {
      {"cli_export_csv", "export --format csv", {"--dir", here, "export", "--format", "csv", "--output", cli + "/cards.csv"}},
      {"cli_import", "import (csv)", {"--dir", cli, "import", cli + "/cards.csv"}},
      {"cli_check", "check", {"--dir", cli, "check"}},
      {"cli_export_vcard", "export --format vcard", {"--dir", cli, "export", "--format", "vcard", "--output", cli + "/cards.vcf"}},
      {"cli_print_labels", "print labels", {"--dir", cli, "print", "labels", "--template", "Avery 5160", "--output", cli + "/labels.pdf"}},
  };
  for (const Step& s : steps) {
    CliPhase phase{s.key, s.name};
    spawner.Run(program, s.args, cli + "/" + s.key + ".out", cli + "/" + s.key + ".err", phase);
    // Only the first failure is kept as the problem, but the later commands still run and are
    // listed.
    if (phase.exit_code != 0 && r.problem.empty())
      r.problem = std::string(s.name) + " exited " + std::to_string(phase.exit_code) + " (see " + cli + "/" + s.key + ".err)";
    r.phases.push_back(phase);
  }
  return r;
}

void PrintCliJson(const CliPhaseResult& r) {
  // Begins with a comma because it continues the object that PrintJson has left open.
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
  // A CSV export of 2 s and labels in 3 s print 1.50; without a CSV time the line is left out,
  // which avoids dividing by zero.
  if (csv > 0) std::printf("%-22s %12.2f x the CSV export\n", "labels", labels / csv);
}

}  // namespace qb::bench
