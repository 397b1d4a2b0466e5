#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/atomic_file.h"

namespace qb {
namespace {

// Closes the source on every path.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

Status Failure(Status::Kind kind, std::string_view what, const std::string& name, int error) {
  return {kind, std::string(what) + name + ": " + std::strerror(error), error};
}

}  // namespace

Status CopyFileWhole(const std::string& source, const std::string& target, FileRecorder* recorder) {
  const Descriptor in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return Failure(Status::Kind::kOpenFailed, "cannot open ", source, errno);
  struct stat source_stat {};
  const mode_t bits = ::fstat(in.fd, &source_stat) == 0 ? (source_stat.st_mode & 07777) : 0644;
  AtomicFile out(recorder);
  if (!out.OpenWithBits(target, bits))
    return Failure(Status::Kind::kCreateFailed, "cannot create ", target, out.error());
  char block[2048];
  for (;;) {
    const ssize_t got = ::read(in.fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure(Status::Kind::kReadFailed, "cannot read ", source, errno);
    }
    if (got == 0) break;
    if (!out.Write(std::string_view(block, static_cast<std::size_t>(got))))
      return Failure(Status::Kind::kWriteFailed, "cannot write ", target, out.error());
  }
  if (!out.Commit()) return Failure(Status::Kind::kWriteFailed, "cannot write ", target, out.error());
  return {};
}

}  // namespace qb
