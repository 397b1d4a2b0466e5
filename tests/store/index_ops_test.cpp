// Index operations on small trees whose shape is known: pairs, equal keys, removal of
// emptied nodes, inner keys after deletions, and every scan condition and kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_test_util.h"
#include "index_tree_check.h"
#include "platform/counted_string.h"
#include "store/index_key.h"
#include "store/index_ops.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using R = std::vector<RecordNumber>;

class IndexOpsTest : public test::IndexTest {
 protected:
  // "deep.ndx": K = 120, four entries per node, keys "01", "02", ... for records 1, 2, ...
  static std::string Two(int i) { return std::string{char('0' + i / 10), char('0' + i % 10)}; }
  void Deep(int count) {
    store.CreateIndexFile("deep.ndx", 120, kKeyString);
    for (int i = 1; i <= count; ++i) Insert("deep.ndx", i, Two(i), 120);
  }
  IndexHeader Header(const std::string& name) {
    std::uint8_t raw[297];
    PoolOf(store).ReadHeader(name, raw, 297);
    IndexHeader h;
    h.Decode(raw);
    return h;
  }
  std::vector<std::uint8_t> Node(const std::string& name, int n) {
    std::vector<std::uint8_t> page(512);
    PoolOf(store).ReadPage(name, n, page.data());
    return page;
  }
  std::string KeyOf(const std::string& name, int n, int entry, int k) {
    std::vector<std::uint8_t> page = Node(name, n);
    return std::string(KeyText(page.data() + (k + 4) * (entry - 1) + 4, std::size_t(k)));
  }
  ::testing::AssertionResult Sound(const std::string& name, int k) {
    return test::CheckTree(store, name, k, kKeyString);
  }
};

TEST_F(IndexOpsTest, APairIsHeldOnce) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  Insert("lname.ndx", 5, "SMITH", 26);
  Insert("lname.ndx", 5, "SMITH", 26);
  EXPECT_EQ(Scan("lname.ndx", "", 26, kScanAll), R{5});
  // The same after a new store has to learn the file from disk.
  store.FlushAllBuffers();
  store.CloseAllFiles();
  RecordStore again(&console, 1);
  again.InsertKey("lname.ndx", 5, test::TextKey("SMITH", 26));
  RecordList list;
  again.ScanIndex("lname.ndx", test::TextKey("", 26), kScanAll, list);
  EXPECT_EQ(ListSize(list), 1);
  again.DestroyList(list);
}

TEST_F(IndexOpsTest, EqualKeysComeMostRecentlyInsertedFirst) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  Insert("lname.ndx", 1, "ADAMS", 26);
  Insert("lname.ndx", 10, "SMITH", 26);
  Insert("lname.ndx", 11, "SMITH", 26);
  Insert("lname.ndx", 2, "YOUNG", 26);
  Insert("lname.ndx", 12, "SMITH", 26);
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), (R{12, 11, 10}));
  Insert("lname.ndx", 10, "SMITH", 26);  // inserted again: now the most recent
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), (R{10, 12, 11}));
}

TEST_F(IndexOpsTest, EqualKeysOverSeveralLeavesAreAllFoundAndAllDeleted) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  R expected;
  for (int r = 1; r <= 60; ++r) {
    Insert("lname.ndx", 100 + r, r % 2 ? "ADAMS" : "YOUNG", 26);
    Insert("lname.ndx", r, "SMITH", 26);
    expected.insert(expected.begin(), r);
  }
  ASSERT_TRUE(Sound("lname.ndx", 26));
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), expected);  // 60 over four leaves or more
  Delete("lname.ndx", 0, "SMITH", 26);
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), R{});
  EXPECT_EQ(Scan("lname.ndx", "", 26, kScanAll).size(), 60u);
  EXPECT_TRUE(Sound("lname.ndx", 26));
  EXPECT_EQ(DirNames(), std::vector<std::string>{"lname.ndx"});  // the temporary list is gone
}

