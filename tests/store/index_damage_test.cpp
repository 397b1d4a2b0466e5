// Damaged index files: each fault is reported through the I/O error report as a READ failure
// naming the file, and random byte flips over real files end either normally or through that
// report, never in a crash or a hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "store/index_file.h"
#include "store/index_key.h"
#include "store/index_ops.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::ExpectAbort;
using test::TextKey;

// SetUp builds one sound index and keeps its bytes in `original`; a test copies them, damages the
// copy and hands it to Run, so no damage carries over from one case to the next. RootOf and
// FirstLeafOf read the header fields from `original`, so they hold only after SetUp.
class IndexDamageTest : public test::IndexTest {
 protected:
  // lname.ndx with 120 names: a root over eleven leaves or so.
  void SetUp() override {
    test::IndexTest::SetUp();
    store.CreateIndexFile("lname.ndx", 26, kKeyString);
    // Since 7 and 120 share no factor, r * 7 % 120 takes each value from 0 to 119 once: 120
    // different keys, N1000 to N1119, inserted out of order. Record 8 gets N1056 (8 * 7 = 56) and
    // record 120 gets N1000 (840 % 120 = 0); DeleteOne and the equal scan count on these.
    for (int r = 1; r <= 120; ++r) Insert("lname.ndx", r, "N" + std::to_string(1000 + r * 7 % 120), 26);
    original = Flushed("lname.ndx");
    // The file must be closed here because Run replaces it on disk and opens it through another
    // store.
    store.CloseAllFiles();
  }
  // No bounds check: the four bytes from `at` must lie inside the vector.
  static std::int32_t I32At(const std::vector<std::uint8_t>& b, std::size_t at) { return GetI32(b.data() + at); }
  static void PutI32At(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) { PutI32(b.data() + at, v); }
  std::int32_t RootOf() const { return I32At(original, 278); }
  std::int32_t FirstLeafOf() const { return I32At(original, 282); }
  // Page 0 is the header, so node n begins at byte n * 512; node 2 is at 1024.
  std::size_t Page(std::int32_t n) const { return std::size_t(n) * 512; }

  // Writes the damaged bytes, runs the operation in a new store and returns the report.
  std::vector<std::string> Run(const std::vector<std::uint8_t>& bytes,
                               const std::function<void(RecordStore&)>& operation) {
    PutFileBytes("lname.ndx", bytes);
    test::RecordingConsole report;
    RecordStore fresh(&report, 5);
    fresh.SetMaxOpenFiles(4);
    ProgramAbort abort = ExpectAbort([&] { operation(fresh); });
    // The abort carries code 0, and the console was asked to wait for a key exactly once, matching
    // the report's last line.
    EXPECT_EQ(abort.code, 0);
    EXPECT_EQ(report.waits, 1);
    return report.lines;
  }

  std::vector<std::uint8_t> original;
};

// Goes along the chain of leaves from the header's first leaf, so it meets damage in leaves and
// their links, while ScanEqualFirstKey, InsertOne and DeleteOne are used for damage on the way
// down from the root.
void ScanAll(RecordStore& s) {
  RecordList list;
  s.ScanIndex("lname.ndx", TextKey("", 26), kScanAll, list);
  s.DestroyList(list);
}
void ScanEqualFirstKey(RecordStore& s) {  // the smallest key: through the root's first entry
  RecordList list;
  s.ScanIndex("lname.ndx", TextKey("N1000", 26), kScanEqual, list);
  s.DestroyList(list);
}
// Record 500 is not in the file and N1000 is, so this adds a second pair with an equal key and
// must go down to a leaf.
void InsertOne(RecordStore& s) { s.InsertKey("lname.ndx", 500, TextKey("N1000", 26)); }  // a new pair
// Must name a pair that exists: record 8 was inserted under N1056.
void DeleteOne(RecordStore& s) { s.DeleteKey("lname.ndx", 8, TextKey("N1056", 26)); }

