// System figures for the System Information window, taken from the host: the size and the
// free space of the file system that holds the current directory, and the two release
// numbers of the running kernel, which stand in for the DOS version.
#pragma once

#include <cstdint>
#include <string_view>

namespace qb {

struct DiskFigures {
  std::int64_t total = -1;  // bytes; -1 when the file system cannot be asked
  std::int64_t free = -1;   // bytes an ordinary user may still write
};

struct VersionNumbers {
  int major = 0, minor = 0;
  bool operator==(const VersionNumbers&) const = default;
};

// The file system of the current directory.
DiskFigures CurrentDiskFigures();

// The kernel release numbers (uname), 0.0 when not known.
VersionNumbers KernelVersion();

// The first two numbers of a release text: "6.1.0-18-amd64" gives 6.1, "5" gives 5.0,
// text without a leading number gives 0.0.
VersionNumbers ParseReleaseNumbers(std::string_view release);

}  // namespace qb
