// FileRecorder: told of every change the program's file layer makes to a file (the store's
// open-file table and AtomicFile), one call per system call, in the order they are made, after
// each has succeeded. Tests give one to record the changes of a run and replay them (crash
// states); without one nothing is recorded and nothing is done, not even a call. Paths are
// the host paths the calls were given (relative ones to the current folder).
//
// Opening a file without creating it, reading, setting room aside and permission bits are not
// changes of its bytes or names and are not told.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qb {

class FileRecorder {
 public:
  using Bytes = std::span<const std::uint8_t>;

  virtual ~FileRecorder() = default;
  // The file is there and empty: created, or cut to nothing by its opening (O_TRUNC).
  virtual void Created(std::string_view path) = 0;
  // One write of the parts, one after the other, from `offset` on (a gathered write is one).
  virtual void Wrote(std::string_view path, std::int64_t offset, std::span<const Bytes> parts) = 0;
  // The file cut (or extended with zeros) to `size` bytes.
  virtual void Truncated(std::string_view path, std::int64_t size) = 0;
  // fdatasync or fsync of the file.
  virtual void Synced(std::string_view path) = 0;
  virtual void Renamed(std::string_view from, std::string_view to) = 0;
  virtual void Removed(std::string_view path) = 0;
  // fsync of the folder: the names made, renamed or removed in it are on the disk.
  virtual void SyncedFolder(std::string_view folder) = 0;
};

}  // namespace qb
