// For the command-line tests: the folder's lock held as the full-screen program holds it, the
// deletions of their many-card files, and small byte edits for damaged files.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/card_folder.h"
#include "support/some_cards.h"

namespace qb::clitest {

// Holds the folder's lock as the full-screen program does while it runs.
class FolderHeld {
 public:
  explicit FolderHeld(const std::filesystem::path& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~FolderHeld() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// The deletions of the many-card files of these tests (test::ManyCards): every seventh card,
// from the seventh on.
inline const test::CardFileOptions kSeventhsDeleted{.deleted = test::EveryNth(7, 6)};

// Overwrites bytes of a file at `offset`.
inline void PatchFile(const std::filesystem::path& file, std::size_t offset, const std::string& bytes) {
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qb::clitest