TEST_F(IndexDamageTest, ACaughtFailureIsReturnedWithoutTheReport) {
  std::vector<std::uint8_t> cut = original;
  // 1000 bytes hold the whole header page but only 488 of the 512 bytes of page 1, so the file
  // ends in the middle of a page.
  cut.resize(1000);
  PutFileBytes("lname.ndx", cut);
  test::RecordingConsole report;
  RecordStore fresh(&report, 5);
  fresh.SetMaxOpenFiles(4);
  std::optional<FileErrorReport> caught = fresh.CatchFileErrors([&] { ScanAll(fresh); });
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(caught->file.str(), "lname.ndx");
  EXPECT_EQ(caught->operation, FileOperation::kRead);
  EXPECT_EQ(report.waits, 0);
  EXPECT_TRUE(report.lines.empty());
  // A callback that fails nowhere gives an empty result, so an empty optional means success.
  EXPECT_FALSE(fresh.CatchFileErrors([] {}).has_value());
  // Outside it the same failure is reported as before.
  ExpectAbort([&] { ScanAll(fresh); });
  EXPECT_EQ(report.waits, 1);
}

// Each case changes a copy of the good file in one respect, then runs the operation that reaches
// the changed spot. The expected error number tells which check must fire, and the routine is the
// public operation called, not the inner step that found the fault. The count case uses 17 because
// a leaf holds 16 entries of 30 bytes (26 of key, 4 of pointer).
TEST_F(IndexDamageTest, EachFaultIsReportedAsAReadFailureOfTheFile) {
  const std::int32_t root = RootOf(), first = FirstLeafOf();
  const std::int32_t first_bitmap = I32At(original, 267);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::function<void(RecordStore&)> operation;
    const char* routine;
    int error;
  } cases[] = {
      {"a leaf of unknown type", [&](auto& b) { b[Page(first) + 510] = 7; }, ScanAll, "ScanIndex", kErrorNodeType},
      {"a root of type 0", [&](auto& b) { b[Page(root) + 510] = 0; }, InsertOne, "InsertKey", kErrorNodeType},
      {"a count above capacity", [&](auto& b) { b[Page(first) + 511] = 17; }, ScanAll, "ScanIndex", kErrorNodeCount},
      {"a root count of 255", [&](auto& b) { b[Page(root) + 511] = 255; }, DeleteOne, "DeleteKey", kErrorNodeCount},
      {"a child beyond the file", [&](auto& b) { PutI32At(b, Page(root), 5000); }, ScanEqualFirstKey, "ScanIndex", kErrorNodePointer},
      {"a child on the bitmap", [&](auto& b) { PutI32At(b, Page(root), first_bitmap); }, InsertOne, "InsertKey", kErrorNodePointer},
      {"a negative next leaf", [&](auto& b) { PutI32At(b, Page(first) + 506, -3); }, ScanAll, "ScanIndex", kErrorNodePointer},
      {"a leaf chain back to its start", [&](auto& b) {
         // The link to the next leaf is at byte 506 of a leaf. Pointing the second leaf's link at
         // the first gives first, second, first: both nodes are valid by themselves, so only
         // noticing the repeat can end the scan.
         std::int32_t second = I32At(b, Page(first) + 506);
         PutI32At(b, Page(second) + 506, first);
       }, ScanAll, "ScanIndex", kErrorNodeLoop},
      {"a leaf chain into the root", [&](auto& b) { PutI32At(b, Page(first) + 506, root); }, ScanAll, "ScanIndex", kErrorNodeType},
      {"a root that is its own child", [&](auto& b) {
         // An inner node with n keys has n + 1 children, hence `<=`. All the pointers are changed,
         // so whichever child the search picks, it comes back to the root.
         for (int i = 0; i <= b[Page(root) + 511]; ++i) PutI32At(b, Page(root) + std::size_t(30 * i), root);
       }, ScanEqualFirstKey, "ScanIndex", kErrorNodeLoop},
      {"a header root past the end", [&](auto& b) { PutI32At(b, 278, 100000); }, ScanEqualFirstKey, "ScanIndex", kErrorIndexHeader},
      {"a header root of 0", [&](auto& b) { PutI32At(b, 278, 0); }, InsertOne, "InsertKey", kErrorIndexHeader},
      {"a first leaf on the bitmap", [&](auto& b) { PutI32At(b, 282, first_bitmap); }, ScanAll, "ScanIndex", kErrorIndexHeader},
      {"bitmap pages past the end", [&](auto& b) {
         // Both bitmap fields get the same number, so they stay in order and the fault lies only
         // in pointing past the end of the file.
         PutI32At(b, 267, 900);
         PutI32At(b, 271, 900);
       }, ScanAll, "ScanIndex", kErrorIndexHeader},
      {"bitmap pages out of order", [&](auto& b) { PutI32At(b, 271, first_bitmap - 1); }, DeleteOne, "DeleteKey", kErrorIndexHeader},
      {"a lowest free number of 0", [&](auto& b) { PutI32At(b, 263, 0); }, ScanAll, "ScanIndex", kErrorIndexHeader},
      {"a key length of 0", [&](auto& b) { b[276] = 0; }, ScanAll, "ScanIndex", kErrorIndexHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes = original;
    c.damage(bytes);
    std::vector<std::string> lines = Run(bytes, c.operation);
    // Stops the test before the lines below index into a report that is too short.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Catestrophic I/O error --->> " + std::to_string(c.error));
    EXPECT_EQ(lines[1], "Operation being performed was a READ operation");
    EXPECT_EQ(lines[2], "Error Occurred when attempting to access lname.ndx");
    EXPECT_EQ(lines[3], std::string("Error Occurred in the ") + c.routine + " routine");
    EXPECT_EQ(lines[4], "Press any key to continue");
  }
}

