/*
 * Checks that a second lock on a folder is refused while the first lives, and that folders do not
 * affect each other.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace qb {
namespace {

TEST(InstanceLock, OneHolderPerFolderUntilReleased) {
  TempDir dir;
  {
    InstanceLock first;
    ASSERT_TRUE(first.Acquire());
    InstanceLock second;
    EXPECT_FALSE(second.Acquire());
    std::filesystem::create_directory("other");
    InstanceLock elsewhere;
    EXPECT_TRUE(elsewhere.Acquire("other"));
  }
  // Leaving the block destroyed the holders, which must release their locks and leave no file
  // behind.
  InstanceLock again;
  EXPECT_TRUE(again.Acquire());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "other"));
}

}  // namespace
}  // namespace qb
