// The command-line phases of the benchmark: the built program run as a child process over
// the bench's cards, each command timed (wall clock) with its peak resident memory (the
// child's rusage): the CSV export of the card file, its import into a new card file in the
// folder `cli`, then in that folder a check, the vCard export and PDF labels (Avery 5160).
#pragma once

#include <string>
#include <vector>

namespace qb::bench {

inline constexpr const char* kCliFolder = "cli";  // what the commands make, marked as the bench's

struct CliPhase {
  const char* key;  // "cli_import": the JSON keys are key + "_s" and key + "_peak_kib"
  const char* name;
  double seconds = 0;
  long peak_kib = 0;
  int exit_code = -1;
};

struct CliPhaseResult {
  std::vector<CliPhase> phases;
  std::string problem;  // empty when every command ran and exited 0
};

// The program next to the running bench ("quillonderbrook" in its folder).
std::string ProgramBesideBench();

// A small process forked when the bench begins, which starts the commands and waits for them.
// A child's peak memory counts what it held before it became the program (Linux keeps the
// larger), and a child of the bench would begin as large as the bench has grown: a child of
// this process begins small.
class CliSpawner {
 public:
  CliSpawner() = default;
  // Forks the process; call it before the bench's work makes the bench large.
  static CliSpawner Start();
  CliSpawner(CliSpawner&& other) noexcept : to_(other.to_), from_(other.from_), pid_(other.pid_) {
    other.to_ = other.from_ = other.pid_ = -1;
  }
  CliSpawner& operator=(CliSpawner&&) = delete;
  ~CliSpawner();

  // Runs the program with the arguments, its standard output and error to the files given;
  // the phase's time, peak memory and exit code.
  void Run(const std::string& program, const std::vector<std::string>& args, const std::string& out,
           const std::string& err, CliPhase& phase);

 private:
  int to_ = -1, from_ = -1, pid_ = -1;
};

// Runs the phases from the bench folder (the working directory), over its card file.
CliPhaseResult RunCliPhases(CliSpawner& spawner, const std::string& program);

// `, "cli_import_s": 1.234, "cli_import_peak_kib": 5678, ...` for the JSON line.
void PrintCliJson(const CliPhaseResult& r);
// The phases as rows of the table, with the labels' time against the CSV export's.
void PrintCliTable(const CliPhaseResult& r);

}  // namespace qb::bench
