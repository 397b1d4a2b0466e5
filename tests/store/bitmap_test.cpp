#include "store/bitmap.h"

#include <gtest/gtest.h>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::PageBytes;

class BitmapTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    store.SetMaxOpenFiles(4);
    PoolOf(store).CreateStoreFile("b.ndx");
    for (int p = 0; p < 4; ++p)
      PoolOf(store).WritePage("b.ndx", p, PageBytes().At(0, {std::uint8_t(p + 1)}).bytes.data());
  }
  std::vector<std::uint8_t> Page(int p) {
    std::vector<std::uint8_t> out(512);
    PoolOf(store).ReadPage("b.ndx", p, out.data());
    return out;
  }
  test::RecordingConsole console;
  RecordStore store{&console, 3};
};

TEST_F(BitmapTest, BitsLieTopBitFirstInConsecutiveBytesAndPages) {
  // Page 3 is the only bitmap page.
  PoolOf(store).WritePage("b.ndx", 3, PageBytes().bytes.data());
  for (std::int32_t n : {1, 2, 8, 9, 4096}) SetUseBit(PoolOf(store), "b.ndx", 3, n, 1);
  std::vector<std::uint8_t> page = Page(3);
  EXPECT_EQ(page[0], 0xC1);  // numbers 1, 2 and 8
  EXPECT_EQ(page[1], 0x80);  // number 9
  EXPECT_EQ(page[511], 0x01);
  EXPECT_EQ(GetUseBit(PoolOf(store), "b.ndx", 3, 8), 1);
  EXPECT_EQ(GetUseBit(PoolOf(store), "b.ndx", 3, 7), 0);
  SetUseBit(PoolOf(store), "b.ndx", 3, 8, 0);
  EXPECT_EQ(Page(3)[0], 0xC0);
  EXPECT_EQ(GetUseBit(PoolOf(store), "b.ndx", 3, 0), 0);
}

TEST_F(BitmapTest, ClaimNumberReturnsTheNextFreeNumberAndGrowsTheBitmapWhenFull) {
  PoolOf(store).WritePage("b.ndx", 3, PageBytes().At(0, {0xFF, 0xF3}).bytes.data());
  std::int32_t last = 3;
  // 13 and 14 are free: claiming 13 leaves 14 the lowest free number.
  EXPECT_EQ(ClaimNumber(PoolOf(store), "b.ndx", 3, last, 13), 14);
  EXPECT_EQ(Page(3)[1], 0xFB);
  // Claiming 14 fills its byte: the scan goes on to the next one.
  EXPECT_EQ(ClaimNumber(PoolOf(store), "b.ndx", 3, last, 14), 17);
  EXPECT_EQ(last, 3);
  // Fill the page: claiming its last number adds a zero page at the end of the file.
  std::vector<std::uint8_t> full(512, 0xFF);
  full[511] = 0xFE;
  PoolOf(store).WritePage("b.ndx", 3, full.data());
  EXPECT_EQ(ClaimNumber(PoolOf(store), "b.ndx", 3, last, 4096), 4097);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(Page(4), PageBytes().bytes);
}

TEST_F(BitmapTest, ShiftPagesMovesTheRangeUpAndZeroesWhatItLeaves) {
  std::int32_t first = 2, last = 3;
  store.FlushAllBuffers();
  ShiftPages(PoolOf(store), "b.ndx", first, last, 3);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(last, 6);
  EXPECT_EQ(Page(5)[0], 3);
  EXPECT_EQ(Page(6)[0], 4);
  EXPECT_EQ(Page(2), PageBytes().bytes);
  EXPECT_EQ(Page(3), PageBytes().bytes);
  EXPECT_EQ(Page(1)[0], 2);
  // The first write, of the old last page, reached the file at once; write-through is off again.
  EXPECT_EQ(FileSize("b.ndx"), 7 * 512);
  EXPECT_FALSE(PoolOf(store).WriteThrough());
}

TEST_F(BitmapTest, GrowthDistanceByFirstPageAndUnit) {
  struct Case {
    std::int32_t first, unit, distance;
  } cases[] = {{1, 1, 1}, {4, 1, 1}, {5, 1, 3}, {10, 1, 3}, {11, 1, 5}, {400, 1, 5}, {3, 2, 2}, {7, 2, 6}, {12, 2, 10}};
  for (const Case& c : cases) EXPECT_EQ(GrowthDistance(c.first, c.unit), c.distance) << c.first << " " << c.unit;
}

}  // namespace
}  // namespace qb
