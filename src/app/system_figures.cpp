/*
 * Asks the host through statvfs and uname, a failed call giving the default figures. The kernel's
 * release text goes on to ParseReleaseNumbers, whose position ReadNumber moves past each number it
 * reads.
 */
#include "app/system_figures.h"

#include <sys/statvfs.h>
#include <sys/utsname.h>

namespace qb {
namespace {

// Reads decimal digits at pos into number; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& pos, int& number) {
  const std::size_t start = pos;
  long long n = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // From 1000000 on, further digits are passed over but not added, so n fits an int: 12345678
    // gives 1234567.
    if (n < 1000000) n = n * 10 + (text[pos] - '0');
    ++pos;
  }
  number = static_cast<int>(n);
  return pos != start;
}

}  // namespace

DiskFigures CurrentDiskFigures() {
  struct statvfs fs {};
  if (statvfs(".", &fs) != 0) return {};
  // Block counts are in units of f_frsize; f_bsize serves when that is zero.
  const auto unit = static_cast<std::int64_t>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
  return {static_cast<std::int64_t>(fs.f_blocks) * unit, static_cast<std::int64_t>(fs.f_bavail) * unit};
}

VersionNumbers KernelVersion() {
  struct utsname names {};
  if (uname(&names) != 0) return {};
  return ParseReleaseNumbers(names.release);
}

VersionNumbers ParseReleaseNumbers(std::string_view release) {
  VersionNumbers v;
  std::size_t pos = 0;
  if (!ReadNumber(release, pos, v.major)) return {};
  if (pos < release.size() && release[pos] == '.') {
    ++pos;
    if (!ReadNumber(release, pos, v.minor)) v.minor = 0;
  }
  return v;
}

}  // namespace qb
