/*
 * Records a run of the card file and then judges what recovery makes of each crash state derived
 * from it. A RecordedRun gathers the starting files, the trace of changes, a content snapshot per
 * acknowledgement and, in Finish, the final files. TryCrashStates reads these, so Finish has to
 * come first. Both switch the current folder of the whole process, because Recover and ReadContent
 * are given no path, so two runs must not overlap.
 */
#include "crash/crash_harness.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "app/application.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/command_table.h"
#include "platform/atomic_file.h"
#include "platform/program_end.h"
#include "screen/screen_kit.h"

namespace qb::crash {

namespace fs = std::filesystem;

namespace {

constexpr int kFailuresKept = 2;  // of each kind

// The shift keeps a file whose name equals its bytes from cancelling out in the xor.
std::size_t HashOf(const FolderImage& image) {
  std::size_t h = image.size();
  for (const auto& [name, bytes] : image)
    h = h * 1000003u ^ std::hash<std::string>{}(name) ^ (std::hash<std::string>{}(bytes) << 1);
  return h;
}

// Everything the stdio stream holds, the stream closed.
std::string Drain(std::FILE* f) {
  std::string text;
  // The text was just written, so the position is at the end; stdio also requires a reposition
  // between writing and reading.
  std::rewind(f);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

}  // namespace

RecordedRun::RecordedRun(const fs::path& folder)
    : folder_(fs::weakly_canonical(folder)), old_folder_(fs::current_path()), trace_(folder_) {
  // The switch comes before ReadContent. Stage 0, at change 0, is the content that holds until
  // something is acknowledged.
  fs::current_path(folder_);
  start_ = ReadFolder(folder_);
  stages_.push_back({0, ReadContent()});
}

RecordedRun::~RecordedRun() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing if the old folder is gone.
  fs::current_path(old_folder_, ec);
}

void RecordedRun::Acknowledge() { stages_.push_back({trace_.ops().size(), ReadContent()}); }

int RecordedRun::RunApp(HeadlessTerminal& term) {
  ScreenKit kit(term);
  Application app(kit);
  app.cardfile.SetFileRecorder(&trace_);
  return app.Run();
}

// The first word names the command, the rest are its arguments; an empty list makes at() throw. An
// unknown name returns -1 before anything runs.
int RecordedRun::RunCommand(const std::vector<std::string>& words) {
  const cli::Command* command = cli::FindCommand(words.at(0));
  if (command == nullptr) {
    output_ = "no command " + words[0];
    return -1;
  }
  cli::CommandContext ctx;
  ctx.arguments.assign(words.begin() + 1, words.end());
  ctx.folder = ctx.start_folder = folder_.string();
  // One stream for both, so output_ keeps the messages in the order they were written.
  ctx.out = ctx.err = std::tmpfile();
  ctx.recorder = &trace_;
  int code;
  try {
    const Result<cli::Arguments> args = cli::Arguments::Read(ctx.arguments, command->options);
    const Status result = args.ok() ? command->run(ctx, *args) : args.status();
    if (!result.message().empty()) ctx.Say(result.message());
    code = cli::ExitCodeOf(result);
  } catch (const ProgramAbort& e) {
    ctx.Say(e.reason);
    code = cli::kExitUsage;
  }
  output_ = Drain(ctx.out);
  if (code == cli::kExitSuccess) Acknowledge();
  return code;
}

void RecordedRun::Finish() {
  // The constructor pushed a stage, so back() is valid. With the last stage at 7 and 9 changes
  // recorded, a stage at 9 is added; at 7 of 7 nothing is.
  if (stages_.back().op != trace_.ops().size()) Acknowledge();
  end_ = ReadFolder(folder_);
}

// `scratch` is wiped for each state judged and deleted at the end. It must be an absolute path,
// since card_files reads it while it is the current folder.
CrashTally TryCrashStates(const RecordedRun& run, const fs::path& scratch) {
  const auto began = std::chrono::steady_clock::now();
  const std::vector<FileOp>& ops = run.trace().ops();
  const std::vector<RecordedRun::Stage>& stages = run.stages();
  CrashTally tally;

  // All of the changes made again must give the files the run left: else some went past the
  // recorded layer.
  const FolderImage replayed = Replay(run.start(), ops, {CrashState::Kind::Prefix, ops.size()});
  for (const auto& [name, bytes] : run.end()) {
    auto it = replayed.find(name);
    if (it == replayed.end() || it->second != bytes) tally.unrecorded.push_back(name);
  }
  for (const auto& [name, bytes] : replayed)
    if (!run.end().count(name)) tally.unrecorded.push_back(name + " (not left by the run)");
  for (const std::string& s : run.trace().unreplayable()) tally.unrecorded.push_back(s);

  std::unordered_map<std::size_t, std::string> verdicts;  // by files and stage
  const fs::path old = fs::current_path();
  // What the recovery makes of the thirteen files the run started from. A state that recovers
  // to the same thirteen, before anything was acknowledged, lost the change whole: allowed, even
  // where the start itself does not pass the check (a damaged file only the change would mend).
  // Files beside them (a copy set aside, a temporary) do not count.
  auto card_files = [](const fs::path& folder) {
    FolderImage files = ReadFolder(folder);
    std::erase_if(files, [](const auto& f) {
      const std::string ext = fs::path(f.first).extension().string();
      return ext != ".dat" && ext != ".ndx";
    });
    return files;
  };
  WriteFolder(run.start(), scratch);
  fs::current_path(scratch);
  (void)Recover();
  const FolderImage start_recovered = card_files(scratch);
  fs::current_path(old);
  for (const CrashState& state : CrashStates(run.start(), ops)) {
    // The last stage whose changes were all made. With stages at 0, 4 and 9, crash point 4 gives
    // stage 1 with stage 2 as next; crash point 9 gives stage 2 and no next.
    std::size_t stage = 0;
    while (stage + 1 < stages.size() && stages[stage + 1].op <= state.crash_point) ++stage;
    const RecordedRun::Stage* next = stage + 1 < stages.size() ? &stages[stage + 1] : nullptr;
    const FolderImage image = Replay(run.start(), ops, state);
    // The stage is part of the key because the same files may pass before an acknowledgement and
    // fail after it.
    const std::size_t key = HashOf(image) * 31 + stage;
    auto found = verdicts.find(key);
    if (found == verdicts.end()) {
      WriteFolder(image, scratch);
      fs::current_path(scratch);
      std::string verdict = Recover();
      if (!verdict.empty()) verdict = "the start reported " + verdict;
      else verdict = Judge(stages[stage].content, next ? &next->content : nullptr);
      // This clears a report from Recover as well as one from Judge.
      if (!verdict.empty() && stage == 0 && card_files(scratch) == start_recovered) verdict.clear();
      // Leave scratch before the next WriteFolder or the final remove_all deletes it.
      fs::current_path(old);
      found = verdicts.emplace(key, std::move(verdict)).first;
      ++tally.distinct;
    }
    const int kind = static_cast<int>(state.kind);
    // States with a remembered verdict count here too, so tried can exceed distinct.
    ++tally.tried[kind];
    if (state.kind == CrashState::Kind::Prefix && state.crash_point == 0) tally.start_verdict = found->second;
    if (state.kind == CrashState::Kind::Prefix && state.crash_point == ops.size()) tally.end_verdict = found->second;
    if (!found->second.empty()) {
      // The count goes up for each failure, but the third of a kind sees 2 < 2 and adds no
      // description.
      if (tally.failing[kind]++ < kFailuresKept) tally.failures.push_back(state.Describe(ops) + ": " + found->second);
    }
  }
  fs::remove_all(scratch);
  tally.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return tally;
}

}  // namespace qb::crash
