// InstanceLock: at most one running copy of the program per data folder. The lock is an
// exclusive advisory lock on the folder itself, so taking it creates and changes no file; it
// is released when the lock object goes away or the process ends.
#pragma once

#include <string>

namespace qb {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the folder; false when another copy holds it (or the
  // folder cannot be opened).
  bool Acquire(const std::string& folder = ".");

 private:
  int fd_ = -1;
};

}  // namespace qb
