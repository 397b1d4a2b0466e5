// A pool that writes the pages it gives up a batch at a time (write-behind) against one that
// writes each as it is given up: everything read through the pool is the same at every step,
// and the files are the same whenever both pools have flushed.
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

std::vector<std::uint8_t> Filled(std::uint8_t v) { return std::vector<std::uint8_t>(512, v); }

class WriteBehindTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    for (RecordStore* s : {&plain, &behind}) s->SetMaxOpenFiles(4);
    PoolOf(plain).SetWriteBehind(0, 1);
    PoolOf(behind).SetWriteBehind(1, 5);
  }
  std::vector<std::uint8_t> OnDisk(const std::string& name, int page) {
    std::vector<std::uint8_t> all = FileBytes(name);
    if (all.size() < std::size_t(page + 1) * 512) return {};
    return std::vector<std::uint8_t>(all.begin() + page * 512, all.begin() + (page + 1) * 512);
  }

  RecordingConsole console;
  RecordStore plain{&console, 7};
  RecordStore behind{&console, 7};
};

// Names of equal length and character sum, so that both pools place pages in the same buckets.
const char* const kPlain[3] = {"ab.dat", "cd.dat", "ef.dat"};
const char* const kBehind[3] = {"ba.dat", "dc.dat", "fe.dat"};

TEST_F(WriteBehindTest, RandomOperationsSeeTheSameBytesAndLeaveTheSameFiles) {
  for (int f = 0; f < 3; ++f) {
    PutFileBytes(kPlain[f], std::vector<std::uint8_t>(30 * 512, 0));
    PutFileBytes(kBehind[f], std::vector<std::uint8_t>(30 * 512, 0));
  }
  auto same_files = [&](int step) {
    for (int f = 0; f < 3; ++f) ASSERT_EQ(FileBytes(kPlain[f]), FileBytes(kBehind[f])) << "step " << step << " file " << f;
  };
  std::mt19937 rng(4242);
  for (RecordStore* s : {&plain, &behind}) s->SetMaxBufferPages(6);
  for (int step = 0; step < 30000; ++step) {
    const int f = int(rng() % 3), p = int(rng() % 40), op = int(rng() % 1000);
    std::uint8_t a[512], b[512];
    if (op < 350) {
      if (!PoolOf(plain).PageExists(kPlain[f], p)) continue;  // a read past the end ends the program
      PoolOf(plain).ReadPage(kPlain[f], p, a);
      PoolOf(behind).ReadPage(kBehind[f], p, b);
      ASSERT_EQ(0, std::memcmp(a, b, 512)) << step;
    } else if (op < 750) {
      const std::vector<std::uint8_t> bytes = Filled(std::uint8_t(rng()));
      PoolOf(plain).WritePage(kPlain[f], p, bytes.data());
      PoolOf(behind).WritePage(kBehind[f], p, bytes.data());
    } else if (op < 820) {
      PoolOf(plain).DropPage(kPlain[f], p);
      PoolOf(behind).DropPage(kBehind[f], p);
    } else if (op < 860) {
      ASSERT_EQ(PoolOf(plain).PageExists(kPlain[f], p + 10), PoolOf(behind).PageExists(kBehind[f], p + 10))
          << step;
    } else if (op < 880) {
      ASSERT_EQ(PoolOf(plain).PagesInFile(kPlain[f]), PoolOf(behind).PagesInFile(kBehind[f])) << step;
    } else if (op < 900) {
      if (!PoolOf(plain).PageExists(kPlain[f], p)) continue;
      PoolOf(plain).PeekPage(kPlain[f], p, a);
      PoolOf(behind).PeekPage(kBehind[f], p, b);
      ASSERT_EQ(0, std::memcmp(a, b, 512)) << step;
    } else if (op < 930) {
      plain.FlushAllBuffers();
      behind.FlushAllBuffers();
      same_files(step);
    } else if (op < 950) {
      plain.FlushFileBuffers(kPlain[f]);
      behind.FlushFileBuffers(kBehind[f]);
      ASSERT_EQ(FileBytes(kPlain[f]), FileBytes(kBehind[f])) << step;
    } else if (op < 970) {
      const std::uint16_t limit = std::uint16_t(1 + rng() % 12);
      plain.SetMaxBufferPages(limit);
      behind.SetMaxBufferPages(limit);
    } else if (op < 985) {
      plain.DropFileBuffers(kPlain[f]);
      behind.DropFileBuffers(kBehind[f]);
    } else if (op < 990) {
      // A write that must reach the file at once, over a page that may be waiting.
      const std::vector<std::uint8_t> bytes = Filled(std::uint8_t(rng()));
      for (RecordStore* s : {&plain, &behind}) s->SetWriteThrough(true);
      PoolOf(plain).WritePage(kPlain[f], p, bytes.data());
      PoolOf(behind).WritePage(kBehind[f], p, bytes.data());
      for (RecordStore* s : {&plain, &behind}) s->SetWriteThrough(false);
    } else {
      PoolOf(plain).CreateStoreFile(kPlain[f]);
      PoolOf(behind).CreateStoreFile(kBehind[f]);
      ASSERT_EQ(FileSize(kBehind[f]), 0) << step;
    }
  }
  plain.FlushAllBuffers();
  behind.FlushAllBuffers();
  same_files(-1);
}

TEST_F(WriteBehindTest, PagesGivenUpReachTheFileTogetherOrWhenTheFileIsLookedAt) {
  PoolOf(behind).SetWriteBehind(1, 3);
  PoolOf(behind).CreateStoreFile("ba.dat");
  behind.SetMaxBufferPages(2);
  for (int p = 0; p < 5; ++p) PoolOf(behind).WritePage("ba.dat", p, Filled(std::uint8_t(10 + p)).data());
  // Pages 0..2 were given up; they wait, three gathered.
  EXPECT_EQ(FileSize("ba.dat"), 0);
  PoolOf(behind).WritePage("ba.dat", 5, Filled(15).data());  // gives up page 3: the three are written
  EXPECT_EQ(FileSize("ba.dat"), 3 * 512);
  EXPECT_EQ(OnDisk("ba.dat", 2), Filled(12));
  EXPECT_TRUE(PoolOf(behind).PageExists("ba.dat", 3));
  EXPECT_EQ(PoolOf(behind).PagesInFile("ba.dat"), 4);  // written before the length is told
  EXPECT_EQ(OnDisk("ba.dat", 3), Filled(13));
}

TEST_F(WriteBehindTest, PagesWaitingAreWrittenWhenThePoolEndsAndForgottenWithAnErasedFile) {
  {
    RecordStore store{&console, 7};
    PoolOf(store).SetWriteBehind(1, 10);
    PoolOf(store).CreateStoreFile("gone.dat");
    PoolOf(store).CreateStoreFile("kept.dat");
    store.SetMaxBufferPages(1);
    PoolOf(store).WritePage("gone.dat", 0, Filled(1).data());
    PoolOf(store).WritePage("kept.dat", 0, Filled(2).data());  // gives up gone.dat page 0
    PoolOf(store).WritePage("kept.dat", 1, Filled(3).data());  // gives up kept.dat page 0
    store.EraseStoreFile("gone.dat");
    EXPECT_EQ(FileSize("kept.dat"), 0);
  }
  EXPECT_FALSE(Exists("gone.dat"));
  EXPECT_EQ(OnDisk("kept.dat", 0), Filled(2));  // page 1 was still held: lost, as dirty pages are
  EXPECT_EQ(FileSize("kept.dat"), 512);
}

}  // namespace
}  // namespace qb