TEST_F(IndexOpsTest, DeletingAPairThatIsNotThereChangesNothing) {
  Deep(7);
  std::vector<std::uint8_t> before = Flushed("deep.ndx");
  Delete("deep.ndx", 3, "04", 120);   // the key is there, with another record
  Delete("deep.ndx", 99, "99", 120);  // neither is there
  Delete("deep.ndx", 0, "55", 120);   // no key to delete them all of
  EXPECT_TRUE(test::SameBytes(Flushed("deep.ndx"), before));
}

TEST_F(IndexOpsTest, TheOnlyEntryOfALeafWithANextLeafTakesTheLeafOut) {
  Deep(5);  // leaves 3 [01 02] and 2 [03 04 05]; root (3, "02") then trailing 2
  Delete("deep.ndx", 1, "01", 120);
  EXPECT_EQ(Header("deep.ndx").first_leaf, 3);
  Delete("deep.ndx", 2, "02", 120);  // leaf 3 empties: it leaves the chain and the root
  IndexHeader h = Header("deep.ndx");
  EXPECT_EQ(h.first_leaf, 2);
  EXPECT_EQ(h.last_leaf, 2);
  EXPECT_EQ(h.lowest_free, 3);  // node 3 is free again
  std::vector<std::uint8_t> root = Node("deep.ndx", 1);
  EXPECT_EQ(root[511], 0);             // no entries left,
  EXPECT_EQ(GetI32(root.data()), 2);   // the leaf as its trailing child
  ASSERT_TRUE(Sound("deep.ndx", 120));
  // The last leaf empties in place.
  for (int i = 3; i <= 5; ++i) Delete("deep.ndx", i, Two(i), 120);
  h = Header("deep.ndx");
  EXPECT_EQ(h.first_leaf, 2);
  EXPECT_EQ(Node("deep.ndx", 2)[511], 0);
  EXPECT_TRUE(Sound("deep.ndx", 120));
  EXPECT_EQ(Scan("deep.ndx", "", 120, kScanAll), R{});
  // And the freed node is the next one taken.
  for (int i = 1; i <= 5; ++i) Insert("deep.ndx", i, Two(i), 120);
  EXPECT_EQ(Header("deep.ndx").first_leaf, 3);
  EXPECT_TRUE(Sound("deep.ndx", 120));
}

TEST_F(IndexOpsTest, DeletingTheLastKeyOfALeafLowersTheKeysAbove) {
  Deep(13);  // root 9 (8, "04"); node 8 (3, "02") (4, "04"); leaf 4 [03 04]
  Delete("deep.ndx", 4, "04", 120);
  EXPECT_EQ(KeyOf("deep.ndx", 8, 2, 120), "03");
  EXPECT_EQ(KeyOf("deep.ndx", 9, 1, 120), "03");  // and further up, as it was the last entry
  EXPECT_TRUE(Sound("deep.ndx", 120));
  // Not the last entry of its parent: only the parent's key changes.
  Delete("deep.ndx", 2, "02", 120);
  EXPECT_EQ(KeyOf("deep.ndx", 8, 1, 120), "01");
  EXPECT_EQ(KeyOf("deep.ndx", 9, 1, 120), "03");
  EXPECT_TRUE(Sound("deep.ndx", 120));
}

TEST_F(IndexOpsTest, EmptiedInnerNodesLeaveTheirLevelButTheHeightStays) {
  Deep(13);
  for (int i = 1; i <= 4; ++i) Delete("deep.ndx", i, Two(i), 120);
  ASSERT_TRUE(Sound("deep.ndx", 120));
  // Node 8 held leaves 3 and 4 only: with both gone it has left the inner level.
  IndexHeader h = Header("deep.ndx");
  EXPECT_EQ(h.root, 9);
  EXPECT_EQ(h.first_leaf, 5);
  EXPECT_EQ(Node("deep.ndx", 9)[511], 0);  // the root's one entry went with it
  for (int i = 5; i <= 13; ++i) Delete("deep.ndx", i, Two(i), 120);
  test::TreeCheck tree;
  ASSERT_TRUE(test::CheckTree(store, "deep.ndx", 120, kKeyString, &tree));
  EXPECT_EQ(tree.height, 3);  // root, one inner node, one empty leaf
  EXPECT_EQ(tree.nodes, 3);
}

