// Shifting pages by giving buffers new pages against shifting them by copying: the same
// bytes read, the same pages held and dirty, and the same files, whatever the pool holds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::RecordingConsole;

class PageMoveTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    for (RecordStore* s : {&copying, &moving}) s->SetMaxOpenFiles(4);
    PoolOf(copying).SetMovePages(false);
  }
  RecordingConsole console;
  RecordStore copying{&console, 7};
  RecordStore moving{&console, 7};
};

// Names of equal length and character sum, so that both pools place pages in the same buckets.
const char* const kCopying[2] = {"ab.dat", "cd.dat"};
const char* const kMoving[2] = {"ba.dat", "dc.dat"};

TEST_F(PageMoveTest, RandomShiftsAmongReadsWritesAndDropsAgree) {
  for (int f = 0; f < 2; ++f) {
    PutFileBytes(kCopying[f], std::vector<std::uint8_t>(20 * 512, 1));
    PutFileBytes(kMoving[f], std::vector<std::uint8_t>(20 * 512, 1));
  }
  std::int32_t last[2] = {15, 15};  // each file's last page
  std::mt19937 rng(77);
  int moved = 0;
  for (int step = 0; step < 6000; ++step) {
    const int f = int(rng() % 2), op = int(rng() % 100);
    const std::int32_t p = std::int32_t(rng() % std::uint32_t(last[f] + 1));
    std::uint8_t a[512], b[512];
    if (op < 30) {
      PoolOf(copying).ReadPage(kCopying[f], p, a);
      PoolOf(moving).ReadPage(kMoving[f], p, b);
      ASSERT_EQ(0, std::memcmp(a, b, 512)) << step;
    } else if (op < 60) {
      std::vector<std::uint8_t> bytes(512);
      for (auto& x : bytes) x = std::uint8_t(rng());
      PoolOf(copying).WritePage(kCopying[f], p, bytes.data());
      PoolOf(moving).WritePage(kMoving[f], p, bytes.data());
    } else if (op < 68) {
      PoolOf(copying).DropPage(kCopying[f], p);
      PoolOf(moving).DropPage(kMoving[f], p);
    } else if (op < 70) {
      copying.FlushAllBuffers();
      moving.FlushAllBuffers();
    } else if (op < 73) {
      const std::uint16_t limit = std::uint16_t(4 + rng() % 80);
      copying.SetMaxBufferPages(limit);
      moving.SetMaxBufferPages(limit);
    } else if (op < 74) {
      copying.SetWriteThrough(true);
      moving.SetWriteThrough(true);
    } else if (op < 82) {
      copying.SetWriteThrough(false);
      moving.SetWriteThrough(false);
    } else if (last[f] < 600) {
      // A range of 1 to 30 pages at the file's end moved up by 1 to 12.
      const std::int32_t d = std::int32_t(1 + rng() % 12);
      std::int32_t f1 = std::max(4, last[f] - std::int32_t(rng() % 30)), l1 = last[f];
      std::int32_t f2 = f1, l2 = l1;
      if (rng() % 10 < 7)  // mostly the range was just read, as a bitmap is
        for (std::int32_t q = f1; q <= l1; ++q) {
          PoolOf(copying).ReadPage(kCopying[f], q, a);
          PoolOf(moving).ReadPage(kMoving[f], q, b);
        }
      ShiftPages(PoolOf(copying), kCopying[f], f1, l1, d);
      if (PoolOf(moving).MovePagesUp(kMoving[f], f2, l2, d)) {
        f2 += d;
        l2 += d;
        ++moved;
      } else {
        ShiftPages(PoolOf(moving), kMoving[f], f2, l2, d);
      }
      ASSERT_EQ(f1, f2);
      ASSERT_EQ(l1, l2);
      last[f] = l1;
    }
    // Which pages the two hold, and which of them are dirty, stay the same (a difference,
    // once there, stays: looking after every shift and every fifth step finds it).
    if (op < 82 && step % 5 != 0) continue;
    for (int g = 0; g < 2; ++g)
      for (std::int32_t q = 0; q <= last[g] + 12; ++q) {
        ASSERT_EQ(PoolOf(copying).IsHeld(kCopying[g], q), PoolOf(moving).IsHeld(kMoving[g], q)) << step << " " << q;
        ASSERT_EQ(PoolOf(copying).IsDirty(kCopying[g], q), PoolOf(moving).IsDirty(kMoving[g], q)) << step << " " << q;
      }
  }
  EXPECT_GT(moved, 50);
  copying.FlushAllBuffers();
  moving.FlushAllBuffers();
  for (int f = 0; f < 2; ++f) EXPECT_EQ(FileBytes(kCopying[f]), FileBytes(kMoving[f])) << f;
}

}  // namespace
}  // namespace qb
