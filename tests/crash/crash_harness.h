// The crash-state harness: a change run on a card file with its file changes recorded (the
// store's open-file table and every AtomicFile), the moments it acknowledged marked, then every
// crash state of the run (crash_states.h) replayed onto a fresh copy of the starting files,
// recovered and judged (crash_check.h), with a tally per kind of state.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "crash/crash_check.h"
#include "crash/crash_states.h"
#include "screen/headless_terminal.h"

namespace qb::crash {

// One recorded run in `folder` (which holds the starting files): the process works in the
// folder and every AtomicFile reports to the trace while the run lives.
class RecordedRun {
 public:
  explicit RecordedRun(const std::filesystem::path& folder);
  ~RecordedRun();
  RecordedRun(const RecordedRun&) = delete;
  RecordedRun& operator=(const RecordedRun&) = delete;

  FileTrace& trace() { return trace_; }
  const FileTrace& trace() const { return trace_; }
  const std::filesystem::path& folder() const { return folder_; }

  // The change so far is acknowledged to the user: what the card file holds now must survive
  // every crash from here on.
  void Acknowledge();

  // The full-screen program on `term`, its store recorded; returns its exit code. The script
  // marks its acknowledgements with term.Then([&] { run.Acknowledge(); }).
  int RunApp(HeadlessTerminal& term);
  // A command of the command line, its store recorded; returns its exit code and keeps what it
  // said in output(). A command's exit 0 acknowledges its change.
  int RunCommand(const std::vector<std::string>& words);
  const std::string& output() const { return output_; }

  // The run is over: the files as it left them are the last acknowledged state.
  void Finish();

  struct Stage {
    std::size_t op;  // changes made before the acknowledgement
    CardFileContent content;
  };
  const FolderImage& start() const { return start_; }
  const FolderImage& end() const { return end_; }
  const std::vector<Stage>& stages() const { return stages_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path old_folder_;
  FileTrace trace_;
  FolderImage start_, end_;
  std::vector<Stage> stages_;
  std::string output_;
};

struct CrashTally {
  static constexpr int kKinds = 3;  // CrashState::Kind: prefix, torn, lost write
  std::array<int, kKinds> tried{}, failing{};
  int distinct = 0;                  // states told apart by their files (each judged once)
  std::vector<std::string> failures;  // the first few of each kind, described
  // The verdicts on the files before the run and on those it left (empty: they pass).
  std::string start_verdict, end_verdict;
  // Files the run left that a full replay does not make alike: written outside the recorded layer.
  std::vector<std::string> unrecorded;
  double seconds = 0;
  int Tried() const { return tried[0] + tried[1] + tried[2]; }
  int Failing() const { return failing[0] + failing[1] + failing[2]; }
};

// Every crash state of the finished `run`, each written to `scratch`, recovered and judged there.
CrashTally TryCrashStates(const RecordedRun& run, const std::filesystem::path& scratch);

}  // namespace qb::crash