TEST_F(IndexOpsTest, TreesTallerThanAnyFixedBoundAreNotTakenForLoops) {
  // Two entries per node. Emptied nodes leave the tree but half-empty ones stay, and the
  // height never shrinks: adding twelve keys and taking eleven away again, over and over,
  // grows the tree by a level every other round.
  store.CreateIndexFile("tall.ndx", 245, kKeyString);
  auto key = [](int r) { return "K" + std::to_string(1000 + r); };
  int r = 0;
  for (int round = 0; round < 150; ++round) {
    for (int i = 0; i < 12; ++i) {
      ++r;
      Insert("tall.ndx", r, key(r), 245);
    }
    for (int i = r - 11; i < r; ++i) Delete("tall.ndx", i, key(i), 245);
  }
  test::TreeCheck tree;
  ASSERT_TRUE(test::CheckTree(store, "tall.ndx", 245, kKeyString, &tree));
  EXPECT_GT(tree.height, 70);
  ASSERT_EQ(tree.entries.size(), 150u);
  EXPECT_EQ(Scan("tall.ndx", key(12 * 75), 245, kScanEqual), R{12 * 75});
  EXPECT_EQ(Scan("tall.ndx", key(12 * 149), 245, kScanAbove), R{12 * 150});
  Delete("tall.ndx", 12 * 75, key(12 * 75), 245);
  EXPECT_TRUE(Sound("tall.ndx", 245));
}

TEST_F(IndexOpsTest, ScanConditions) {
  store.CreateIndexFile("city.ndx", 21, kKeyString);
  const char* cities[] = {"BOSTON", "DALLAS", "DALLAS", "DENVER", "MIAMI", "RENO"};
  for (int i = 0; i < 6; ++i) Insert("city.ndx", i + 1, cities[i], 21);
  // Equal keys: the later insertion (3) comes first.
  struct Case {
    const char* key;
    std::uint8_t condition;
    R expected;
  } cases[] = {
      {"", kScanAll, {1, 3, 2, 4, 5, 6}},
      {"DALLAS", kScanBelow, {1}},
      {"DALLAS", kScanNotAbove, {1, 3, 2}},
      {"DALLAS", kScanEqual, {3, 2}},
      {"DALLAS", kScanNotEqual, {1, 4, 5, 6}},
      {"DALLAS", kScanNotBelow, {3, 2, 4, 5, 6}},
      {"DALLAS", kScanAbove, {4, 5, 6}},
      {"DAL", kScanEqual, {}},
      {"DAL", kScanNotBelow, {3, 2, 4, 5, 6}},
      {"ZZ", kScanNotBelow, {}},     // above every key: nothing
      {"A", kScanNotBelow, {1, 3, 2, 4, 5, 6}},  // below every key: everything
      {"RENO", kScanAbove, {}},
      {"A", kScanBelow, {}},
      {"DALLAS", 7, {}},             // not a condition
      {"DALLAS", 255, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan("city.ndx", c.key, 21, c.condition), c.expected)
        << "condition " << int(c.condition) << " key " << c.key;
  }
}

