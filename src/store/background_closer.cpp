/*
 * Hands each descriptor to a new thread, joining the whole batch first when sixteen are held; the
 * destructor joins too, because destroying a joinable std::thread ends the program.
 */
#include "store/background_closer.h"

#include <unistd.h>

#include <system_error>

namespace qb {

BackgroundCloser::~BackgroundCloser() { Wait(); }

void BackgroundCloser::Close(int fd) {
  if (fd < 0) return;
  if (threads_.size() >= kMostThreads) Wait();
  try {
    threads_.emplace_back([fd] { ::close(fd); });
  } catch (const std::system_error&) {
    ::close(fd);  // no thread to be had: closed here
  }
}

void BackgroundCloser::Wait() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace qb
