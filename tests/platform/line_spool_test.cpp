#include "platform/line_spool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/env_var.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// Whether the process has a file open in `dir` (an unnamed one shows as "dir/#N (deleted)").
bool HoldsAFileIn(const std::filesystem::path& dir) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target.rfind(dir.string() + "/", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> SomeLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i) + std::string(i % 97, 'x'));
  lines[7] = "";
  lines[8] = "two\nlines\r\nand a NUL " + std::string(1, '\0');
  lines[2999] = std::string(70000, 'y');  // longer than the file's buffer
  return lines;
}

// Past a budget of 100 bytes the lines go to a temporary file, and come back in order, bytes
// and all, as often as asked; without a place for the file they stay in memory.
TEST(LineSpool, GivesBackEveryLineInOrderWhereverItWasKept) {
  TempDir dir;
  const std::vector<std::string> lines = SomeLines();
  for (const std::string& tmp : {dir.path().string(), (dir.path() / "missing").string()}) {
    test::EnvVar set("TMPDIR", tmp);
    LineSpool spool(100);
    for (const std::string& line : lines) spool.Add(line);
    EXPECT_EQ(spool.size(), lines.size()) << tmp;
    EXPECT_EQ(HoldsAFileIn(dir.path()), tmp == dir.path().string());
    EXPECT_EQ(spool.Lines(), lines) << tmp;
    // Lines added after reading back come after the others.
    spool.Add("after");
    std::vector<std::string> again = spool.Lines();
    ASSERT_EQ(again.size(), lines.size() + 1) << tmp;
    EXPECT_EQ(again.back(), "after") << tmp;
    // A spool moved keeps its lines.
    LineSpool moved = std::move(spool);
    EXPECT_EQ(moved.Lines(), again) << tmp;
  }
}

TEST(LineSpool, WithinTheBudgetNothingLeavesMemory) {
  test::EnvVar set("TMPDIR", "/nonexistent");
  LineSpool spool;
  EXPECT_TRUE(spool.empty());
  spool.Add("one");
  spool.Add("two");
  EXPECT_EQ(spool.Lines(), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
}  // namespace qb
