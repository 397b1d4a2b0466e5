/*
 * Reads the process's CPU times and system call counts, and subtracts two readings to give the
 * share of what ran between them. A source that cannot be read leaves its defaults, 0 for times
 * and -1 for counts.
 */
#include "process_counters.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace qb::bench {

ProcessCounters ProcessCounters::Now() {
  ProcessCounters c;
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    c.user_s = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
    c.system_s = static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
  }
  if (std::FILE* f = std::fopen("/proc/self/io", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      long long v = 0;
      if (std::sscanf(line, "syscr: %lld", &v) == 1) c.read_calls = v;
      if (std::sscanf(line, "syscw: %lld", &v) == 1) c.write_calls = v;
    }
    std::fclose(f);
  }
  return c;
}

ProcessCounters ProcessCounters::operator-(const ProcessCounters& earlier) const {
  ProcessCounters d;
  d.user_s = user_s - earlier.user_s;
  d.system_s = system_s - earlier.system_s;
  // Subtracted only when both readings worked; otherwise -1 stays, where -1 minus -1 would give 0
  // and look like no calls.
  if (read_calls >= 0 && earlier.read_calls >= 0) d.read_calls = read_calls - earlier.read_calls;
  if (write_calls >= 0 && earlier.write_calls >= 0) d.write_calls = write_calls - earlier.write_calls;
  return d;
}

}  // namespace qb::bench