// The 17th key needs a new node, and the header offers number 2, which the leaf itself occupies.
// Taking it would overwrite live entries, so the insertion must stop with a header error instead.
TEST_F(IndexDamageTest, ALowestFreeNumberInUseIsFoundBeforeANodeIsOverwritten) {
  // A new file with a full leaf: the next key splits it and needs a node.
  store.CreateIndexFile("full.ndx", 26, kKeyString);
  // Sixteen entries of 30 bytes take 480 bytes, which fills the leaf exactly to its capacity.
  for (int r = 1; r <= 16; ++r) Insert("full.ndx", r, "K" + std::to_string(r + 10), 26);
  std::vector<std::uint8_t> bytes = Flushed("full.ndx");
  store.CloseAllFiles();
  PutI32At(bytes, 263, 2);  // node 2, the leaf, said to be free
  PutFileBytes("full.ndx", bytes);
  test::RecordingConsole report;
  RecordStore fresh(&report, 5);
  ExpectAbort([&] { fresh.InsertKey("full.ndx", 17, TextKey("K99", 26)); });
  ASSERT_EQ(report.lines.size(), 5u);
  EXPECT_EQ(report.lines[0], "Catestrophic I/O error --->> " + std::to_string(kErrorIndexHeader));
  EXPECT_EQ(report.lines[3], "Error Occurred in the InsertKey routine");
}

