#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "index_test_util.h"
#include "index_tree_check.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

// Filling an index in a pool of its own gives the same results and the same bytes as the same
// calls through the shared pool, whatever the sizes of the two pools.
class IndexFillTest : public test::IndexTest {
 protected:
  // Both files get the same calls: "plain.ndx" through the shared pool, "fill.ndx" inside a
  // fill. Keys of 40 bytes (10 per node) over a few hundred texts: deep trees, many splits and
  // bitmap moves, runs of equal keys; some numbers come again, so InsertKey's own deletion runs.
  void Fill(int steps, std::uint32_t seed, bool scan_on_the_way) {
    store.CreateIndexFile("plain.ndx", 40, kKeyString);
    store.CreateIndexFile("fill.ndx", 40, kKeyString);
    store.BeginIndexFill("fill.ndx");
    std::mt19937 rng(seed);
    for (int step = 1; step <= steps; ++step) {
      const RecordNumber r = RecordNumber(rng() % 5000 + 1);
      const std::vector<std::uint8_t> key = test::TextKey("k" + std::to_string(rng() % 300), 40);
      store.InsertKey("plain.ndx", r, key);
      store.InsertKey("fill.ndx", r, key);
      if (scan_on_the_way && step % 500 == 0) {
        const std::uint8_t condition = std::uint8_t(step / 500 % 7);
        ASSERT_EQ(Scan("fill.ndx", "k150", 40, condition), Scan("plain.ndx", "k150", 40, condition));
        ASSERT_EQ(Range("fill.ndx", "7", 1, 0), Range("plain.ndx", "7", 1, 0));
      }
    }
    store.EndIndexFill();
  }
};

TEST_F(IndexFillTest, WritesTheBytesOfPlainInsertionForAnyPoolSizes) {
  struct Sizes {
    std::uint16_t shared, fill;  // fill 0: from the available memory
  };
  for (Sizes sizes : {Sizes{256, 0}, Sizes{3, 0}, Sizes{256, 3}, Sizes{20000, 40}}) {
    SCOPED_TRACE("shared " + std::to_string(sizes.shared) + ", fill " + std::to_string(sizes.fill));
    store.SetMaxBufferPages(sizes.shared);
    SettingsOf(store) = {.fill_page_limit = sizes.fill};
    Fill(4000, 5, sizes.fill == 0);
    test::TreeCheck tree;
    ASSERT_TRUE(test::CheckTree(store, "fill.ndx", 40, kKeyString, &tree));
    EXPECT_GT(tree.height, 3);
    EXPECT_TRUE(test::SameBytes(Flushed("fill.ndx"), Flushed("plain.ndx")));
  }
  EXPECT_TRUE(console.lines.empty());
}

// What the engine knows of the file (which numbers it holds) passes to the shared engine, so
// that inserting numbers already present after the fill still moves their entries.
TEST_F(IndexFillTest, InsertionsAfterTheFillContinueAsWithoutIt) {
  Fill(3000, 9, false);
  std::mt19937 rng(3);
  for (int step = 0; step < 1500; ++step) {
    const RecordNumber r = RecordNumber(rng() % 5000 + 1);
    const std::vector<std::uint8_t> key = test::TextKey("k" + std::to_string(rng() % 300), 40);
    for (const char* name : {"plain.ndx", "fill.ndx"}) {
      if (step % 4 == 0) {
        store.DeleteKey(name, r, key);
      } else {
        store.InsertKey(name, r, key);
      }
    }
  }
  EXPECT_TRUE(test::SameBytes(Flushed("fill.ndx"), Flushed("plain.ndx")));
}

// The fill leaves the shared pool's pages alone, and a flush during the fill (as at a
// shutdown) writes the fill's pages too.
TEST_F(IndexFillTest, KeepsTheSharedPoolsPagesAndFlushesWithIt) {
  store.SetMaxBufferPages(16);
  PoolOf(store).CreateStoreFile("other.dat");
  std::array<std::uint8_t, 512> page{};
  page.fill(0x5A);
  PoolOf(store).WritePage("other.dat", 1, page.data());
  store.CreateIndexFile("plain.ndx", 26, kKeyString);
  store.CreateIndexFile("fill.ndx", 26, kKeyString);
  store.BeginIndexFill("fill.ndx");
  for (RecordNumber r = 1; r <= 2000; ++r)
    store.InsertKey("fill.ndx", r, test::TextKey(std::to_string(r * 7919 % 1000), 26));
  EXPECT_TRUE(PoolOf(store).IsDirty("other.dat", 1));
  EXPECT_FALSE(PoolOf(store).IsHeld("fill.ndx", 0));

  for (RecordNumber r = 1; r <= 2000; ++r)
    store.InsertKey("plain.ndx", r, test::TextKey(std::to_string(r * 7919 % 1000), 26));
  store.FlushAllBuffers();
  const std::vector<std::uint8_t> on_disk = FileBytes("fill.ndx");
  EXPECT_TRUE(test::SameBytes(on_disk, FileBytes("plain.ndx")));
  store.EndIndexFill();
  EXPECT_TRUE(test::SameBytes(FileBytes("fill.ndx"), on_disk));
}

}  // namespace
}  // namespace qb
