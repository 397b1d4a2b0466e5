/*
 * Checks CopyFileWhole from outside, by the Status it returns and by what the folder holds
 * afterwards. The helpers write, read and list files by relative name, so they work on the TempDir
 * each test opens first. Comparing the whole sorted listing, not just the target, is what reveals
 * a leftover partial file.
 */
#include "platform/file_copy.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the caller goes on.
void Put(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file that cannot be examined gives 07777, which differs from the modes expected here, so a
// missing copy fails the comparison. Links are followed.
mode_t Bits(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 ? st.st_mode & 07777 : 07777u;
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CopyFileWhole, CopiesOrSaysWhyNot) {
  TempDir dir;
  Put("src.dat", std::string(5000, 'x') + "end");
  fs::create_directories("folder");
  struct Case {
    const char* source;
    const char* target;
    Status::Kind kind;
    int system_error;
    const char* message;
  };
  // Each failing row stops at a different step. A folder can be opened for reading and refuses
  // only the read, hence kReadFailed with EISDIR and not kOpenFailed; /dev/full opens as a target
  // but refuses the bytes.
  const Case cases[] = {
      {"src.dat", "copy.dat", Status::Kind::kOk, 0, ""},
      {"missing.dat", "t.dat", Status::Kind::kOpenFailed, ENOENT, "cannot open missing.dat: No such file or directory"},
      {"src.dat", "nodir/t.dat", Status::Kind::kCreateFailed, ENOENT,
       "cannot create nodir/t.dat: No such file or directory"},
      {"folder", "f.dat", Status::Kind::kReadFailed, EISDIR, "cannot read folder: Is a directory"},
      {"src.dat", "/dev/full", Status::Kind::kWriteFailed, ENOSPC, "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    const Status copied = CopyFileWhole(c.source, c.target);
    EXPECT_EQ(copied.kind(), c.kind) << c.source << " to " << c.target;
    EXPECT_EQ(copied.system_error(), c.system_error) << c.source << " to " << c.target;
    EXPECT_EQ(copied.message(), c.message);
  }
  EXPECT_EQ(Read("copy.dat"), std::string(5000, 'x') + "end");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"copy.dat", "folder", "src.dat"}));  // nothing partial
}

// A copy that runs out of room (a file size limit stands in for a full disk) leaves the old
// target as it was and nothing partial beside it.
TEST(CopyFileWhole, AFailedCopyLeavesTheOldTargetWhole) {
  TempDir dir;
  Put("src.dat", std::string(5000, 'x'));
  Put("old.dat", "the good copy of before");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, it lets the write
  // fail with EFBIG instead.
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, below the 5000 bytes of the source. The hard limit stays, so
  // the old value can be restored without privileges.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status copied = CopyFileWhole("src.dat", "old.dat");
  // Restored before the checks, because the second copy below needs room for all 5000 bytes.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, was);
  EXPECT_EQ(copied.kind(), Status::Kind::kWriteFailed);
  EXPECT_EQ(copied.system_error(), EFBIG);
  EXPECT_EQ(Read("old.dat"), "the good copy of before");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"old.dat", "src.dat"}));
  // Once there is room the copy replaces it.
  EXPECT_TRUE(CopyFileWhole("src.dat", "old.dat").ok());
  EXPECT_EQ(Read("old.dat"), std::string(5000, 'x'));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"old.dat", "src.dat"}));
}

// A copy has the source's permission bits, whether the target is new or was there before.
TEST(CopyFileWhole, ACopyKeepsTheSourcesPermissionBits) {
  TempDir dir;
  Put("private.dat", "cards");
  Put("old.bak", "older");
  ASSERT_EQ(chmod("private.dat", 0600), 0);
  // The old target starts out wider than the source, so keeping its 0644 would open the copy to
  // other users.
  ASSERT_EQ(chmod("old.bak", 0644), 0);
  EXPECT_TRUE(CopyFileWhole("private.dat", "new.bak").ok());
  EXPECT_EQ(Bits("new.bak"), 0600u);
  EXPECT_TRUE(CopyFileWhole("private.dat", "old.bak").ok());
  EXPECT_EQ(Bits("old.bak"), 0600u);
}

// A link at the target is replaced by the copy; the file it pointed to is never written.
TEST(CopyFileWhole, ReplacesALinkAndNotWhatItPointsTo) {
  TempDir dir;
  Put("src.dat", "cards");
  Put("elsewhere.dat", "not this one");
  fs::create_symlink("elsewhere.dat", "card.bak");
  EXPECT_TRUE(CopyFileWhole("src.dat", "card.bak").ok());
  // Reading card.bak alone proves little: a copy written through the link would read back as
  // "cards" too. The link test and the untouched elsewhere.dat tell the two apart.
  EXPECT_FALSE(fs::is_symlink("card.bak"));
  EXPECT_EQ(Read("card.bak"), "cards");
  EXPECT_EQ(Read("elsewhere.dat"), "not this one");
}

}  // namespace
}  // namespace qb
