#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& bytes, mode_t bits = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_EQ(chmod(path.c_str(), bits), 0);
}

mode_t Bits(const fs::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Every entry of the folder, hidden ones too.
std::vector<std::string> Entries(const fs::path& dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary's first choice of name for `name` in this process.
std::string FirstTemporary(const std::string& name) { return "." + name + "." + std::to_string(getpid()) + ".part"; }

// Whose permission bits a committed file takes: the file replaced, else the one named, else
// the umask's default; OpenWithBits sets them whatever was there.
TEST(AtomicFile, ReplacesTheTargetWholeWithTheRightBits) {
  TempDir dir;
  Put("card.dat", "cards", 0600);
  Put("old.txt", "the old text", 0640);
  Put("wide.txt", "open to all", 0666);
  const mode_t saved_umask = umask(022);
  struct Case {
    const char* target;
    const char* bits_like;
    int exact_bits;  // -1: Open, else OpenWithBits
    mode_t expected;
  };
  const Case cases[] = {
      {"old.txt", "card.dat", -1, 0640},  // the replaced file's bits win
      {"new.txt", "card.dat", -1, 0600},  // none replaced: the card file's
      {"plain.txt", "", -1, 0644},        // nothing to go by: 0666 less the umask
      {"gone.txt", "missing.dat", -1, 0644},
      {"wide.txt", "", 0600, 0600},       // exact bits narrow a wider old file
  };
  for (const Case& c : cases) {
    AtomicFile file;
    const bool opened = c.exact_bits < 0 ? file.Open(c.target, c.bits_like)
                                          : file.OpenWithBits(c.target, static_cast<mode_t>(c.exact_bits));
    ASSERT_TRUE(opened) << c.target;
    ASSERT_TRUE(file.Write("new "));
    ASSERT_TRUE(file.Write(std::string(100000, 'x')));
    std::fputs(" end", file.stream());
    EXPECT_TRUE(file.Commit()) << c.target;
    EXPECT_EQ(file.error(), 0);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(Read(c.target), "new " + std::string(100000, 'x') + " end") << c.target;
    EXPECT_EQ(Bits(c.target), c.expected) << c.target;
  }
  umask(saved_umask);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"card.dat", "gone.txt", "new.txt", "old.txt", "plain.txt",
                                                 "wide.txt"}));
}

// A link at the target is itself replaced; one planted at the temporary's name is passed by.
// The file a link points to is never written.
TEST(AtomicFile, NeverWritesThroughALink) {
  TempDir dir;
  Put("victim", "untouched", 0600);
  fs::create_symlink("victim", "target.txt");
  fs::create_symlink("victim", FirstTemporary("other.txt"));
  for (const char* target : {"target.txt", "other.txt"}) {
    AtomicFile file;
    ASSERT_TRUE(file.Open(target, "victim")) << target;
    ASSERT_TRUE(file.Write("written"));
    ASSERT_TRUE(file.Commit()) << target;
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "written");
  }
  EXPECT_EQ(Read("victim"), "untouched");
  EXPECT_TRUE(fs::is_symlink(FirstTemporary("other.txt")));  // someone else's, left alone
  EXPECT_EQ(Entries(), (std::vector<std::string>{FirstTemporary("other.txt"), "other.txt", "target.txt", "victim"}));
}

// Destroyed or abandoned without a Commit, nothing is left but the old target.
TEST(AtomicFile, AbandonedLeavesNothing) {
  TempDir dir;
  Put("keep.txt", "as it was");
  {
    AtomicFile file;
    ASSERT_TRUE(file.Open("keep.txt"));
    ASSERT_TRUE(file.Write("half"));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(Entries().size(), 2u);  // the temporary beside it
  }
  AtomicFile file;
  ASSERT_TRUE(file.Open("new.txt"));
  ASSERT_TRUE(file.Write("half"));
  file.Abandon();
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.error(), EBADF);
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.txt"});
  EXPECT_EQ(Read("keep.txt"), "as it was");
}

// A file that cannot be begun or written says why; the target stays as it was and nothing is
// left beside it.
TEST(AtomicFile, AFailureIsReportedAndTheTargetUntouched) {
  TempDir dir;
  Put("old.txt", "the good copy");
  fs::create_directory("folder");
  AtomicFile file;
  EXPECT_FALSE(file.Open("no/such/folder/x.txt"));
  EXPECT_EQ(file.error(), ENOENT);
  EXPECT_FALSE(file.Open("old.txt/x.txt"));
  EXPECT_EQ(file.error(), ENOTDIR);
  EXPECT_FALSE(file.Open("folder"));
  EXPECT_EQ(file.error(), EISDIR);
  EXPECT_FALSE(file.Write("x"));
  EXPECT_FALSE(file.is_open());
  if (geteuid() != 0) {  // the superuser writes in any folder
    ASSERT_EQ(chmod("folder", 0555), 0);
    EXPECT_FALSE(file.Open("folder/x.txt"));
    EXPECT_EQ(file.error(), EACCES);
    ASSERT_EQ(chmod("folder", 0755), 0);
  }

  // A full disk, stood in for by a file size limit.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_TRUE(file.Open("old.txt"));
  const bool wrote = file.Write(std::string(5000, 'x'));
  const bool committed = file.Commit();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, was);
  EXPECT_FALSE(wrote && committed);
  EXPECT_EQ(file.error(), EFBIG);
  EXPECT_EQ(Read("old.txt"), "the good copy");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "old.txt"}));
}

// A device cannot be replaced by a file: it is written in place and stays a device.
TEST(AtomicFile, WritesADeviceInPlace) {
  AtomicFile file;
  ASSERT_TRUE(file.Open("/dev/null"));
  ASSERT_TRUE(file.Write("gone"));
  EXPECT_TRUE(file.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  ASSERT_TRUE(file.Open("/dev/full"));
  file.Write(std::string(10000, 'x'));
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(file.error(), ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace qb
