// AtomicFile: a file written whole. What is written goes to a temporary file beside the target,
// which Commit syncs and renames over the target, then syncs the folder: the target is always
// either the old file or the complete new one. Abandoned (destroyed or Abandon()ed without a
// Commit), it removes its temporary and leaves the target as it was.
//
// The temporary, ".NAME.PID.part" (".NAME.PID-N.part" while that name is taken), is created
// with O_CREAT|O_EXCL|O_NOFOLLOW: never a file that was there, never through a link planted
// under its name. A target that is a symbolic link is replaced by the rename, link and all;
// the file it points to is never written. A device or a pipe cannot be replaced by a file and
// is written in place (no sync, no rename). The new file takes the permission bits of the file
// it replaces, else those of the file named `bits_like` (the card file, say), else the umask's
// default.
//
// Errors are results, never exceptions: a call that fails returns false and error() gives the
// system's error number of the first failure.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace qb {

class FileRecorder;

class AtomicFile {
 public:
  // `recorder`, for tests (platform/file_recorder.h), is told of the temporary's creation, its
  // bytes (one write, told at Commit), sync, rename and removal, and of the folder's sync; null,
  // the default, for none.
  explicit AtomicFile(FileRecorder* recorder = nullptr) : recorder_(recorder) {}
  ~AtomicFile() { Abandon(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Begins the file that is to replace `path` (a host path). A file begun before and not
  // committed is abandoned first.
  bool Open(const std::string& path, const std::string& bits_like = {});
  // The same, with exactly these permission bits whatever the old file had.
  bool OpenWithBits(const std::string& path, mode_t bits);

  // Appends bytes (buffered). False when this or an earlier write failed.
  bool Write(std::string_view bytes);
  // The open file as a stdio stream, for writers that print; null when nothing is open.
  // Commit reports a failure of the stream's writes as well.
  std::FILE* stream() const { return stream_; }
  // Writes out what is buffered: a caller that tells a failed write from a failed Commit.
  bool Flush();
  // Puts the complete file in place (see above). Afterwards nothing is open; on failure the
  // temporary is gone and the target as it was.
  bool Commit();
  // Closes and removes the temporary; the target stays as it was.
  void Abandon();

  bool is_open() const { return stream_ != nullptr; }
  // The error number of the first failure since Open; 0 when none.
  int error() const { return error_; }

 private:
  bool Begin(const std::string& path, int bits, const std::string& bits_like);
  bool Fail(int error);
  bool SyncFolder();
  void RecordBytes(FileRecorder& recorder) const;

  FileRecorder* recorder_ = nullptr;
  std::FILE* stream_ = nullptr;
  std::string target_;
  std::string temp_;        // empty when written in place
  bool in_place_ = false;   // a device or a pipe
  int error_ = 0;
};

}  // namespace qb
