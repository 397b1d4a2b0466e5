// RecordedVfs: an SQLite VFS over the system's own that tells a FileRecorder
// (platform/file_recorder.h) of every change SQLite makes to its files, as the card file's
// file layer tells of its own: for the tests that replay a run's changes (crash states). A
// file's creation, each write and truncation, each sync, a removal, and the folder's sync that
// follows the first sync of a journal or log made anew (as the system's VFS makes it). The
// shared-memory index of the log is not a change of the files (SQLite makes it again).
#pragma once

#include <sqlite3.h>

#include <string>

namespace qb {

class FileRecorder;

class RecordedVfs {
 public:
  // Registered under a name of its own (not the default) while it lives.
  explicit RecordedVfs(FileRecorder& recorder);
  ~RecordedVfs();
  RecordedVfs(const RecordedVfs&) = delete;
  RecordedVfs& operator=(const RecordedVfs&) = delete;

  // The name to open a database with (sqlite3_open_v2's zVfs).
  const char* name() const { return name_.c_str(); }
  FileRecorder& recorder() const { return recorder_; }
  sqlite3_vfs* base() const { return base_; }

 private:
  FileRecorder& recorder_;
  sqlite3_vfs* base_;
  std::string name_;
  sqlite3_vfs vfs_{};
};

}  // namespace qb
