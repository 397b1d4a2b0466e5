// Crash states of a recorded run: what the files of a folder can hold after the run was cut
// off by a crash or a power loss at any moment, made from a copy of the files before the run
// and the changes it made (FileTrace, told by the file layer through FileRecorder).
//
// The model of the disk, kept simple:
//   - A change is a write (offset, bytes), a truncation, or a change of names: a file created
//     anew, renamed or removed. A file that was there and is opened with O_TRUNC is cut to
//     nothing: a truncation, not a new name.
//   - A write or truncation of a file is durable once the file is synced (fdatasync, fsync)
//     under the name it then has; a change of names once the folder is synced. Nothing else
//     makes anything durable: not a close, not the sync of another file, not the end of the run.
//   - Changes reach the disk whole and in the order made, unless cut by a crash; a write that
//     spans several 512-byte sectors may reach it in part.
//   - A file whose creation is lost is not there, nor are writes made to it afterwards.
//
// The states, each the starting files with changes applied:
//   prefix      the first k changes, for every k from 0 (nothing) to all of them: a kill of the
//               process (the system's cache survives).
//   torn        every write longer than one sector: the changes before it, then only its first
//               512 bytes.
//   lost write  at each sync point (just before each sync of a file or of the folder, and at
//               the end of the run): every change made so far and not yet durable left out in
//               turn, all other changes made: a power loss in which one change never reached
//               the disk.
//
// Files not written through the recorded file layer are not in the trace (the copies the
// commands make with std::filesystem, card.bak and card.chk): a replay leaves them as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_recorder.h"

namespace qb::crash {

// The files of a folder, by name relative to it, and their bytes.
using FolderImage = std::map<std::string, std::string>;

// Every regular file under `folder`.
FolderImage ReadFolder(const std::filesystem::path& folder);
// `folder` emptied and made to hold exactly `image`.
void WriteFolder(const FolderImage& image, const std::filesystem::path& folder);

struct FileOp {
  enum class Kind { Create, Write, Truncate, Sync, Rename, Remove, SyncFolder };
  Kind kind;
  std::string file;        // relative to the folder; for SyncFolder, the folder ("" for itself)
  std::string to;          // Rename: the new name
  std::int64_t offset = 0; // Write: where; Truncate: the new size
  std::string bytes;       // Write
  bool ChangesBytes() const { return kind == Kind::Write || kind == Kind::Truncate; }
  bool ChangesNames() const { return kind == Kind::Create || kind == Kind::Rename || kind == Kind::Remove; }
  std::string Describe() const;
};

// Records the changes made to the files under one folder; changes elsewhere are left out.
class FileTrace : public FileRecorder {
 public:
  explicit FileTrace(std::filesystem::path folder);

  const std::vector<FileOp>& ops() const { return ops_; }
  // Names changed into or out of the folder, which a replay cannot make (empty when none).
  const std::vector<std::string>& unreplayable() const { return unreplayable_; }

  void Created(std::string_view path) override;
  void Wrote(std::string_view path, std::int64_t offset, std::span<const Bytes> parts) override;
  void Truncated(std::string_view path, std::int64_t size) override;
  void Synced(std::string_view path) override;
  void Renamed(std::string_view from, std::string_view to) override;
  void Removed(std::string_view path) override;
  void SyncedFolder(std::string_view folder) override;

 private:
  // The path relative to the folder; false when it lies outside.
  bool Inside(std::string_view path, std::string& relative) const;

  std::filesystem::path folder_;
  std::vector<FileOp> ops_;
  std::vector<std::string> unreplayable_;
};

struct CrashState {
  enum class Kind { Prefix, Torn, LostWrite };
  Kind kind;
  // The changes made before the crash: ops [0, crash_point).
  std::size_t crash_point = 0;
  // Torn: the write cut (ops[crash_point]). LostWrite: the change left out (< crash_point).
  std::size_t op = 0;
  std::string Describe(const std::vector<FileOp>& ops) const;
};

// Every state of the run (the model above) that began with the files `start`: prefixes first,
// then torn writes, then lost writes by sync point.
std::vector<CrashState> CrashStates(const FolderImage& start, const std::vector<FileOp>& ops);

// The files after the crash `state`, from the files before the run.
FolderImage Replay(const FolderImage& start, const std::vector<FileOp>& ops, const CrashState& state);

}  // namespace qb::crash
