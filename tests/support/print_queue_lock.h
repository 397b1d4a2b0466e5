// PrintQueueLock: held by a test while it uses the shared test print queue, so that a test that
// takes the queue off line never meets another test's job (test programs run in parallel).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qb::test {

class PrintQueueLock {
 public:
  PrintQueueLock() : fd_(::open("/tmp/qb-print-queue-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~PrintQueueLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  PrintQueueLock(const PrintQueueLock&) = delete;
  PrintQueueLock& operator=(const PrintQueueLock&) = delete;

 private:
  int fd_;
};

}  // namespace qb::test