TEST_F(IndexOpsTest, KeysAboveAKeyThatEndsALeafAreFoundInTheNextLeaves) {
  Deep(13);  // leaf 3 ends with "02", leaf 4 with "04", ...
  EXPECT_EQ(Scan("deep.ndx", "02", 120, kScanAbove), (R{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(Scan("deep.ndx", "10", 120, kScanAbove), (R{11, 12, 13}));
  // Equal keys running across the leaf's end are passed over.
  store.CreateIndexFile("run.ndx", 120, kKeyString);
  for (int r = 1; r <= 9; ++r) Insert("run.ndx", r, "M", 120);
  Insert("run.ndx", 20, "A", 120);
  Insert("run.ndx", 21, "Z", 120);
  ASSERT_TRUE(Sound("run.ndx", 120));
  EXPECT_EQ(Scan("run.ndx", "M", 120, kScanAbove), R{21});
  EXPECT_EQ(Scan("run.ndx", "M", 120, kScanEqual), (R{9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(IndexOpsTest, TextScans) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  const char* names[] = {"MACDONALD", "MACK", "MAC", "SMITH", "SMYTHE", "ADAMSMITH", "mack"};
  for (int i = 0; i < 7; ++i) Insert("lname.ndx", i + 1, names[i], 26);
  // Key order: ADAMSMITH(6) MAC(3) MACDONALD(1) MACK(2) SMITH(4) SMYTHE(5) mack(7)
  struct Case {
    const char* text;
    std::uint8_t kind, position;
    R expected;
  } cases[] = {
      {"MAC", kMatchPrefix, 0, {3, 1, 2}},
      {"MACK", kMatchPrefix, 0, {2}},
      {"", kMatchPrefix, 0, {6, 3, 1, 2, 4, 5, 7}},  // no empty key: every key
      {"X", kMatchPrefix, 0, {}},
      {"SMITH", kMatchInside, 0, {6, 4}},
      {"ack", kMatchInside, 0, {7}},                  // case-sensitive
      {"M", kMatchInside, 1, {3, 1, 2}},
      {"", kMatchInside, 1, {6, 3, 1, 2, 4, 5, 7}},  // an empty text matches every key
      {"AC", kMatchInside, 2, {3, 1, 2}},
      {"TH", kMatchInside, 4, {4, 5}},
      {"H", kMatchSuffix, 0, {6, 4}},
      {"ACK", kMatchSuffix, 0, {2}},
      {"MACK", kMatchSuffix, 0, {2}},
      {"", kMatchSuffix, 0, {6, 3, 1, 2, 4, 5, 7}},
      {"MAC", 3, 0, {}},                              // not a kind
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Range("lname.ndx", c.text, c.kind, c.position), c.expected)
        << "kind " << int(c.kind) << " position " << int(c.position) << " text '" << c.text << "'";
  }
  // An empty key sorts first and stops a prefix scan with an empty text at once.
  Insert("lname.ndx", 8, "", 26);
  EXPECT_EQ(Range("lname.ndx", "", kMatchPrefix, 0), R{});
  EXPECT_EQ(Range("lname.ndx", "", kMatchInside, 0), (R{6, 3, 1, 2, 4, 5, 7}));  // contains nothing
  EXPECT_EQ(Range("lname.ndx", "", kMatchInside, 1), (R{8, 6, 3, 1, 2, 4, 5, 7}));
}

TEST_F(IndexOpsTest, ScansOfAnEmptyIndexGiveEmptyLists) {
  store.CreateIndexFile("notes.ndx", 48, kKeyString);
  for (std::uint8_t c = 0; c <= 7; ++c) EXPECT_EQ(Scan("notes.ndx", "A", 48, c), R{}) << int(c);
  for (std::uint8_t kind = 0; kind <= 2; ++kind)
    EXPECT_EQ(Range("notes.ndx", "A", kind, 0), R{}) << int(kind);
}

TEST_F(IndexOpsTest, AListAfterAScanStandsOnItsLastEntry) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  for (int r = 1; r <= 200; ++r) Insert("lname.ndx", r, "K" + std::to_string(1000 + r), 26);
  RecordList list;
  store.ScanIndex("lname.ndx", test::TextKey("", 26), kScanAll, list);
  EXPECT_EQ(ListSize(list), 200);
  EXPECT_EQ(CurrentInList(list), 200);
  EXPECT_EQ(store.NextInList(list), 0);
  EXPECT_EQ(store.PrevInList(list), 199);
  // A scan makes the list empty first, whatever it held.
  store.ScanIndex("lname.ndx", test::TextKey("K1005", 26), kScanEqual, list);
  EXPECT_EQ(ListSize(list), 1);
  EXPECT_EQ(store.FirstInList(list), 5);
  store.DestroyList(list);
}

TEST_F(IndexOpsTest, CountedStringsAndSingleBytesServeAsKeys) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  store.CreateIndexFile("tag.ndx", 1, kKeyUnsignedByte);
  CountedString<25> name;
  name.clear_all();
  for (int r = 1; r <= 6; ++r) {
    name = r % 2 ? "EVANS" : "BROWN";
    store.InsertKey("lname.ndx", r, name.bytes);
    const std::uint8_t tag = r % 3 == 0 ? 1 : 0;
    store.InsertKey("tag.ndx", r, {&tag, 1});
  }
  RecordList list;
  name = "BROWN";
  store.ScanIndex("lname.ndx", name.bytes, kScanEqual, list);
  EXPECT_EQ(Drain(list), (R{6, 4, 2}));
  store.ScanIndex("tag.ndx", std::uint8_t(1), kScanEqual, list);
  EXPECT_EQ(Drain(list), (R{6, 3}));
  const std::uint8_t tagged = 1, untagged = 0;
  store.DeleteKey("tag.ndx", 3, {&tagged, 1});
  store.InsertKey("tag.ndx", 3, {&untagged, 1});
  store.ScanIndex("tag.ndx", std::uint8_t(1), kScanEqual, list);
  EXPECT_EQ(Drain(list), R{6});
  store.ScanIndexRange("lname.ndx", name.view(), kMatchPrefix, 0, list);
  EXPECT_EQ(Drain(list), (R{6, 4, 2}));
  EXPECT_EQ(CompareKeys(test::TextKey("A", 26), test::TextKey("B", 26), kKeyString),
            kKeyBelow);
}

TEST_F(IndexOpsTest, InsertingRecordZeroFirstDeletesEveryPairOfTheKey) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  Insert("lname.ndx", 1, "SMITH", 26);
  Insert("lname.ndx", 2, "SMITH", 26);
  Insert("lname.ndx", 0, "SMITH", 26);  // record 0 names every pair of the key
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), R{0});
  Delete("lname.ndx", 0, "SMITH", 26);  // a pair of record 0 is removed as a pair
  EXPECT_EQ(Scan("lname.ndx", "SMITH", 26, kScanEqual), R{});
  EXPECT_TRUE(Sound("lname.ndx", 26));
}

