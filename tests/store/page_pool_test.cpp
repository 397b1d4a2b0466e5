#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <random>
#include <string>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::ExpectAbort;
using test::RecordingConsole;

std::vector<std::uint8_t> Filled(std::uint8_t v) { return std::vector<std::uint8_t>(512, v); }

class PagePoolTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    store.SetMaxOpenFiles(4);
  }
  std::vector<std::uint8_t> Read(const std::string& name, int page) {
    std::vector<std::uint8_t> out(512);
    PoolOf(store).ReadPage(name, page, out.data());
    return out;
  }
  void Write(const std::string& name, int page, std::uint8_t v) {
    PoolOf(store).WritePage(name, page, Filled(v).data());
  }
  // The bytes of page `page` as they are on disk.
  std::vector<std::uint8_t> OnDisk(const std::string& name, int page) {
    std::vector<std::uint8_t> all = FileBytes(name);
    if (all.size() < std::size_t(page + 1) * 512) return {};
    return std::vector<std::uint8_t>(all.begin() + page * 512, all.begin() + (page + 1) * 512);
  }
  // A page number of `name` whose bucket is `bucket`.
  static int PageInBucket(const std::string& name, int bucket) {
    for (int p = 0;; ++p)
      if (PagePool::BucketOf(name, p) == bucket) return p;
  }

  RecordingConsole console;
  RecordStore store{&console, 12345};
};

TEST_F(PagePoolTest, StartsWith256BuffersAndNoWriteThrough) {
  EXPECT_EQ(PoolOf(store).max_buffer_pages(), 256);
  EXPECT_FALSE(PoolOf(store).WriteThrough());
}

