/*
 * Checks data files byte by byte: a header page, record pages, and a bitmap of used record numbers
 * that starts right behind the space for records. The tests add, store, delete, read and list
 * records through one store, then compare either what the store returns or the bytes on disk after
 * a flush. As records reach the bitmap's first page, the bitmap moves up, and the expected pages
 * follow that move. The later tests write damaged files and expect an operation to end through the
 * abort report instead of acting on bad header values.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/store_header.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"
#include "support/list_entries.h"

namespace qb {
namespace {

using test::Concat;
using test::ExpectAbort;
using test::PageBytes;
using test::RecordingConsole;

// The header page of a data file as the format tables give it.
PageBytes DataHeader(std::uint16_t length, std::uint16_t per_page, std::uint16_t pages_per_record,
                     std::int32_t lowest_free, std::int32_t first, std::int32_t last,
                     std::int32_t last_record) {
  // The page starts out as zeros, so bytes not set here are expected to be zero when whole pages
  // are compared. The fields end at byte 285, since the last record number takes four bytes from
  // 282.
  PageBytes h;
  // The leading 6 is the length of the text after it. Together they fill bytes 256 to 262, which
  // puts the first number field at 263.
  h.At(256, {6, 'V', 'E', 'R', '1', '.', '7'});
  h.I32(263, lowest_free).I32(267, first).I32(271, last).At(275, {1});
  h.U16(276, length).U16(278, per_page).U16(280, pages_per_record).I32(282, last_record);
  return h;
}

// A page whose first bytes are the given bitmap bytes.
PageBytes Bitmap(std::initializer_list<std::uint8_t> bytes) { return PageBytes().At(0, bytes); }

// Gives each test a store of its own in the test directory, with short helpers around the record
// calls. Get, Add and Listed go through the store and its page pool, while Flushed looks at the
// file itself.
class DataFileTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    store.SetMaxOpenFiles(4);
  }
  // The pattern steps by 7 and wraps at 256: seed 1 gives 1, 8, 15 and so on. Two different seeds
  // differ in each byte, so a record read from the wrong place doesn't pass for the right one.
  std::vector<std::uint8_t> Record(std::size_t length, std::uint8_t seed) {
    std::vector<std::uint8_t> r(length);
    for (std::size_t i = 0; i < length; ++i) r[i] = std::uint8_t(seed + i * 7);
    return r;
  }
  RecordNumber Add(const std::string& name, const std::vector<std::uint8_t>& record) {
    return store.AddDataRecord(name, std::span<const std::uint8_t>(record));
  }
  // The buffer is filled beforehand, so bytes the store leaves alone still show the fill value.
  // That is how tests tell "nothing was read" from "zeros were read".
  std::vector<std::uint8_t> Get(const std::string& name, RecordNumber r, std::size_t length, std::uint8_t fill = 0xEE) {
    std::vector<std::uint8_t> out(length, fill);
    store.GetDataRecord(name, r, std::span<std::uint8_t>(out));
    return out;
  }
  // The entries are copied out before the list is destroyed, so callers get a plain vector and
  // have no list to release.
  std::vector<RecordNumber> Listed(const std::string& name) {
    RecordList list;
    store.ListDataRecords(name, list);
    std::vector<RecordNumber> out = test::Entries(PoolOf(store), list);
    store.DestroyList(list);
    return out;
  }
  // Changed pages can still sit in the pool, so they have to be flushed before the file's bytes
  // mean anything.
  std::vector<std::uint8_t> Flushed(const std::string& name) {
    store.FlushAllBuffers();
    return FileBytes(name);
  }

  // The console stands before the store because the store is given its address: members are built
  // in this order and destroyed in reverse, so the console outlives the store.
  RecordingConsole console;
  RecordStore store{&console, 1};
};

TEST_F(DataFileTest, ANewDataFileIsTwoPages) {
  // A 512-byte page holds one record of 357 bytes or five of 100. A 744-byte record needs two
  // pages, and its header has 2 in both the per-page and the pages-per-record field. In each new
  // file the bitmap is page 1, the lowest free number is 1 and the last record number is 0.
  store.CreateDataFile("card.dat", 357);
  EXPECT_EQ(Flushed("card.dat"), Concat({DataHeader(357, 1, 1, 1, 1, 1, 0), PageBytes()}));
  store.CreateDataFile("small.dat", 100);
  EXPECT_EQ(Flushed("small.dat"), Concat({DataHeader(100, 5, 1, 1, 1, 1, 0), PageBytes()}));
  store.CreateDataFile("notepad.dat", 744);
  EXPECT_EQ(Flushed("notepad.dat"), Concat({DataHeader(744, 2, 2, 1, 1, 1, 0), PageBytes()}));
  EXPECT_EQ(store.LastRecordNumber("card.dat"), 0);
}

TEST_F(DataFileTest, CreateDataFileReplacesAnExistingFile) {
  // The old file is longer than a new one, so leftover bytes behind the two fresh pages would show
  // in the size.
  PutFileBytes("card.dat", std::vector<std::uint8_t>(5000, 0x55));
  store.CreateDataFile("card.dat", 357);
  EXPECT_EQ(Flushed("card.dat").size(), 1024u);
}

TEST_F(DataFileTest, TheBitmapMovesUpByOneThreeAndFivePages) {
  store.CreateDataFile("card.dat", 357);
  std::vector<std::vector<std::uint8_t>> records;
  // Record r lies on page r; (first bitmap page, file pages) after each addition.
  struct Step {
    std::int32_t first;
    std::size_t pages;
  };
  // The bitmap moves when the new record's page is the bitmap's own first page. Record 5 needs
  // page 5, where the bitmap lies, so it moves by 3 to page 8. Records 6 and 7 fit below it,
  // record 8 pushes it to 11, and record 11 moves it by 5 to 16. With one bitmap page the file has
  // first + 1 pages.
  const Step steps[] = {{2, 3}, {3, 4}, {4, 5}, {5, 6}, {8, 9}, {8, 9}, {8, 9}, {11, 12}, {11, 12}, {11, 12}, {16, 17}};
  for (int r = 1; r <= 11; ++r) {
    records.push_back(Record(357, std::uint8_t(r)));
    ASSERT_EQ(Add("card.dat", records.back()), r);
    std::vector<std::uint8_t> bytes = Flushed("card.dat");
    const Step& s = steps[r - 1];
    ASSERT_EQ(bytes.size(), s.pages * 512) << r;
    // With no gaps the lowest free number is r + 1, and the bitmap's first and last page are the
    // same.
    PageBytes expected_header = DataHeader(357, 1, 1, r + 1, s.first, s.first, r);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 512), expected_header.bytes) << r;
    // The bitmap: the first r bits set.
    PageBytes bitmap;
    // Number 1 is the top bit of byte 0. Record 9 has i = 8, which gives byte 1 and mask 0x80.
    for (int i = 0; i < r; ++i) bitmap.bytes[std::size_t(i / 8)] |= std::uint8_t(0x80 >> (i % 8));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + s.first * 512, bytes.begin() + (s.first + 1) * 512), bitmap.bytes) << r;
    // Pages between the last record and the bitmap are zero.
    for (std::int32_t p = r + 1; p < s.first; ++p)
      EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + p * 512, bytes.begin() + (p + 1) * 512), PageBytes().bytes) << r << " page " << p;
  }
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(Get("card.dat", r, 357), records[std::size_t(r - 1)]) << r;
  // One whole page of a record: its 357 bytes, then zero.
  std::vector<std::uint8_t> bytes = FileBytes("card.dat");
  // Record 5 lies on page 5, as there is one record to a page and page 0 is the header.
  std::vector<std::uint8_t> page5(bytes.begin() + 5 * 512, bytes.begin() + 6 * 512);
  std::vector<std::uint8_t> expected5 = records[4];
  expected5.resize(512, 0);
  EXPECT_EQ(page5, expected5);
}

TEST_F(DataFileTest, TheMovedBitmapReachesTheDiskAtOnce) {
  store.CreateDataFile("card.dat", 357);
  // Puts the two-page file on disk first, so the size measured below shows what the later
  // additions wrote.
  store.FlushAllBuffers();
  for (int r = 1; r <= 4; ++r) Add("card.dat", Record(357, 1));
  // Adding record 5 moves the bitmap from page 5 to page 8 with the first write forced out.
  Add("card.dat", Record(357, 5));
  // Flushed is not used here on purpose: a flush would write the moved page in any case and hide
  // whether the move itself did.
  EXPECT_EQ(FileSize("card.dat"), 9 * 512);
}

TEST_F(DataFileTest, A744ByteRecordSpansTwoPagesWithAZeroTail) {
  store.CreateDataFile("notepad.dat", 744);
  std::vector<std::uint8_t> note = Record(744, 3);
  ASSERT_EQ(Add("notepad.dat", note), 1);
  std::vector<std::uint8_t> page1(note.begin(), note.begin() + 512);
  std::vector<std::uint8_t> page2(note.begin() + 512, note.end());
  // The second page holds the remaining 744 - 512 = 232 bytes, and the rest is expected to be
  // zero.
  page2.resize(512, 0);
  PageBytes p1, p2;
  p1.bytes = page1;
  p2.bytes = page2;
  // A record of two pages takes pages 1 and 2, so the bitmap goes from page 1 to page 3. Its first
  // byte 0x80 marks number 1.
  EXPECT_EQ(Flushed("notepad.dat"), Concat({DataHeader(744, 2, 2, 2, 3, 3, 1), p1, p2, Bitmap({0x80})}));
  EXPECT_EQ(Get("notepad.dat", 1, 744), note);
  // Reading gives exactly 744 bytes: a larger destination keeps what lies after them.
  std::vector<std::uint8_t> wide = Get("notepad.dat", 1, 800);
  EXPECT_EQ(std::vector<std::uint8_t>(wide.begin(), wide.begin() + 744), note);
  EXPECT_EQ(wide[744], 0xEE);
  EXPECT_EQ(wide[799], 0xEE);
  // Rewriting it in place keeps the zero tail.
  std::vector<std::uint8_t> other = Record(744, 99);
  store.StoreDataRecord("notepad.dat", 1, std::span<const std::uint8_t>(other));
  std::vector<std::uint8_t> bytes = Flushed("notepad.dat");
  // Byte 232 of page 2 is the first one after the record, so the tail runs from file byte 1256 to
  // 1535.
  for (std::size_t i = 2 * 512 + 232; i < 3 * 512; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(Get("notepad.dat", 1, 744), other);
}

TEST_F(DataFileTest, The4097thNumberStartsASecondBitmapPage) {
  store.CreateDataFile("tiny.dat", 1);  // 512 records per page
  // One bitmap page covers 512 * 8 = 4096 numbers, so after 4095 additions a single bit is still
  // clear and the bitmap must still be one page, which the header check below confirms.
  for (int r = 1; r <= 4095; ++r) ASSERT_EQ(Add("tiny.dat", {std::uint8_t(r)}), r);
  std::vector<std::uint8_t> header(512);
  PoolOf(store).ReadHeader("tiny.dat", header.data(), 512);
  std::int32_t first = GetI32(header.data() + 267);
  EXPECT_EQ(GetI32(header.data() + 271), first);
  // Claiming 4096 fills the first bitmap page: the bitmap grows by a zero page.
  ASSERT_EQ(Add("tiny.dat", {0x40}), 4096);
  PoolOf(store).ReadHeader("tiny.dat", header.data(), 512);
  // The header is read again after additions because each one can move the bitmap and so change
  // its first page.
  first = GetI32(header.data() + 267);
  EXPECT_EQ(GetI32(header.data() + 271), first + 1);
  EXPECT_EQ(GetI32(header.data() + 263), 4097);
  std::vector<std::uint8_t> bytes = Flushed("tiny.dat");
  // Pages 0 to first + 1 make first + 2 pages: the second bitmap page is the last page of the
  // file.
  ASSERT_EQ(bytes.size(), std::size_t(first + 2) * 512);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + first * 512, bytes.begin() + (first + 1) * 512),
            std::vector<std::uint8_t>(512, 0xFF));
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + (first + 1) * 512, bytes.end()), PageBytes().bytes);
  // The 4097th number's bit is the top bit of byte 0 of the second page.
  ASSERT_EQ(Add("tiny.dat", {0x41}), 4097);
  PoolOf(store).ReadHeader("tiny.dat", header.data(), 512);
  first = GetI32(header.data() + 267);
  bytes = Flushed("tiny.dat");
  EXPECT_EQ(bytes[std::size_t(first + 1) * 512], 0x80);
  EXPECT_EQ(bytes[std::size_t(first + 1) * 512 + 1], 0);
  EXPECT_EQ(Get("tiny.dat", 4096, 1), std::vector<std::uint8_t>{0x40});
  EXPECT_EQ(Get("tiny.dat", 4097, 1), std::vector<std::uint8_t>{0x41});
  // Record 1000 was stored as its low byte, 1000 - 3 * 256 = 232.
  EXPECT_EQ(Get("tiny.dat", 1000, 1), std::vector<std::uint8_t>{std::uint8_t(1000)});
}

TEST_F(DataFileTest, FreedNumbersAreReusedLowestFirst) {
  store.CreateDataFile("card.dat", 357);
  EXPECT_EQ(Add("card.dat", Record(357, 1)), 1);
  EXPECT_EQ(Add("card.dat", Record(357, 2)), 2);
  // Number 1 is freed while 2 stays in use, so the next addition fills the gap and the one after
  // it has to step over 2 to reach 3.
  store.DeleteDataRecord("card.dat", 1);
  EXPECT_EQ(Add("card.dat", Record(357, 3)), 1);
  EXPECT_EQ(Add("card.dat", Record(357, 4)), 3);
  for (int r = 4; r <= 8; ++r) ASSERT_EQ(Add("card.dat", Record(357, 5)), r);
  // Number 7 is freed before 4, yet 4 must come back first: the order of deletion doesn't matter.
  // The search then passes 5 and 6 to reach 7, and 8 to reach 9.
  store.DeleteDataRecord("card.dat", 7);
  store.DeleteDataRecord("card.dat", 4);
  EXPECT_EQ(Add("card.dat", Record(357, 6)), 4);
  EXPECT_EQ(Add("card.dat", Record(357, 6)), 7);
  EXPECT_EQ(Add("card.dat", Record(357, 6)), 9);
}

TEST_F(DataFileTest, DeletingTheHighestRecordLowersTheLastNumberPastFreeOnes) {
  store.CreateDataFile("card.dat", 100);
  for (int r = 1; r <= 6; ++r) Add("card.dat", Record(100, std::uint8_t(r)));
  // These deletions lie below the highest record, so the last record number stays 6. Deleting 6
  // then has to carry it back over 5, 4 and 3, which are free, to 2.
  store.DeleteDataRecord("card.dat", 3);
  store.DeleteDataRecord("card.dat", 5);
  store.DeleteDataRecord("card.dat", 4);
  EXPECT_EQ(store.LastRecordNumber("card.dat"), 6);
  store.DeleteDataRecord("card.dat", 6);
  EXPECT_EQ(store.LastRecordNumber("card.dat"), 2);
  EXPECT_EQ(Listed("card.dat"), (std::vector<RecordNumber>{1, 2}));
  // Number 1 goes first, so deleting 2 finds nothing in use below it and the last record number
  // falls to 0.
  store.DeleteDataRecord("card.dat", 1);
  store.DeleteDataRecord("card.dat", 2);
  EXPECT_EQ(store.LastRecordNumber("card.dat"), 0);
  EXPECT_TRUE(Listed("card.dat").empty());
  EXPECT_EQ(Add("card.dat", Record(100, 1)), 1);
}

TEST_F(DataFileTest, NumbersNotInUseAreNoErrors) {
  store.CreateDataFile("card.dat", 357);
  Add("card.dat", Record(357, 1));
  Add("card.dat", Record(357, 2));
  store.DeleteDataRecord("card.dat", 1);
  std::vector<std::uint8_t> untouched(357, 0xEE);
  // Number 1 was freed, 3 is the next one never given out, 99 lies far above the last record, and
  // 0 and -5 are no record numbers. The buffer must keep its fill for each.
  for (RecordNumber r : {0, 1, 3, 99, -5}) EXPECT_EQ(Get("card.dat", r, 357), untouched) << r;
  // Comparing whole files catches a header or bitmap change that reading records alone would miss.
  std::vector<std::uint8_t> before = Flushed("card.dat");
  store.DeleteDataRecord("card.dat", 1);
  store.DeleteDataRecord("card.dat", 77);
  store.StoreDataRecord("card.dat", 0, std::span<const std::uint8_t>(Record(357, 9)));
  EXPECT_EQ(Flushed("card.dat"), before);
  EXPECT_TRUE(console.lines.empty());
}

// A peek reads what GetDataRecord reads (the pool's unwritten copy first, one page or two,
// nothing for a number not in use) without holding the record's pages.
TEST_F(DataFileTest, PeekDataRecordReadsAsGetDoesWithoutHoldingTheRecordsPages) {
  store.CreateDataFile("card.dat", 357);
  store.CreateDataFile("notepad.dat", 744);
  for (std::uint8_t i = 1; i <= 3; ++i) Add("card.dat", Record(357, i));
  const std::vector<std::uint8_t> note = Record(744, 5);
  Add("notepad.dat", note);
  // Flushing and then dropping the pages makes the reads below start from the files, apart from
  // the record stored next.
  store.FlushAllBuffers();
  store.DropFileBuffers("card.dat");
  store.DropFileBuffers("notepad.dat");
  store.StoreDataRecord("card.dat", 2, std::span<const std::uint8_t>(Record(357, 77)));  // held, dirty
  auto peek = [&](const std::string& name, RecordNumber r, std::size_t length) {
    std::vector<std::uint8_t> out(length, 0xEE);
    store.PeekDataRecord(name, r, std::span<std::uint8_t>(out));
    return out;
  };
  // Numbers 4 and 0 are not in use, so both calls must leave the fill bytes in place.
  for (RecordNumber r : {1, 2, 3, 4, 0}) EXPECT_EQ(peek("card.dat", r, 357), Get("card.dat", r, 357)) << r;
  // Checked against the known bytes as well, since the comparison above would also pass if both
  // calls returned the same stale record.
  EXPECT_EQ(peek("card.dat", 2, 357), Record(357, 77));
  EXPECT_EQ(peek("notepad.dat", 1, 744), note);
  // Get has read these records too, so the pages are dropped again. What is held afterwards can
  // then come from the two peeks alone.
  store.DropFileBuffers("card.dat");
  store.DropFileBuffers("notepad.dat");
  peek("card.dat", 3, 357);
  peek("notepad.dat", 1, 744);
  EXPECT_FALSE(PoolOf(store).IsHeld("card.dat", 3));
  EXPECT_FALSE(PoolOf(store).IsHeld("notepad.dat", 1));
  EXPECT_FALSE(PoolOf(store).IsHeld("notepad.dat", 2));
  EXPECT_TRUE(console.lines.empty());
}

TEST_F(DataFileTest, StoreDataRecordRewritesInPlaceAndMarksInUse) {
  store.CreateDataFile("small.dat", 100);
  for (int r = 1; r <= 7; ++r) Add("small.dat", Record(100, std::uint8_t(r)));
  // With five records to a page, 6 and 7 share the second record page and 5 is the last on the
  // first. A write at the wrong offset would damage one of them.
  store.StoreDataRecord("small.dat", 6, std::span<const std::uint8_t>(Record(100, 60)));
  EXPECT_EQ(Get("small.dat", 6, 100), Record(100, 60));
  EXPECT_EQ(Get("small.dat", 5, 100), Record(100, 5));  // its page neighbour is kept
  EXPECT_EQ(Get("small.dat", 7, 100), Record(100, 7));
  // Storing to a freed number must set its bit again, or the record would be missing from the list
  // below.
  store.DeleteDataRecord("small.dat", 3);
  store.StoreDataRecord("small.dat", 3, std::span<const std::uint8_t>(Record(100, 30)));
  EXPECT_EQ(Get("small.dat", 3, 100), Record(100, 30));
  EXPECT_EQ(Listed("small.dat"), (std::vector<RecordNumber>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(DataFileTest, ByteRecordsCanBePassedWhole) {
  struct Pair {
    std::array<std::uint8_t, 10> a;
  };
  // The struct is just its ten bytes, so its size matches the record length given here.
  store.CreateDataFile("p.dat", 10);
  Pair p{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  RecordNumber r = store.AddDataRecord("p.dat", p);
  // Starts as zeros, so the comparison holds only if the read really filled it.
  Pair q{};
  store.GetDataRecord("p.dat", r, q);
  EXPECT_EQ(q.a, p.a);
}

TEST_F(DataFileTest, ManyRecordsReadBackAfterTheBitmapHasMovedManyTimes) {
  store.CreateDataFile("card.dat", 357);
  // Each record has a page to itself, so 600 of them cannot stay in 16 pages: most must be written
  // out and read back. Header and bitmap pages compete for the same space.
  store.SetMaxBufferPages(16);  // small enough that pages come and go
  for (int r = 1; r <= 600; ++r) ASSERT_EQ(Add("card.dat", Record(357, std::uint8_t(r))), r);
  for (int r = 1; r <= 600; r += 7) ASSERT_EQ(Get("card.dat", r, 357), Record(357, std::uint8_t(r))) << r;
  std::vector<RecordNumber> all = Listed("card.dat");
  EXPECT_EQ(all.size(), 600u);
  EXPECT_EQ(all.back(), 600);
}

// ---- Damaged data files ----

class DamagedDataFileTest : public DataFileTest {
 protected:
  // A card file of three records, on disk, its header changed by `damage`.
  void MakeDamaged(const std::function<void(PageBytes&)>& damage) {
    {
      // A separate store writes the file and closes it within this block, so its pages and open
      // file are gone before the bytes are changed.
      RecordStore maker(nullptr, 5);
      maker.CreateDataFile("card.dat", 357);
      for (int r = 1; r <= 3; ++r) maker.AddDataRecord("card.dat", std::span<const std::uint8_t>(Record(357, 1)));
      maker.FlushAllBuffers();
      maker.CloseAllFiles();
    }
    // Only the first 512 bytes are replaced, so the records and the bitmap stay as they were
    // written.
    std::vector<std::uint8_t> bytes = FileBytes("card.dat");
    PageBytes header;
    header.bytes.assign(bytes.begin(), bytes.begin() + 512);
    damage(header);
    std::copy(header.bytes.begin(), header.bytes.end(), bytes.begin());
    PutFileBytes("card.dat", bytes);
  }
};

// The text is used in the failure trace and also to pick out one special case in the test below,
// so changing a label there means changing it in both places.
struct Damage {
  const char* what;
  std::function<void(PageBytes&)> apply;
};

TEST_F(DamagedDataFileTest, ContradictoryHeadersAreReportedAsDamage) {
  // Each entry starts from a sound header: length 357, one record per page, lowest free number 4,
  // bitmap on page 4, last record 3, five pages in the file. Last record 4 would thus lie on the
  // bitmap itself. The length 60000 comes with matching fields, since it needs 118 pages, so what
  // gives it away is the caller's shorter record.
  const std::vector<Damage> damages = {
      {"record length 0", [](PageBytes& h) { h.U16(276, 0); }},
      {"records per page wrong", [](PageBytes& h) { h.U16(278, 3); }},
      {"pages per record wrong", [](PageBytes& h) { h.U16(280, 2); }},
      {"record length far above the caller's record", [](PageBytes& h) { h.U16(276, 60000).U16(278, 118).U16(280, 118); }},
      {"first bitmap page 0", [](PageBytes& h) { h.I32(267, 0); }},
      {"first bitmap page negative", [](PageBytes& h) { h.I32(267, -7); }},
      {"last bitmap page below the first", [](PageBytes& h) { h.I32(271, 3); }},
      {"bitmap past the end of the file", [](PageBytes& h) { h.I32(267, 100).I32(271, 100); }},
      {"last bitmap page past the end", [](PageBytes& h) { h.I32(271, 2000000000); }},
      {"lowest free 0", [](PageBytes& h) { h.I32(263, 0); }},
      {"lowest free beyond the bitmap", [](PageBytes& h) { h.I32(263, 5000); }},
      {"lowest free far beyond the data", [](PageBytes& h) { h.I32(263, 4000); }},
      {"last record negative", [](PageBytes& h) { h.I32(282, -1); }},
      {"last record on the bitmap", [](PageBytes& h) { h.I32(282, 4); }},
      {"last record beyond the bitmap", [](PageBytes& h) { h.I32(282, 0x7FFFFFFF); }},
  };
  // The names must match the routine names in the report, because the expected fourth line is
  // built from them.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"GetDataRecord", [&] { Get("card.dat", 1, 357); }},
      {"AddDataRecord", [&] { Add("card.dat", Record(357, 1)); }},
      {"DeleteDataRecord", [&] { store.DeleteDataRecord("card.dat", 1); }},
      {"StoreDataRecord", [&] { store.StoreDataRecord("card.dat", 1, std::span<const std::uint8_t>(Record(357, 1))); }},
      {"ListDataRecords", [&] { Listed("card.dat"); }},
      {"LastRecordNumber", [&] { store.LastRecordNumber("card.dat"); }},
  };
  for (const Damage& d : damages) {
    for (const auto& [routine, run] : operations) {
      SCOPED_TRACE(std::string(d.what) + " / " + routine);
      // Number 4000 still fits the 4096 numbers of the bitmap page, so the header is not
      // contradicted there. A report is expected just from AddDataRecord, which would have to
      // place a record at that number.
      if (std::string(d.what) == "lowest free far beyond the data" && std::string(routine) != "AddDataRecord") continue;
      MakeDamaged(d.apply);
      // The same store serves each round, so its pages and open file from the round before must
      // go, or it could work from the old header instead of the damaged one.
      store.DropFileBuffers("card.dat");
      store.CloseAllFiles();
      // Each round expects exactly five lines, so those of the round before are cleared.
      console.lines.clear();
      std::vector<std::uint8_t> before = FileBytes("card.dat");
      ProgramAbort abort = ExpectAbort(run);
      EXPECT_EQ(abort.code, 0);
      ASSERT_EQ(console.lines.size(), 5u);
      EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> 1001");
      EXPECT_EQ(console.lines[1], "Operation being performed was a READ operation");
      EXPECT_EQ(console.lines[2], "Error Occurred when attempting to access card.dat");
      EXPECT_EQ(console.lines[3], std::string("Error Occurred in the ") + routine + " routine");
      // A changed page left in the pool by the aborted operation would reach the file here and
      // show in the comparison.
      store.FlushAllBuffers();
      EXPECT_EQ(FileBytes("card.dat"), before);  // nothing was written on the way
    }
  }
}

TEST_F(DamagedDataFileTest, AFileCutShortIsAReadFailure) {
  MakeDamaged([](PageBytes&) {});
  std::vector<std::uint8_t> bytes = FileBytes("card.dat");
  // The cut leaves the header fields, which end at byte 285, but not a whole 512-byte page. The
  // report then carries 1000, not the 1001 of a contradictory header.
  bytes.resize(300);
  PutFileBytes("card.dat", bytes);
  ExpectAbort([&] { Get("card.dat", 1, 357); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> 1000");
  EXPECT_EQ(console.lines[1], "Operation being performed was a READ operation");
}

// Random byte flips in the header and bitmap of a real file: every operation either works or
// ends the program through the report; nothing crashes, hangs or writes outside the file.
TEST_F(DamagedDataFileTest, RandomByteFlipsNeverCrashOrWriteOutsideTheFile) {
  // The fixed seed gives the same flips and operations on each run, so a failing round can be
  // repeated.
  std::mt19937 rng(2024);
  std::vector<std::uint8_t> pristine;
  {
    RecordStore maker(nullptr, 5);
    maker.CreateDataFile("card.dat", 357);
    for (int r = 1; r <= 40; ++r) maker.AddDataRecord("card.dat", std::span<const std::uint8_t>(Record(357, std::uint8_t(r))));
    // Leaves a gap among the used numbers, so additions can reuse a number as well as extend the
    // file.
    maker.DeleteDataRecord("card.dat", 17);
    maker.FlushAllBuffers();
    maker.CloseAllFiles();
    pristine = FileBytes("card.dat");
  }
  std::size_t pages = pristine.size() / 512;
  int reported = 0;
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bytes = pristine;
    int flips = 1 + int(rng() % 4);
    for (int i = 0; i < flips; ++i) {
      // Mostly the header fields and the bitmap page, sometimes anywhere.
      std::size_t at;
      int where = int(rng() % 3);
      // Bytes 256 to 285 are the header's fields, from the version text to the last record number.
      if (where == 0) at = 256 + rng() % 30;
      else if (where == 1) at = (pages - 1) * 512 + rng() % 8;
      else at = rng() % bytes.size();
      // Flips one bit. A later flip can hit the same bit and undo it, so a round may end up with
      // fewer changes than flips.
      bytes[at] = std::uint8_t(bytes[at] ^ (1u << (rng() % 8)));
    }
    PutFileBytes("card.dat", bytes);
    RecordStore s(nullptr, 5);
    s.SetMaxOpenFiles(4);
    s.SetMaxBufferPages(8);
    try {
      std::vector<std::uint8_t> rec(357);
      for (int step = 0; step < 20; ++step) {
        switch (rng() % 5) {
          // The range 0 to 49 takes in 0, numbers in use, the deleted 17 and numbers above the
          // last record.
          case 0: s.GetDataRecord("card.dat", RecordNumber(rng() % 50), std::span<std::uint8_t>(rec)); break;
          case 1: s.AddDataRecord("card.dat", std::span<const std::uint8_t>(rec)); break;
          case 2: s.DeleteDataRecord("card.dat", RecordNumber(rng() % 50)); break;
          case 3: {
            RecordList l;
            s.ListDataRecords("card.dat", l);
            s.DestroyList(l);
            break;
          }
          case 4: s.LastRecordNumber("card.dat"); break;
        }
      }
      s.FlushAllBuffers();
    } catch (const ProgramAbort& abort) {
      // An abort ends the round early and skips the flush above. It must still name the file, and
      // an exception of another type would fail the test.
      ++reported;
      EXPECT_NE(abort.reason.find("card.dat"), std::string::npos);
    }
    s.CloseAllFiles();
    // Twenty steps can add at most twenty records, so 200 pages leave ample room for honest
    // growth, while a write at a wildly wrong page would exceed them.
    EXPECT_LE(FileSize("card.dat"), std::int64_t(pristine.size()) + 200 * 512) << round;
    for (const std::string& n : DirNames()) EXPECT_TRUE(n == "card.dat" || n.substr(0, 3) == "xxx") << n;
    // Other files are removed so that the next round starts with card.dat alone.
    for (const std::string& n : DirNames())
      if (n != "card.dat") std::filesystem::remove(n);
  }
  // If no round ended in a report, the flips would not have reached the checks and the loop would
  // have proved little.
  EXPECT_GT(reported, 0);
}

}  // namespace
}  // namespace qb
