/*
 * Checks that an InputFile can be read again from its start whatever it was opened on: a named
 * file, a pipe or a redirected standard input, the last two under the name "-". The standard input
 * tests put a descriptor in place of 0 only while Open runs, then close it, so the later reads
 * must work without it.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "support/env_var.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

std::string All(std::istream& in) { return std::string(std::istreambuf_iterator<char>(in), {}); }

// Standard input replaced by `fd` for the life of the object.
class StdinFrom {
 public:
  // The original descriptor 0 is duplicated before dup2 replaces it; the destructor needs that
  // duplicate to put it back.
  explicit StdinFrom(int fd) : saved_(dup(0)) { dup2(fd, 0); }
  ~StdinFrom() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(InputFile, AFileIsReadFromItsStartAsOftenAsAsked) {
  TempDir dir;
  const std::string bytes = std::string(200000, 'a') + "\nend";
  std::ofstream("in.txt", std::ios::binary) << bytes;
  InputFile in;
  ASSERT_TRUE(in.Open((dir.path() / "in.txt").string()));
  EXPECT_EQ(All(in.stream()), bytes);
  EXPECT_EQ(All(in.Rewind()), bytes);
  // The 200000 letters fill offsets 0 to 199999, so reading from 199999 gives the last "a" and the
  // ending.
  in.stream().seekg(199999);
  EXPECT_EQ(All(in.stream()), "a\nend");
  EXPECT_EQ(in.error(), 0);
}

TEST(InputFile, StandardInputFromAPipeIsKeptToBeReadAgain) {
  TempDir dir;
  test::EnvVar tmp("TMPDIR", dir.path().string());
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string bytes = "Last Name\nAl\nBo\n";
  ASSERT_EQ(write(pipe_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // With no writer left, the reader meets end of file after the 16 bytes instead of waiting for
  // more.
  close(pipe_fds[1]);
  InputFile in;
  {
    StdinFrom from(pipe_fds[0]);
    ASSERT_TRUE(in.Open("-"));
  }
  close(pipe_fds[0]);
  EXPECT_EQ(All(in.stream()), bytes);
  EXPECT_EQ(All(in.Rewind()), bytes);
  EXPECT_EQ(in.error(), 0);
}

TEST(InputFile, StandardInputFromAFileIsReadFromWhereItStood) {
  TempDir dir;
  std::ofstream("in.txt", std::ios::binary) << "skipped|kept";
  const int fd = open("in.txt", O_RDONLY);
  // "skipped|" is 8 bytes long, so the descriptor stands at "kept"; Rewind must return to that
  // point and not to offset 0.
  ASSERT_EQ(lseek(fd, 8, SEEK_SET), 8);
  InputFile in;
  {
    StdinFrom from(fd);
    ASSERT_TRUE(in.Open("-"));
  }
  close(fd);
  EXPECT_EQ(All(in.stream()), "kept");
  EXPECT_EQ(All(in.Rewind()), "kept");
}

TEST(InputFile, AFolderOrAMissingFileIsNotOpened) {
  TempDir dir;
  InputFile in;
  EXPECT_FALSE(in.Open(dir.path().string()));
  EXPECT_EQ(in.error(), EISDIR);
  EXPECT_FALSE(in.Open((dir.path() / "missing").string()));
  EXPECT_EQ(in.error(), ENOENT);
}

}  // namespace
}  // namespace qb