// Memory of buffers holding no page goes back; the pool goes on as if it had kept it, and what
// it held, dirty pages included, is untouched.
TEST_F(PagePoolTest, SpareMemoryGoesBackAndThePoolGoesOn) {
  store.SetMaxBufferPages(1000);
  PoolOf(store).CreateStoreFile("a.dat");
  PoolOf(store).CreateStoreFile("b.dat");
  for (int p = 0; p < 300; ++p) Write("a.dat", p, std::uint8_t(p));
  for (int p = 0; p < 100; ++p) Write("b.dat", p, std::uint8_t(200 - p));
  store.FlushFileBuffers("a.dat");
  store.DropFileBuffers("a.dat");  // most slabs now hold nothing
  PoolOf(store).ReleaseSpareMemory();
  EXPECT_EQ(PoolOf(store).buffers_held(), 100);
  for (int p = 0; p < 100; ++p) {
    ASSERT_TRUE(PoolOf(store).IsDirty("b.dat", p)) << p;
    ASSERT_EQ(Read("b.dat", p), Filled(std::uint8_t(200 - p))) << p;
  }
  // Buffers are had again, up to the limit, then given up oldest first as before.
  for (int p = 0; p < 300; ++p) ASSERT_EQ(Read("a.dat", p), Filled(std::uint8_t(p))) << p;
  for (int p = 300; p < 1200; ++p) Write("a.dat", p, std::uint8_t(p));
  EXPECT_EQ(PoolOf(store).buffers_held(), 1000);
  EXPECT_FALSE(PoolOf(store).IsHeld("b.dat", 0));
  EXPECT_EQ(OnDisk("b.dat", 7), Filled(193));  // written when given up
  store.FlushAllBuffers();
  for (int p = 0; p < 1200; p += 97) EXPECT_EQ(OnDisk("a.dat", p), Filled(std::uint8_t(p))) << p;
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(PagePoolTest, BucketIsPagePlusTheNameSumModulo199) {
  // "a.dat": 97 + 46 + 100 + 97 + 116 = 456.
  EXPECT_EQ(PagePool::BucketOf("a.dat", 0), 456 % 199);
  EXPECT_EQ(PagePool::BucketOf("a.dat", 141), (456 + 141) % 199);
  // The sum is taken as 16 bits.
  std::string long_name(300, char(0xFF));  // 300 × 255 = 76500, as 16 bits 10964
  EXPECT_EQ(PagePool::BucketOf(long_name, 0), 10964 % 199);
}

TEST_F(PagePoolTest, WithWriteThroughEveryWriteReachesTheFileAtOnce) {
  PoolOf(store).CreateStoreFile("a.dat");
  store.SetWriteThrough(true);
  Write("a.dat", 0, 1);
  EXPECT_EQ(OnDisk("a.dat", 0), Filled(1));
  Write("a.dat", 2, 3);
  EXPECT_EQ(FileSize("a.dat"), 3 * 512);
  EXPECT_EQ(OnDisk("a.dat", 2), Filled(3));
  EXPECT_FALSE(PoolOf(store).IsDirty("a.dat", 2));
}

TEST_F(PagePoolTest, WithoutWriteThroughAnEvictedPageIsWrittenExactlyOnceAtEviction) {
  PoolOf(store).CreateStoreFile("a.dat");
  PoolOf(store).CreateStoreFile("b.dat");
  store.SetMaxBufferPages(1);
  Write("a.dat", 0, 1);
  EXPECT_EQ(FileSize("a.dat"), 0);  // held, not written
  Write("b.dat", 0, 2);             // evicts a.dat page 0
  EXPECT_EQ(OnDisk("a.dat", 0), Filled(1));
  // Anything written to the file now would be overwritten by a second write of the page.
  PutFileBytes("a.dat", Filled(9));
  store.FlushAllBuffers();
  store.SetMaxBufferPages(5);
  store.FlushAllBuffers();
  EXPECT_EQ(OnDisk("a.dat", 0), Filled(9));
  EXPECT_EQ(OnDisk("b.dat", 0), Filled(2));
}

TEST_F(PagePoolTest, ACleanVictimIsNotWritten) {
  PutFileBytes("a.dat", Filled(1));
  store.SetMaxBufferPages(1);
  Read("a.dat", 0);
  PutFileBytes("a.dat", Filled(5));
  PoolOf(store).CreateStoreFile("b.dat");
  Write("b.dat", 0, 2);
  EXPECT_EQ(OnDisk("a.dat", 0), Filled(5));
}

TEST_F(PagePoolTest, TheVictimIsTheLeastRecentlyUsedPage) {
  PoolOf(store).CreateStoreFile("a.dat");
  store.SetMaxBufferPages(3);
  Write("a.dat", 0, 0);
  Write("a.dat", 1, 1);
  Write("a.dat", 2, 2);
  Read("a.dat", 0);     // page 1 is now the oldest
  Write("a.dat", 3, 3);
  EXPECT_TRUE(PoolOf(store).IsHeld("a.dat", 0));
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", 1));
  EXPECT_TRUE(PoolOf(store).IsHeld("a.dat", 2));
  EXPECT_EQ(OnDisk("a.dat", 1), Filled(1));
  Write("a.dat", 2, 22);  // a write is a use too: page 0 goes next
  Write("a.dat", 4, 4);
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", 0));
  EXPECT_EQ(PoolOf(store).buffers_held(), 3);
}

TEST_F(PagePoolTest, ReadPageReturnsWrittenDataThatWasNeverFlushed) {
  PutFileBytes("a.dat", Filled(1));
  Write("a.dat", 0, 7);
  EXPECT_EQ(Read("a.dat", 0), Filled(7));
  EXPECT_EQ(OnDisk("a.dat", 0), Filled(1));
}

TEST_F(PagePoolTest, DropForgetsPagesWithoutWritingThem) {
  PutFileBytes("a.dat", test::Concat({test::PageBytes().At(0, {1}), test::PageBytes().At(0, {2})}));
  Write("a.dat", 0, 7);
  Write("a.dat", 1, 8);
  PoolOf(store).DropPage("a.dat", 0);
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", 0));
  EXPECT_EQ(Read("a.dat", 0)[0], 1);
  store.DropFileBuffers("a.dat");
  EXPECT_EQ(PoolOf(store).buffers_held(), 0);
  EXPECT_EQ(Read("a.dat", 1)[0], 2);
  store.FlushAllBuffers();
  EXPECT_EQ(FileBytes("a.dat")[0], 1);
  PoolOf(store).DropPage("a.dat", 40);  // not held: nothing
  store.DropFileBuffers("never.dat");
}

TEST_F(PagePoolTest, TwoSpellingsOfOneFileAreTwoSetsOfPages) {
  PutFileBytes("a.dat", Filled(1));
  Write("a.dat", 0, 7);
  EXPECT_EQ(Read("./a.dat", 0), Filled(1));
  store.FlushAllBuffers();
  EXPECT_EQ(Read("./a.dat", 0), Filled(1));  // still the old copy under the other name
  store.DropFileBuffers("./a.dat");
  EXPECT_EQ(Read("./a.dat", 0), Filled(7));
}

TEST_F(PagePoolTest, PageExistsForHeldPagesAndPagesInsideTheFile) {
  PutFileBytes("a.dat", test::Concat({test::PageBytes(), test::PageBytes()}));
  EXPECT_TRUE(PoolOf(store).PageExists("a.dat", 0));
  EXPECT_TRUE(PoolOf(store).PageExists("a.dat", 1));
  EXPECT_FALSE(PoolOf(store).PageExists("a.dat", 2));
  EXPECT_FALSE(PoolOf(store).PageExists("a.dat", -1));
  Write("a.dat", 5, 1);
  EXPECT_TRUE(PoolOf(store).PageExists("a.dat", 5));
  EXPECT_FALSE(PoolOf(store).PageExists("a.dat", 4));
  store.FlushAllBuffers();
  EXPECT_TRUE(PoolOf(store).PageExists("a.dat", 4));  // inside the file now, a hole of zeros
  EXPECT_EQ(Read("a.dat", 4), Filled(0));
}

TEST_F(PagePoolTest, FlushAllBuffersWritesFilesInTheOrderTheBucketWalkMeetsThem) {
  for (bool b_first : {true, false}) {
    SCOPED_TRACE(b_first);
    PoolOf(store).CreateStoreFile("a.dat");
    PoolOf(store).CreateStoreFile("b.dat");
    // a.dat has dirty pages in buckets 50 and 150, b.dat one in bucket 100 or 10.
    Write("a.dat", PageInBucket("a.dat", 50), 1);
    Write("a.dat", PageInBucket("a.dat", 150), 2);
    Write("b.dat", PageInBucket("b.dat", b_first ? 10 : 100), 3);
    store.CloseAllFiles();
    store.FlushAllBuffers();
    // The table lists the file opened last first.
    EXPECT_EQ(TableOf(store).OpenNamesForTest(), b_first ? "a.dat b.dat" : "b.dat a.dat");
    EXPECT_EQ(OnDisk("a.dat", PageInBucket("a.dat", 150)), Filled(2));
    EXPECT_EQ(OnDisk("a.dat", PageInBucket("a.dat", 50)), Filled(1));
    store.DropFileBuffers("a.dat");
    store.DropFileBuffers("b.dat");
  }
}

TEST_F(PagePoolTest, FlushFileBuffersWritesOnlyThatFile) {
  PoolOf(store).CreateStoreFile("a.dat");
  PoolOf(store).CreateStoreFile("b.dat");
  Write("a.dat", 0, 1);
  Write("a.dat", 3, 2);
  Write("b.dat", 0, 3);
  store.FlushFileBuffers("a.dat");
  EXPECT_EQ(OnDisk("a.dat", 3), Filled(2));
  EXPECT_EQ(FileSize("b.dat"), 0);
  EXPECT_FALSE(PoolOf(store).IsDirty("a.dat", 0));
  EXPECT_TRUE(PoolOf(store).IsDirty("b.dat", 0));
}

TEST_F(PagePoolTest, ShrinkingTheLimitGivesUpBuffersInBucketOrderWritingTheDirtyOnes) {
  PoolOf(store).CreateStoreFile("a.dat");
  int low = PageInBucket("a.dat", 20), mid = PageInBucket("a.dat", 80), high = PageInBucket("a.dat", 160);
  Write("a.dat", high, 3);  // the oldest, but in the highest bucket
  Write("a.dat", low, 1);
  Write("a.dat", mid, 2);
  store.SetMaxBufferPages(0);
  EXPECT_EQ(PoolOf(store).max_buffer_pages(), 256);
  EXPECT_EQ(PoolOf(store).buffers_held(), 3);
  store.SetMaxBufferPages(1);
  EXPECT_EQ(PoolOf(store).max_buffer_pages(), 1);
  EXPECT_EQ(PoolOf(store).buffers_held(), 1);
  EXPECT_TRUE(PoolOf(store).IsHeld("a.dat", high));
  EXPECT_TRUE(PoolOf(store).IsDirty("a.dat", high));
  EXPECT_EQ(OnDisk("a.dat", low), Filled(1));
  EXPECT_EQ(OnDisk("a.dat", mid), Filled(2));
  EXPECT_EQ(OnDisk("a.dat", high), Filled(0));  // inside the file, but not written yet
  Write("a.dat", 0, 9);                          // the one buffer goes to the new page
  EXPECT_EQ(OnDisk("a.dat", high), Filled(3));
}

// Within a bucket the buffer that took its page last comes first; using a page again does not
// move it, giving it up and taking it anew does.
TEST_F(PagePoolTest, WithinABucketTheLatestPlacedBufferIsMetFirst) {
  PoolOf(store).CreateStoreFile("a.dat");
  PoolOf(store).CreateStoreFile("bb.dat");
  const int a = PageInBucket("a.dat", 30), b = PageInBucket("bb.dat", 30);
  Write("a.dat", a, 1);
  Write("bb.dat", b, 2);
  Write("a.dat", a, 3);  // used again, not placed again
  store.CloseAllFiles();
  store.FlushAllBuffers();
  EXPECT_EQ(TableOf(store).OpenNamesForTest(), "a.dat bb.dat");  // bb.dat was written first
  EXPECT_EQ(OnDisk("a.dat", a), Filled(3));

  PoolOf(store).DropPage("a.dat", a);
  Write("a.dat", a, 4);  // placed anew: now the head of the chain
  Write("bb.dat", b, 5);
  store.CloseAllFiles();
  store.FlushAllBuffers();
  EXPECT_EQ(TableOf(store).OpenNamesForTest(), "bb.dat a.dat");

  // Shrinking gives up the head first: a.dat's buffer, and bb.dat's stays.
  store.SetMaxBufferPages(1);
  EXPECT_TRUE(PoolOf(store).IsHeld("bb.dat", b));
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", a));
}

// Pages far out in a file are found through the pool's hash index rather than its page table;
// flushing and dropping the file reach them all the same.
TEST_F(PagePoolTest, PagesFarOutAreFlushedAndDroppedWithTheirFile) {
  PoolOf(store).CreateStoreFile("f.dat");
  const int far = 5000000;  // beyond the page table: about 2.4 GB into a sparse file
  Write("f.dat", 1, 1);
  Write("f.dat", far, 2);
  store.FlushFileBuffers("f.dat");
  EXPECT_FALSE(PoolOf(store).IsDirty("f.dat", far));
  std::uint8_t page[512] = {};
  int fd = ::open("f.dat", O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pread(fd, page, 512, off_t(far) * 512), 512);
  ::close(fd);
  EXPECT_EQ(std::vector<std::uint8_t>(page, page + 512), Filled(2));
  Write("f.dat", far, 3);
  store.DropFileBuffers("f.dat");
  EXPECT_FALSE(PoolOf(store).IsHeld("f.dat", far));
  EXPECT_FALSE(PoolOf(store).IsHeld("f.dat", 1));
  EXPECT_EQ(PoolOf(store).buffers_held(), 0);
  EXPECT_EQ(Read("f.dat", far), Filled(2));  // the dropped change never reached the file
}

TEST_F(PagePoolTest, ReadingBeyondTheEndOfTheFileIsAReadFailure) {
  PoolOf(store).CreateStoreFile("a.dat");
  ProgramAbort abort = ExpectAbort([&] { Read("a.dat", 3); });
  EXPECT_EQ(abort.code, 0);
  EXPECT_EQ(console.lines, (std::vector<std::string>{
                               "Catestrophic I/O error --->> 1000",
                               "Operation being performed was a READ operation",
                               "Error Occurred when attempting to access a.dat",
                               "Error Occurred in the ReadFromDisk routine",
                               "Press any key to continue",
                           }));
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", 3));
  EXPECT_EQ(PoolOf(store).buffers_held(), 0);
}

TEST_F(PagePoolTest, ANegativePageIsASeekFailure) {
  PoolOf(store).CreateStoreFile("a.dat");
  ExpectAbort([&] { Read("a.dat", -1); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> " + std::to_string(EINVAL));
  EXPECT_EQ(console.lines[1], "Operation being performed was a SEEK operation");
  EXPECT_EQ(console.lines[3], "Error Occurred in the ReadFromDisk routine");
}

TEST_F(PagePoolTest, AFailedWriteIsReportedByWriteToDisk) {
  store.SetWriteThrough(true);
  ExpectAbort([&] { Write("/dev/full", 0, 1); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> " + std::to_string(ENOSPC));
  EXPECT_EQ(console.lines[1], "Operation being performed was a WRITE operation");
  EXPECT_EQ(console.lines[2], "Error Occurred when attempting to access /dev/full");
  EXPECT_EQ(console.lines[3], "Error Occurred in the WriteToDisk routine");
}

TEST_F(PagePoolTest, AFailedFlushIsReportedByWriteToDisk) {
  Write("/dev/full", 0, 1);
  Write("/dev/full", 1, 2);
  ExpectAbort([&] { store.FlushAllBuffers(); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> " + std::to_string(ENOSPC));
  EXPECT_EQ(console.lines[1], "Operation being performed was a WRITE operation");
  EXPECT_EQ(console.lines[3], "Error Occurred in the WriteToDisk routine");
}

TEST_F(PagePoolTest, ReadingAMissingFileIsReportedByTheOpen) {
  ExpectAbort([&] { Read("nothing.dat", 0); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[1], "Operation being performed was a RESET operation");
  EXPECT_EQ(console.lines[3], "Error Occurred in the OpenUntypedFile routine");
  EXPECT_EQ(PoolOf(store).buffers_held(), 0);
}

TEST_F(PagePoolTest, FilePresentFindsFilesAndDirectories) {
  EXPECT_FALSE(store.FilePresent("x"));
  EXPECT_FALSE(store.FilePresent(""));
  PutFileBytes("x", {});
  ::mkdir("d", 0755);
  EXPECT_TRUE(store.FilePresent("x"));
  EXPECT_TRUE(store.FilePresent("d"));
}

TEST_F(PagePoolTest, CreateStoreFileReplacesTheFileAndForgetsItsPages) {
  PutFileBytes("a.dat", Filled(1));
  Write("a.dat", 0, 7);
  PoolOf(store).CreateStoreFile("a.dat");
  EXPECT_EQ(FileSize("a.dat"), 0);
  EXPECT_FALSE(PoolOf(store).IsHeld("a.dat", 0));
  EXPECT_TRUE(TableOf(store).IsOpen("a.dat"));
  store.FlushAllBuffers();
  EXPECT_EQ(FileSize("a.dat"), 0);
}

TEST_F(PagePoolTest, EraseStoreFileDeletesAndForgets) {
  PoolOf(store).CreateStoreFile("a.dat");
  Write("a.dat", 0, 7);
  store.EraseStoreFile("a.dat");
  EXPECT_FALSE(Exists("a.dat"));
  EXPECT_FALSE(TableOf(store).IsOpen("a.dat"));
  store.FlushAllBuffers();
  EXPECT_FALSE(Exists("a.dat"));
  store.EraseStoreFile("a.dat");  // not present: nothing
}

TEST_F(PagePoolTest, UniqueFileNamesHaveEightCharactersBeforeTheExtensionAndAreNew) {
  for (int i = 0; i < 200; ++i) {
    std::string name = PoolOf(store).UniqueFileName("", ".LRF");
    ASSERT_EQ(name.size(), 12u) << "'" << name << "'";
    EXPECT_EQ(name.substr(0, 3), "xxx");
    EXPECT_EQ(name.substr(8), ".LRF");
    EXPECT_EQ(name.substr(3, 5).find_first_not_of(" 0123456789"), std::string::npos) << name;
    int n = std::stoi(name.substr(3, 5));
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 65534);
    EXPECT_EQ(std::to_string(n).size() + name.substr(3, 5).find_first_not_of(' '), 5u);
  }
  EXPECT_EQ(PoolOf(store).UniqueFileName("dir/", ".TMP").substr(0, 7), "dir/xxx");
}

TEST_F(PagePoolTest, UniqueFileNameSkipsNamesThatExist) {
  RecordStore twin(&console, 777);
  RecordStore same(&console, 777);
  std::string first = PoolOf(twin).UniqueFileName("", ".LRF");
  std::string second = PoolOf(twin).UniqueFileName("", ".LRF");
  ::mkdir(first.c_str(), 0755);  // a directory counts as present
  EXPECT_EQ(PoolOf(same).UniqueFileName("", ".LRF"), second);
}

TEST_F(PagePoolTest, HeadersAreTheStartOfPageZero) {
  PoolOf(store).CreateStoreFile("h.dat");
  Write("h.dat", 0, 0xAA);
  std::uint8_t head[3] = {1, 2, 3};
  PoolOf(store).WriteHeader("h.dat", head, 3);
  std::vector<std::uint8_t> page = Read("h.dat", 0);
  EXPECT_EQ(page[0], 1);
  EXPECT_EQ(page[2], 3);
  EXPECT_EQ(page[3], 0xAA);
  EXPECT_EQ(page[511], 0xAA);
  std::uint8_t back[4] = {};
  PoolOf(store).ReadHeader("h.dat", back, 4);
  EXPECT_EQ(back[3], 0xAA);
}

TEST_F(PagePoolTest, WritingFromAViewOfAPageTheWriteGivesUp) {
  PoolOf(store).CreateStoreFile("a.dat");
  store.SetMaxBufferPages(1);
  Write("a.dat", 0, 5);
  const std::uint8_t* view = PoolOf(store).ViewPage("a.dat", 0);
  PoolOf(store).WritePage("a.dat", 1, view);  // evicts page 0, whose bytes are the source
  EXPECT_EQ(Read("a.dat", 1), Filled(5));
}

// Pages read in sequence come from one larger read of the file beneath the pool; what the
// pool writes, and what it forgets, must still show.
TEST_F(PagePoolTest, PagesReadInSequenceStayEqualToTheFile) {
  std::vector<std::uint8_t> bytes;
  for (int p = 0; p < 64; ++p) bytes.insert(bytes.end(), 512, std::uint8_t(p));
  PutFileBytes("s.dat", bytes);
  store.SetMaxBufferPages(1);
  for (int p = 0; p < 4; ++p) ASSERT_EQ(Read("s.dat", p), Filled(std::uint8_t(p)));
  store.SetWriteThrough(true);
  Write("s.dat", 10, 99);
  store.SetWriteThrough(false);
  Write("s.dat", 11, 98);
  Read("s.dat", 4);  // page 11 is written as it is given up
  EXPECT_EQ(Read("s.dat", 10), Filled(99));
  EXPECT_EQ(Read("s.dat", 11), Filled(98));
  EXPECT_EQ(Read("s.dat", 12), Filled(12));
  // A change made to the file outside the pool shows once the pool has dropped the file.
  bytes[std::size_t(20) * 512] = 0x77;
  PutFileBytes("s.dat", bytes);
  store.DropFileBuffers("s.dat");
  EXPECT_EQ(Read("s.dat", 20)[0], 0x77);
  for (int p = 21; p < 64; ++p) ASSERT_EQ(Read("s.dat", p)[5], std::uint8_t(p)) << p;
  ExpectAbort([&] { Read("s.dat", 64); });
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> 1000");
}

// Random reads, writes, drops, flushes and limit changes over three files, against a model of
// what each page holds for a reader and what each file holds on disk.
TEST_F(PagePoolTest, RandomOperationsAgreeWithAModel) {
  const std::string names[3] = {"a.dat", "b.dat", "c.dat"};
  std::map<std::pair<int, int>, std::uint8_t> disk, pool;  // (file, page) -> fill byte
  for (int f = 0; f < 3; ++f) {
    PutFileBytes(names[f], std::vector<std::uint8_t>(40 * 512, 0));
    for (int p = 0; p < 40; ++p) disk[{f, p}] = 0;
  }
  std::mt19937 rng(99);
  store.SetMaxBufferPages(8);
  for (int step = 0; step < 20000; ++step) {
    int f = int(rng() % 3), p = int(rng() % 40), op = int(rng() % 100);
    auto key = std::make_pair(f, p);
    if (op < 40) {
      std::uint8_t expected = pool.count(key) ? pool[key] : disk[key];
      ASSERT_EQ(Read(names[f], p)[std::size_t(rng() % 512)], expected) << step;
      pool[key] = expected;  // now held (clean or not, it reads the same)
    } else if (op < 80) {
      std::uint8_t v = std::uint8_t(rng());
      Write(names[f], p, v);
      pool[key] = v;
    } else if (op < 88) {
      // Dropping loses an unwritten change; which pages were already written by eviction is
      // not modelled, so read the file to learn it.
      PoolOf(store).DropPage(names[f], p);
      pool.erase(key);
      disk[key] = FileBytes(names[f])[std::size_t(p) * 512];
    } else if (op < 92) {
      store.FlushAllBuffers();
      for (auto& [k, v] : pool) disk[k] = v;
    } else if (op < 94) {
      store.FlushFileBuffers(names[f]);
      for (auto& [k, v] : pool)
        if (k.first == f) disk[k] = v;
    } else if (op < 97) {
      store.SetMaxBufferPages(std::uint16_t(1 + rng() % 30));
      ASSERT_LE(PoolOf(store).buffers_held(), PoolOf(store).max_buffer_pages());
    } else {
      store.DropFileBuffers(names[f]);
      for (auto it = pool.begin(); it != pool.end();)
        it = it->first.first == f ? pool.erase(it) : std::next(it);
      std::vector<std::uint8_t> bytes = FileBytes(names[f]);
      for (int q = 0; q < 40; ++q) disk[{f, q}] = bytes[std::size_t(q) * 512];
    }
  }
  store.FlushAllBuffers();
  for (auto& [k, v] : pool) disk[k] = v;
  for (int f = 0; f < 3; ++f) {
    std::vector<std::uint8_t> bytes = FileBytes(names[f]);
    for (int p = 0; p < 40; ++p) ASSERT_EQ(bytes[std::size_t(p) * 512 + 511], (disk[{f, p}])) << f << " " << p;
  }
}

TEST_F(PagePoolTest, AvailableMemoryIsCappedSoThePageCountFits16Bits) {
  std::int32_t bytes = RecordStore::AvailableMemoryForBuffers();
  EXPECT_GE(bytes, 0);
  EXPECT_LE(bytes, 25000 + 65535 * 512);
  EXPECT_LE((std::int64_t(RecordStore::kMemoryCap) - 25000) / 512, 65535);
}

}  // namespace
}  // namespace qb
