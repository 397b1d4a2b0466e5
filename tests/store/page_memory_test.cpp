// A large pool whose slabs come from regions backed by large pages against one whose slabs
// are all allocated one by one: the same bytes read, the same pages held and dirty, and the
// same files, with memory given back and taken again among the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::RecordingConsole;

class PageMemoryTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    for (RecordStore* s : {&own, &regions}) s->SetMaxOpenFiles(4);
    PoolOf(own).SetLargePagesFrom(std::size_t(-1));
    PoolOf(regions).SetLargePagesFrom(64);  // 2 MiB of slabs of its own, then regions
  }
  RecordingConsole console;
  RecordStore own{&console, 7};
  RecordStore regions{&console, 7};
};

// Names of equal length and character sum, so that both pools place pages in the same buckets.
const char* const kOwn[3] = {"ab.dat", "cd.dat", "ef.dat"};
const char* const kRegions[3] = {"ba.dat", "dc.dat", "fe.dat"};
constexpr std::int32_t kPages = 6000;  // per file: more than the first slabs of its own hold

TEST_F(PageMemoryTest, RandomStepsWithMemoryGivenBackAgree) {
  for (int f = 0; f < 3; ++f) {
    PutFileBytes(kOwn[f], std::vector<std::uint8_t>(std::size_t(kPages) * 512, 3));
    PutFileBytes(kRegions[f], std::vector<std::uint8_t>(std::size_t(kPages) * 512, 3));
  }
  for (RecordStore* s : {&own, &regions}) s->SetMaxBufferPages(12000);
  std::mt19937 rng(2024);
  std::vector<std::uint8_t> bytes(512);
  std::uint8_t a[512], b[512];
  std::uint32_t most_held = 0;
  for (int step = 0; step < 60000; ++step) {
    const int f = int(rng() % 3), op = step % 7500 == 7499 ? 980 : int(rng() % 980);
    const std::int32_t p = std::int32_t(rng() % kPages);
    most_held = std::max(most_held, PoolOf(regions).buffers_held());
    if (op < 400) {
      PoolOf(own).ReadPage(kOwn[f], p, a);
      PoolOf(regions).ReadPage(kRegions[f], p, b);
      ASSERT_EQ(0, std::memcmp(a, b, 512)) << step;
    } else if (op < 900) {
      for (auto& x : bytes) x = std::uint8_t(rng());
      PoolOf(own).WritePage(kOwn[f], p, bytes.data());
      PoolOf(regions).WritePage(kRegions[f], p, bytes.data());
    } else if (op < 960) {
      PoolOf(own).DropPage(kOwn[f], p);
      PoolOf(regions).DropPage(kRegions[f], p);
    } else if (op < 965) {
      own.FlushAllBuffers();
      regions.FlushAllBuffers();
    } else if (op == 980) {
      // A file's pages leave the pool and the memory they held goes back, to be taken again.
      for (RecordStore* s : {&own, &regions}) {
        const char* name = s == &own ? kOwn[f] : kRegions[f];
        s->FlushFileBuffers(name);
        s->DropFileBuffers(name);
        PoolOf(*s).ReleaseSpareMemory();
      }
      ASSERT_EQ(PoolOf(own).buffers_held(), PoolOf(regions).buffers_held()) << step;
    } else if (op < 972) {
      const std::uint16_t limit = std::uint16_t(5000 + rng() % 9000);
      own.SetMaxBufferPages(limit);
      regions.SetMaxBufferPages(limit);
    }
    if (step % 500 == 0) {
      for (std::int32_t q = std::int32_t(rng() % 97); q < kPages; q += 97) {
        ASSERT_EQ(PoolOf(own).IsHeld(kOwn[f], q), PoolOf(regions).IsHeld(kRegions[f], q)) << step;
        ASSERT_EQ(PoolOf(own).IsDirty(kOwn[f], q), PoolOf(regions).IsDirty(kRegions[f], q)) << step;
      }
    }
  }
  EXPECT_GT(most_held, 4096);  // the regions were in use
  own.FlushAllBuffers();
  regions.FlushAllBuffers();
  for (int f = 0; f < 3; ++f) EXPECT_EQ(FileBytes(kOwn[f]), FileBytes(kRegions[f])) << f;
  EXPECT_TRUE(console.lines.empty());
}

// Every slab given back, then the pool filled again: the memory taken again reads as the files
// say, whether it came from a region or not.
TEST_F(PageMemoryTest, APoolEmptiedAndFilledAgainReadsItsFiles) {
  PutFileBytes(kRegions[0], std::vector<std::uint8_t>(std::size_t(kPages) * 512, 9));
  regions.SetMaxBufferPages(kPages);
  for (std::int32_t p = 0; p < kPages; ++p) {
    std::vector<std::uint8_t> page(512, std::uint8_t(p));
    PoolOf(regions).WritePage(kRegions[0], p, page.data());
  }
  regions.FlushAllBuffers();
  regions.SetMaxBufferPages(1);
  regions.SetMaxBufferPages(kPages);
  PoolOf(regions).ReleaseSpareMemory();
  EXPECT_EQ(PoolOf(regions).buffers_held(), 1);
  std::uint8_t page[512];
  for (std::int32_t p = kPages - 1; p >= 0; --p) {
    PoolOf(regions).ReadPage(kRegions[0], p, page);
    ASSERT_EQ(page[0], std::uint8_t(p)) << p;
    ASSERT_EQ(page[511], std::uint8_t(p)) << p;
  }
  EXPECT_EQ(PoolOf(regions).buffers_held(), kPages);
  EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace qb
