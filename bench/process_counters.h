// ProcessCounters: what this process has used so far — CPU time in user and system mode
// (getrusage) and read and write system calls (/proc/self/io; -1 where it cannot be read) —
// so that a phase's share can be taken as the difference of two readings.
#pragma once

namespace qb::bench {

struct ProcessCounters {
  double user_s = 0, system_s = 0;
  long long read_calls = -1, write_calls = -1;

  static ProcessCounters Now();
  ProcessCounters operator-(const ProcessCounters& earlier) const;
};

}  // namespace qb::bench
