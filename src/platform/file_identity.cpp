#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace qb {
namespace {

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.device = std::uint64_t(st.st_dev);
  id.inode = std::uint64_t(st.st_ino);
  id.size = std::int64_t(st.st_size);
  id.regular = S_ISREG(st.st_mode);
  id.bits = std::uint32_t(st.st_mode & 07777);
  return id;
}

std::optional<FileIdentity> Look(int dirfd, const char* path, int flags) {
  struct statx sx {};
  if (::statx(dirfd, path, flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE, &sx) == 0) {
    FileIdentity id;
    // Encoded as the device numbers of stat(), so that both kinds of look compare equal.
    id.device = std::uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    id.inode = sx.stx_ino;
    id.size = std::int64_t(sx.stx_size);
    id.regular = S_ISREG(sx.stx_mode);
    id.bits = std::uint32_t(sx.stx_mode & 07777);
    return id;
  }
  // Where statx is not to be had (an older kernel, or a sandbox that refuses it), the plain
  // look; for a file that is not there it fails the same way.
  struct stat st {};
  if (::fstatat(dirfd, path, &st, flags) != 0) return std::nullopt;
  return FromStat(st);
}

}  // namespace

std::optional<FileIdentity> IdentifyPath(const std::string& path, bool follow_links) {
  return Look(AT_FDCWD, path.c_str(), follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
}

std::optional<FileIdentity> IdentifyDescriptor(int fd) { return Look(fd, "", AT_EMPTY_PATH); }

}  // namespace qb
