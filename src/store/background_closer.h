// BackgroundCloser: closes descriptors on threads of its own and waits for every close it
// started before it is destroyed. The last close of a deleted file frees its pages in the
// system's cache and its blocks on disk, which for a file of tens of megabytes takes long
// enough to be worth not waiting for. Closes are not checked: they are for files deleted.
#pragma once

#include <thread>
#include <vector>

namespace qb {

class BackgroundCloser {
 public:
  BackgroundCloser() = default;
  ~BackgroundCloser();
  BackgroundCloser(const BackgroundCloser&) = delete;
  BackgroundCloser& operator=(const BackgroundCloser&) = delete;

  // Takes fd over and closes it soon; fd < 0 is ignored.
  void Close(int fd);
  // Returns once every close started has ended.
  void Wait();

 private:
  static constexpr std::size_t kMostThreads = 16;
  std::vector<std::thread> threads_;
};

}  // namespace qb