// The engine goes on with a header it found sound only while page 0 holds exactly its bytes:
// a header changed through the pool since is read and checked again, as at the first use.
TEST_F(IndexDamageTest, AHeaderChangedSinceItsLastUseIsReadAndCheckedAgain) {
  store.CreateIndexFile("full.ndx", 26, kKeyString);
  for (int r = 1; r <= 16; ++r) Insert("full.ndx", r, "K" + std::to_string(r + 10), 26);
  // This page is changed through the pool of the same store, not on disk, so the store stays open
  // and would still have its earlier header at hand.
  std::uint8_t page[512];
  PoolOf(store).ReadPage("full.ndx", 0, page);
  // A reserved byte changed: the split's header keeps it, with its new fields.
  page[10] = 0x5A;
  PoolOf(store).WritePage("full.ndx", 0, page);
  // The 17th key splits the full leaf, which takes a node and so rewrites the header. Byte 10
  // keeps 0x5A only if the new header is made from the changed page, not from the one remembered
  // earlier.
  Insert("full.ndx", 17, "K99", 26);
  std::vector<std::uint8_t> bytes = Flushed("full.ndx");
  EXPECT_EQ(bytes[10], 0x5A);
  // The lowest free number must have moved up as well, showing that the split really updated the
  // header.
  EXPECT_GT(I32At(bytes, 263), I32At(std::vector<std::uint8_t>(page, page + 512), 263));
  // A root of 0: the next operation reports the header.
  PoolOf(store).ReadPage("full.ndx", 0, page);
  // The page was read again after the split, so zeroing the root leaves the header's other fields
  // up to date.
  PutI32(page + 278, 0);
  PoolOf(store).WritePage("full.ndx", 0, page);
  ExpectAbort([&] { Insert("full.ndx", 18, "K98", 26); });
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> " + std::to_string(kErrorIndexHeader));
  EXPECT_EQ(console.lines[3], "Error Occurred in the InsertKey routine");
}

TEST_F(IndexDamageTest, AKeyTooLongToSplitIsReportedInsteadOfOverrunningThePage) {
  // An entry takes 250 + 4 = 254 bytes; two would take 508 and run into the link at byte 506, so a
  // node holds one and a split has nothing to divide.
  store.CreateIndexFile("wide.ndx", 250, kKeyString);  // one entry per node
  Insert("wide.ndx", 1, "A", 250);
  EXPECT_EQ(Scan("wide.ndx", "", 250, kScanAll), std::vector<RecordNumber>{1});
  ProgramAbort abort = ExpectAbort([&] { Insert("wide.ndx", 2, "B", 250); });
  // The reason text of the abort has to carry both the error number and the file name.
  EXPECT_NE(abort.reason.find(std::to_string(kErrorKeyTooLong)), std::string::npos) << abort.reason;
  EXPECT_NE(abort.reason.find("wide.ndx"), std::string::npos);
}

// Random byte flips over real index files of three shapes. Every run of operations on a
// flipped file ends normally or through the error report.
class IndexByteFlipTest : public test::StoreDirTest {};

