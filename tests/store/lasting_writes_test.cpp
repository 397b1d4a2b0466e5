// The store's side of lasting changes: the pages a change touched written in ascending runs
// (through the journal, which holds a change whole or not at all), the file set check, and
// cutting back a data file longer than its header.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "store/change_journal.h"
#include "store/file_set_check.h"
#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::RecordingConsole;

class LastingWrites : public test::StoreDirTest {};

// A file that can't be opened gives an empty string, since the stream iterator is at its end from
// the start. Bytes still held in a store's pool are not seen here, so flush the store first.
std::string Bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Truncates first, so a shorter content leaves no tail of the longer one. The stream closes on
// return, which puts the bytes in the file before a store opens it.
void Put(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Records of 40 bytes: a 20-byte counted string key at 0, a one-byte key at 30.
struct Rec {
  // Zeroed, so the bytes that Make leaves alone are the same in both passes of the commit test,
  // which compares whole files.
  std::uint8_t bytes[40] = {};
};
// Lays the key out as a length byte followed by its text: "KEY7" gives 4, 'K', 'E', 'Y', '7', then
// zeros. A key may have at most 19 characters to stay inside the 20-byte field.
Rec Make(const std::string& key, std::uint8_t mark) {
  Rec r;
  r.bytes[0] = static_cast<std::uint8_t>(key.size());
  std::memcpy(r.bytes + 1, key.data(), key.size());
  r.bytes[30] = mark;
  return r;
}
// File, offset in the record, key length, key type. The lengths and types must agree with those
// MakeSet creates the indexes with, and the offsets with the spans AddRecord inserts.
constexpr std::array<IndexedField, 2> kFields{{{"k.ndx", 0, 20, 6}, {"m.ndx", 30, 1, 1}}};
constexpr std::array<std::string_view, 3> kFiles{"d.dat", "k.ndx", "m.ndx"};

// Both indexes get the number the data file gave the record, which is what keeps the three files
// in step.
void AddRecord(RecordStore& s, const std::string& key, std::uint8_t mark) {
  Rec r = Make(key, mark);
  RecordNumber n = s.AddDataRecord("d.dat", std::span<const std::uint8_t>(r.bytes, 40));
  s.InsertKey("k.ndx", n, std::span<const std::uint8_t>(r.bytes, 20));
  s.InsertKey("m.ndx", n, std::span<const std::uint8_t>(r.bytes + 30, 1));
}

void MakeSet(RecordStore& s) {
  s.CreateDataFile("d.dat", 40);
  s.CreateIndexFile("k.ndx", 20, 6);
  s.CreateIndexFile("m.ndx", 1, 1);
}

TEST_F(LastingWrites, ACommitWritesTheChangedPagesAndLeavesTheSameBytesAsAFlush) {
  std::string flushed[3], committed[3];
  // The first pass only flushes at the end, the second also commits after each record. Both use
  // the same file names, so the bytes are kept in strings before the next pass creates the files
  // again.
  for (int commit = 0; commit < 2; ++commit) {
    RecordStore s;
    MakeSet(s);
    s.FlushAllBuffers();
    s.BeginJournal("j.jnl", "d.dat");
    for (int i = 0; i < 300; ++i) {
      // 7919 leaves 119 modulo 300 and shares no factor with 300, so the 300 keys are all
      // different but arrive scattered: KEY0, KEY119, KEY238, KEY57, and so on.
      AddRecord(s, "KEY" + std::to_string(i * 7919 % 300), std::uint8_t(i % 3));
      if (commit) {
        s.CommitChanges(kFiles);
        EXPECT_FALSE(PoolOf(s).IsDirty("d.dat", 0));
        EXPECT_EQ(Bytes("j.jnl").substr(0, 512), std::string(512, '\0'));  // the journal holds nothing
      }
    }
    s.FlushAllBuffers();
    s.CloseAllFiles();
    s.EndJournal();
    for (int f = 0; f < 3; ++f) (commit ? committed : flushed)[f] = Bytes(std::string(kFiles[std::size_t(f)]));
    EXPECT_FALSE(s.FilePresent("j.jnl"));
    FileSetFindings found = CheckFileSet(PoolOf(s), "d.dat", kFields);
    EXPECT_TRUE(found.in_step()) << found.data_fault;
    EXPECT_EQ(found.records, 300);
  }
  // Comparing inside EXPECT_TRUE makes a failure name the file instead of printing its binary
  // content.
  for (int f = 0; f < 3; ++f) EXPECT_TRUE(flushed[f] == committed[f]) << kFiles[std::size_t(f)];
}

TEST_F(LastingWrites, AJournalWithoutItsHeadHoldsNoChangeAndACompleteOneIsWrittenAgain) {
  std::uint8_t page[512];
  std::memset(page, 0xAB, sizeof page);
  {
    RecordStore s;
    PoolOf(s).CreateStoreFile("f.dat");
    PoolOf(s).WritePage("f.dat", 0, page);
    s.FlushAllBuffers();
    ASSERT_FALSE(s.BeginJournal("j.jnl", "f.dat"));
    // f.dat already holds the 0xAB page on disk. From here 0xCD goes to the journal only, so the
    // file's bytes tell whether a replay took place.
    std::memset(page, 0xCD, sizeof page);
    // Page 2 lies beyond the one-page file, so a replay also has to lengthen it to three pages.
    const ChangeJournal::Page pages[] = {{"f.dat", 0, page}, {"f.dat", 2, page}};
    ChangeJournal j(TableOf(s));
    j.Begin("j.jnl", "f.dat");
    j.Record(pages);
    s.CloseAllFiles();
  }
  std::string journal = Bytes("j.jnl");
  ASSERT_EQ(journal.size(), 5u * 512);
  // The damaged journal comes first because it must leave f.dat untouched; the complete one then
  // starts from the same 0xAB page.
  for (bool damaged : {true, false}) {
    Put("j.jnl", damaged ? journal.substr(0, 4 * 512) + std::string(512, 'x') : journal);
    RecordStore s;
    EXPECT_TRUE(s.BeginJournal("j.jnl", "f.dat"));
    EXPECT_EQ(s.ReplayJournal(), !damaged);
    s.CloseAllFiles();
    const std::string f = Bytes("f.dat");
    if (damaged) {
      EXPECT_EQ(f, std::string(512, '\xAB'));
    } else {
      ASSERT_EQ(f.size(), 3u * 512);
      EXPECT_EQ(f.substr(0, 512), std::string(512, '\xCD'));
      // Offset 1024 is page 2. Page 1 was not in the journal, so its content is not tested.
      EXPECT_EQ(f.substr(1024), std::string(512, '\xCD'));
      EXPECT_EQ(Bytes("j.jnl").substr(0, 512), std::string(512, '\0'));  // holds nothing now
    }
  }
}

// A complete journal of the version before ("QBJ1", its check value FNV-1a byte by byte), as a
// run of that version leaves it, is written again to the files too.
TEST_F(LastingWrites, AJournalOfTheVersionBeforeIsCompletedToo) {
  std::uint8_t page[512];
  std::memset(page, 0xAB, sizeof page);
  {
    RecordStore s;
    PoolOf(s).CreateStoreFile("f.dat");
    PoolOf(s).WritePage("f.dat", 0, page);
    s.FlushAllBuffers();
    std::memset(page, 0xCD, sizeof page);
    const ChangeJournal::Page pages[] = {{"f.dat", 0, page}};
    ChangeJournal j(TableOf(s));
    j.Begin("j.jnl", "f.dat");
    j.Record(pages);
    s.CloseAllFiles();
  }
  std::string journal = Bytes("j.jnl");
  ASSERT_EQ(journal.substr(0, 4), "QBJ2");
  journal[3] = '1';
  // The check value covers what follows the 512-byte head, so changing the head's fourth character
  // does not alter it.
  const std::uint32_t check =
      JournalCheckValue1(reinterpret_cast<const std::uint8_t*>(journal.data()) + 512, journal.size() - 512);
  // Stored in bytes 8 to 11 with the low byte first: 0x11223344 becomes 44 33 22 11.
  for (int i = 0; i < 4; ++i) journal[std::size_t(8 + i)] = static_cast<char>((check >> (8 * i)) & 0xFF);
  Put("j.jnl", journal);
  RecordStore s;
  EXPECT_TRUE(s.BeginJournal("j.jnl", "f.dat"));
  EXPECT_TRUE(s.ReplayJournal());
  s.CloseAllFiles();
  EXPECT_EQ(Bytes("f.dat"), std::string(512, '\xCD'));
}

TEST_F(LastingWrites, TheCheckFindsIndexesOutOfStepAndADataFileLongerThanItsHeader) {
  {
    RecordStore s;
    MakeSet(s);
    // B, A and C become records 1, 2 and 3; the damage functions below name these pairs.
    for (const char* k : {"B", "A", "C"}) AddRecord(s, k, 1);
    s.FlushAllBuffers();
    s.CloseAllFiles();
  }
  // m.ndx is neither saved nor restored, so a damage function must not change it.
  const std::string good_k = Bytes("k.ndx"), good_d = Bytes("d.dat");
  struct Case {
    const char* name;
    void (*damage)();
    bool data_fault;
    int index_faults;
  };
  const Case cases[] = {
      {"sound", [] {}, false, 0},
      {"a key missing", [] {
         RecordStore s;
         Rec r = Make("A", 1);
         s.DeleteKey("k.ndx", 2, std::span<const std::uint8_t>(r.bytes, 20));
         s.FlushAllBuffers();
         s.CloseAllFiles();
       }, false, 1},
      {"a key under another value", [] {
         RecordStore s;
         // The index still has three entries, so only comparing keys with the records shows the
         // difference.
         Rec r = Make("C", 1), z = Make("Z", 1);
         s.DeleteKey("k.ndx", 3, std::span<const std::uint8_t>(r.bytes, 20));
         s.InsertKey("k.ndx", 3, std::span<const std::uint8_t>(z.bytes, 20));
         s.FlushAllBuffers();
         s.CloseAllFiles();
       }, false, 1},
      {"a record more than both indexes hold", [] {
         // The new record gets no key in k.ndx or m.ndx, hence two index faults while the data
         // file itself is sound.
         RecordStore s;
         Rec r = Make("D", 1);
         s.AddDataRecord("d.dat", std::span<const std::uint8_t>(r.bytes, 40));
         s.FlushAllBuffers();
         s.CloseAllFiles();
       }, false, 2},
      {"an index cut short", [] { Put("k.ndx", Bytes("k.ndx").substr(0, 1024)); }, false, 1},
  };
  for (const Case& c : cases) {
    Put("k.ndx", good_k);
    Put("d.dat", good_d);
    c.damage();
    RecordStore s;
    FileSetFindings found = CheckFileSet(PoolOf(s), "d.dat", kFields);
    EXPECT_EQ(!found.data_fault.empty(), c.data_fault) << c.name << ": " << found.data_fault;
    EXPECT_EQ(int(found.index_faults.size()), c.index_faults) << c.name;
    // With -1 no record count is compared. The quick check passes wrong or missing keys, which
    // take CheckFileSet to find, and reports only the shortened index.
    EXPECT_EQ(QuickCheckFileSet(PoolOf(s), "d.dat", kFields, -1).empty(), std::string(c.name) != "an index cut short")
        << c.name;
    s.CloseAllFiles();
  }
  // Longer than its header says: found, then cut back with every record kept.
  Put("k.ndx", good_k);
  // Two pages too many: a copy of the last page, then a zero one.
  Put("d.dat", good_d + good_d.substr(good_d.size() - 512) + std::string(512, '\0'));
  RecordStore s;
  // The count of 3 is right, so it is the length that is reported.
  EXPECT_FALSE(QuickCheckFileSet(PoolOf(s), "d.dat", kFields, 3).empty());
  EXPECT_FALSE(QuickCheckFileSet(PoolOf(s), "d.dat", kFields, 2).empty());
  EXPECT_TRUE(TrimToHeader(PoolOf(s), "d.dat"));
  // Nothing is left to cut, so the second call returns false.
  EXPECT_FALSE(TrimToHeader(PoolOf(s), "d.dat"));
  s.CloseAllFiles();
  EXPECT_TRUE(Bytes("d.dat") == good_d);
  EXPECT_EQ(CountRecordsInUse(PoolOf(s), "d.dat"), 3);
  EXPECT_TRUE(QuickCheckFileSet(PoolOf(s), "d.dat", kFields, 3).empty());
  // The files are sound again; now only the expected count of 2 disagrees with the three records.
  EXPECT_FALSE(QuickCheckFileSet(PoolOf(s), "d.dat", kFields, 2).empty());
}

TEST_F(LastingWrites, TheJournalTakesThePermissionBitsOfTheCardFile) {
  RecordStore s;
  PoolOf(s).CreateStoreFile("f.dat");
  s.CloseAllFiles();
  ::chmod("f.dat", 0600);
  // The mode must be set before this call, which creates the journal.
  s.BeginJournal("j.jnl", "f.dat");
  struct stat st {};
  ASSERT_EQ(::stat("j.jnl", &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace qb
