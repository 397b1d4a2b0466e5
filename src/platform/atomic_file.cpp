#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file_recorder.h"

namespace qb {
namespace {

// Names tried for the temporary before giving up: each taken one means a leftover of another
// process of the same number, or something planted.
constexpr int kNameAttempts = 100;
// The part of the target's name that goes into the temporary's, so that the temporary's name
// stays within NAME_MAX (255) with the number and the suffix.
constexpr std::size_t kNameRoom = 200;

}  // namespace

bool AtomicFile::Open(const std::string& path, const std::string& bits_like) {
  return Begin(path, -1, bits_like);
}

bool AtomicFile::OpenWithBits(const std::string& path, mode_t bits) {
  return Begin(path, static_cast<int>(bits & 07777), {});
}

bool AtomicFile::Begin(const std::string& path, int bits, const std::string& bits_like) {
  Abandon();
  error_ = 0;
  in_place_ = false;
  target_ = path;
  if (path.empty()) return Fail(ENOENT);
  struct stat st {};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return Fail(EISDIR);
  int fd = -1;
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    // A device or a pipe: a file renamed over it would take its place.
    fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    in_place_ = true;
  } else {
    if (bits < 0 && exists && S_ISREG(st.st_mode)) bits = static_cast<int>(st.st_mode & 07777);
    if (bits < 0 && !bits_like.empty() && ::stat(bits_like.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      bits = static_cast<int>(st.st_mode & 07777);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, kNameRoom);
    const std::string stem = folder + "." + name + "." + std::to_string(::getpid());
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
      std::string temp = stem + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".part";
      // Without known bits the umask decides, as for any new file; else only the owner may
      // look until the bits are set.
      fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits < 0 ? 0666 : 0600);
      if (fd >= 0) temp_ = std::move(temp);
      else if (errno != EEXIST) return Fail(errno);
    }
    if (fd < 0) return Fail(EEXIST);
    if (bits >= 0 && ::fchmod(fd, static_cast<mode_t>(bits)) != 0) {
      Fail(errno);
      ::close(fd);
      ::unlink(temp_.c_str());
      temp_.clear();
      return false;
    }
    if (FileRecorder* r = recorder_) r->Created(temp_);
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    Fail(errno);
    ::close(fd);
    Abandon();
    return false;
  }
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (stream_ == nullptr) return Fail(EBADF);
  if (error_ != 0) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) return Fail(errno != 0 ? errno : EIO);
  return true;
}

bool AtomicFile::Flush() {
  if (stream_ == nullptr) return Fail(EBADF);
  if (error_ != 0) return false;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) return Fail(errno != 0 ? errno : EIO);
  return true;
}

bool AtomicFile::Commit() {
  if (stream_ == nullptr) return Fail(EBADF);
  bool ok = Flush();
  FileRecorder* recorder = in_place_ ? nullptr : recorder_;
  if (ok && recorder != nullptr) RecordBytes(*recorder);
  if (ok && !in_place_ && ::fdatasync(::fileno(stream_)) != 0) ok = Fail(errno);
  if (ok && recorder != nullptr) recorder->Synced(temp_);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0 && ok) ok = Fail(errno);
  if (in_place_) return ok;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = Fail(errno);
  if (ok && recorder != nullptr) recorder->Renamed(temp_, target_);
  if (!ok && ::unlink(temp_.c_str()) == 0 && recorder != nullptr) recorder->Removed(temp_);
  temp_.clear();
  return ok && SyncFolder();
}

void AtomicFile::Abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty() && ::unlink(temp_.c_str()) == 0)
    if (FileRecorder* r = recorder_) r->Removed(temp_);
  temp_.clear();
}

// The temporary's bytes, read back, told as one write from the start.
void AtomicFile::RecordBytes(FileRecorder& recorder) const {
  std::vector<std::uint8_t> bytes;
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::uint8_t buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    ::close(fd);
  }
  const FileRecorder::Bytes part(bytes.data(), bytes.size());
  recorder.Wrote(temp_, 0, {&part, 1});
}

bool AtomicFile::Fail(int error) {
  if (error_ == 0) error_ = error;
  return false;
}

// The rename lasts only once the folder's entry is on disk too.
bool AtomicFile::SyncFolder() {
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(errno);
  // A file system that cannot sync a folder (EINVAL) keeps its entries by other means.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || Fail(errno);
  ::close(fd);
  if (ok)
    if (FileRecorder* r = recorder_) r->SyncedFolder(folder);
  return ok;
}

}  // namespace qb