// For each shape a sound file is built once, then damaged afresh in 250 rounds, each with a new
// store and up to twelve random operations. A round must finish with an empty console or with a
// full READ report; another kind of exception is not caught and fails the test.
TEST_F(IndexByteFlipTest, FlippedFilesEndNormallyOrThroughTheReport) {
  struct Shape {
    const char* name;
    int k;
    std::uint8_t type;
    int keys;
  } shapes[] = {{"lname.ndx", 26, kKeyString, 300}, {"deep.ndx", 120, kKeyString, 150},
                {"tag.ndx", 1, kKeyUnsignedByte, 400}};
  // A fixed seed makes a failing round come up again on the next run.
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto key_for = [&](const Shape& s) {
    if (s.type != kKeyString) return std::vector<std::uint8_t>{std::uint8_t(pick(0, 3))};
    // Six letters times 31 numbers give 186 possible texts, so the 300 keys of the first shape
    // must include repeats.
    return TextKey(std::string(1, char('A' + pick(0, 5))) + std::to_string(pick(0, 30)), s.k);
  };
  int ended_normally = 0, reported = 0;
  for (const Shape& s : shapes) {
    std::vector<std::uint8_t> real;
    {
      test::RecordingConsole console;
      RecordStore store(&console, 1);
      store.CreateIndexFile(s.name, std::uint8_t(s.k), s.type);
      for (int r = 1; r <= s.keys; ++r) store.InsertKey(s.name, r, key_for(s));
      // The key is drawn anew, so it often differs from the one record r was inserted under;
      // deletions that do not match are part of the mix.
      for (int r = 1; r <= s.keys; r += 5) store.DeleteKey(s.name, r, key_for(s));
      store.FlushAllBuffers();
      store.CloseAllFiles();
      real = FileBytes(s.name);
    }
    const int pages = int(real.size() / 512);
    for (int round = 0; round < 250; ++round) {
      std::vector<std::uint8_t> bytes = real;
      int flips = pick(1, 4);
      for (int f = 0; f < flips; ++f) {
        // Header fields, node trailers and entry pointers are where damage bites; any byte
        // may be hit.
        std::size_t at;
        switch (pick(0, 3)) {
          case 0: at = std::size_t(pick(256, 296)); break;
          // Page 0 is left out. Bytes 502 to 511 take in the next link at 506, the node type at
          // 510 and the count at 511.
          case 1: at = std::size_t(pick(1, pages - 1)) * 512 + std::size_t(pick(502, 511)); break;
          // Entries are k + 4 bytes apart, so this hits the start of one. With k = 120 the fifth
          // step would be 620, beyond the page, and the minimum holds it at 501.
          case 2: at = std::size_t(pick(1, pages - 1)) * 512 + std::size_t(std::min(501, (s.k + 4) * pick(0, 10))); break;
          default: at = std::size_t(pick(0, int(bytes.size()) - 1)); break;
        }
        // One time in three a single bit is turned over; otherwise the byte gets a random value,
        // which may equal the old one and change nothing.
        bytes[at] = pick(0, 2) == 0 ? std::uint8_t(bytes[at] ^ (1 << pick(0, 7))) : std::uint8_t(pick(0, 255));
      }
      PutFileBytes(s.name, bytes);
      test::RecordingConsole console;
      RecordStore store(&console, std::uint32_t(round));
      store.SetMaxOpenFiles(4);
      // With as few as two pages allowed, nodes must be dropped and read again during an
      // operation; with 300 they can stay in memory.
      store.SetMaxBufferPages(std::uint16_t(pick(2, 300)));
      try {
        RecordList list;
        for (int op = 0; op < 12; ++op) {
          std::vector<std::uint8_t> key = key_for(s);
          switch (pick(0, 6)) {
            case 0: store.InsertKey(s.name, pick(1, s.keys + 50), key); break;
            case 1: store.DeleteKey(s.name, pick(1, s.keys), key); break;
            case 2: store.DeleteKey(s.name, 0, key); break;
            case 3: store.ScanIndex(s.name, key, std::uint8_t(pick(0, 7)), list); break;
            case 4: store.ScanIndexRange(s.name, "A", std::uint8_t(pick(0, 2)), std::uint8_t(pick(0, 2)), list); break;
            default: store.ScanIndex(s.name, key, kScanAll, list); break;
          }
          // The same list serves the whole round, so it is emptied before the next scan fills it.
          store.DestroyList(list);
        }
        // Flushing stays inside the try, so a failure while writing back counts as the round's
        // ending too.
        store.FlushAllBuffers();
        ++ended_normally;
        EXPECT_TRUE(console.lines.empty());
      } catch (const ProgramAbort& abort) {
        ++reported;
        ASSERT_EQ(console.lines.size(), 5u) << abort.reason;
        // Holds for insertions and deletions too: damage must show up while reading, so a report
        // of a failed write fails the test.
        EXPECT_EQ(console.lines[1], "Operation being performed was a READ operation") << abort.reason;
        EXPECT_EQ(console.lines[2], std::string("Error Occurred when attempting to access ") + s.name);
      }
    }
  }
  // Both endings occur: the flips are neither all harmless nor all fatal.
  EXPECT_GT(ended_normally, 50);
  // The two counts add up to 750 rounds. If either fell to 50 or below, the damage would be too
  // mild or too harsh to exercise both endings.
  EXPECT_GT(reported, 50);
}

}  // namespace
}  // namespace qb