TEST_F(IndexOpsTest, TheHeaderIsWrittenWhenItChanges) {
  Deep(4);  // one full leaf
  store.FlushAllBuffers();
  Delete("deep.ndx", 4, "04", 120);  // no node comes or goes: the header is as it was
  EXPECT_FALSE(PoolOf(store).IsDirty("deep.ndx", 0));
  EXPECT_TRUE(PoolOf(store).IsDirty("deep.ndx", 2));
  Insert("deep.ndx", 4, "04", 120);
  Insert("deep.ndx", 5, "05", 120);  // the leaf splits: a new node and a moved bitmap
  EXPECT_TRUE(PoolOf(store).IsDirty("deep.ndx", 0));
  EXPECT_EQ(Header("deep.ndx").first_leaf, 3);
}

TEST_F(IndexOpsTest, DroppedPagesAreLearnedAgain) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  Insert("lname.ndx", 7, "X", 26);
  store.FlushAllBuffers();
  store.CloseAllFiles();
  RecordStore other(&console, 3);
  other.DeleteKey("lname.ndx", 7, test::TextKey("X", 26));  // in the pool only
  other.InsertKey("lname.ndx", 8, test::TextKey("Y", 26));   // learns the file without 7
  other.DropFileBuffers("lname.ndx");                       // back to the file: 7 is there
  other.InsertKey("lname.ndx", 7, test::TextKey("X", 26));   // must not hold 7 twice
  RecordList list;
  other.ScanIndex("lname.ndx", test::TextKey("", 26), kScanAll, list);
  EXPECT_EQ(ListSize(list), 1);
  EXPECT_EQ(other.FirstInList(list), 7);
  other.DestroyList(list);
}

