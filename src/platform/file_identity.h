// Which file a path or an open descriptor leads to (device and inode), and its size, looked up
// without asking for the file's times. On file systems with fine-grained timestamps, a look at
// a file's times makes its next write stamp them anew on disk, which costs more than the
// write itself; the store looks at its files often and writes right after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qb {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;    // in bytes
  bool regular = false;     // a regular file (not a directory, device or pipe)
  std::uint32_t bits = 0;   // its permission bits (st_mode & 07777)
};

// The file at `path` (a link followed, or with follow_links false the link itself); nullopt
// when there is none or it cannot be looked at (errno says why).
std::optional<FileIdentity> IdentifyPath(const std::string& path, bool follow_links = true);
// The file open on descriptor fd; nullopt on failure (errno says why).
std::optional<FileIdentity> IdentifyDescriptor(int fd);

}  // namespace qb