// What an engine hands over to another is no longer its own: used again on the file, it
// learns the file afresh, even after the other has forgotten what it took.
TEST_F(IndexOpsTest, WhatAnEngineHandsOverItLearnsAgain) {
  IndexEngine other(PoolOf(store));
  other.CreateIndexFile("x.ndx", 26, kKeyString);
  other.InsertKey("x.ndx", 1, test::TextKey("A", 26));
  IndexOf(store).AdoptKnown(other, "x.ndx");
  IndexOf(store).Forget("x.ndx");
  other.InsertKey("x.ndx", 2, test::TextKey("B", 26));
  other.InsertKey("x.ndx", 1, test::TextKey("A", 26));  // already there: held once
  EXPECT_EQ(Scan("x.ndx", "", 26, kScanAll), (R{1, 2}));
}

// A file learnt before its first change (as at start-up) changes exactly as one learnt by that
// change: the same results, the same bytes. Learning reads the file and writes nothing.
TEST_F(IndexOpsTest, AFileLearntBeforehandChangesAsOneLearntByItsFirstChange) {
  // Long runs of equal keys over several leaves, as in tag.ndx or company.ndx.
  for (const char* name : {"early.ndx", "late.ndx"}) {
    store.CreateIndexFile(name, 26, kKeyString);
    for (RecordNumber r = 1; r <= 400; ++r) Insert(name, r, r % 7 == 0 ? Two(r % 5) : "", 26);
  }
  store.FlushAllBuffers();
  store.CloseAllFiles();
  const std::vector<std::uint8_t> before = FileBytes("early.ndx");

  RecordStore other(&console, 5);
  other.SetMaxOpenFiles(4);
  other.LearnIndex("early.ndx");
  other.LearnIndex("early.ndx");  // a second time: nothing more
  EXPECT_EQ(FileBytes("early.ndx"), before);
  auto change = [&](const char* name) {
    for (RecordNumber r = 3; r <= 400; r += 11)
      other.DeleteKey(name, r, test::TextKey(r % 7 == 0 ? Two(r % 5) : "", 26));
    for (RecordNumber r = 5; r <= 420; r += 13) other.InsertKey(name, r, test::TextKey("Z", 26));
    other.DeleteKey(name, 0, test::TextKey("", 26));
  };
  change("early.ndx");
  change("late.ndx");
  other.FlushAllBuffers();
  EXPECT_TRUE(test::SameBytes(FileBytes("early.ndx"), FileBytes("late.ndx")));
  EXPECT_TRUE(console.lines.empty());
}

// LearnIndex learns the file as it is then, not at the first change: a pair another store
// adds behind its back afterwards is not known (so the insertion below does not delete it).
TEST_F(IndexOpsTest, LearningTakesTheFileAsItIsThen) {
  store.CreateIndexFile("names.ndx", 26, kKeyString);
  Insert("names.ndx", 1, "A", 26);
  store.FlushAllBuffers();
  store.CloseAllFiles();
  RecordStore early(&console, 5), late(&console, 6);
  early.LearnIndex("names.ndx");
  early.CloseAllFiles();
  Insert("names.ndx", 7, "X", 26);
  store.FlushAllBuffers();
  store.CloseAllFiles();
  early.InsertKey("names.ndx", 7, test::TextKey("Y", 26));
  late.InsertKey("names.ndx", 9, test::TextKey("Y", 26));
  for (RecordStore* s : {&early, &late}) {
    RecordList list;
    s->ScanIndex("names.ndx", test::TextKey("", 26), kScanAll, list);
    EXPECT_EQ(ListSize(list), 3) << (s == &early ? "early" : "late");
    s->DestroyList(list);
    s->CloseAllFiles();
  }
}

}  // namespace
}  // namespace qb
