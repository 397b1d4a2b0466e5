// Index files byte by byte: a new file, a leaf split, a root split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index_test_util.h"
#include "store/index_key.h"
#include "store/index_ops.h"

namespace qb {
namespace {

using test::Concat;
using test::Entries;
using test::HeaderPage;
using test::Inner;
using test::Leaf;
using test::PageBytes;
using test::SameBytes;

class IndexFileTest : public test::IndexTest {};

TEST_F(IndexFileTest, NewIndexFileHasHeaderRootLeafAndBitmap) {
  store.CreateIndexFile("lname.ndx", 26, kKeyString);
  std::vector<std::uint8_t> expected = Concat({
      HeaderPage({.lowest_free = 3, .first_bitmap = 3, .last_bitmap = 3, .key_length = 26,
                  .root = 1, .first_leaf = 2, .last_leaf = 2, .key_type = 6}),
      Inner(26, 0, 0, {}, 2),           // the root: no entries, the leaf as trailing child
      Leaf(26, 0, 0, {}),               // the one leaf, first and last
      PageBytes().At(0, {0xC0}),        // nodes 1 and 2 in use
  });
  EXPECT_TRUE(SameBytes(Flushed("lname.ndx"), expected));
}

TEST_F(IndexFileTest, NewIndexFileReplacesAnOldOne) {
  PutFileBytes("tag.ndx", std::vector<std::uint8_t>(5000, 0xAB));
  store.CreateIndexFile("tag.ndx", 1, kKeyUnsignedByte);
  std::vector<std::uint8_t> bytes = Flushed("tag.ndx");
  ASSERT_EQ(bytes.size(), 4u * 512);
  EXPECT_EQ(bytes[276], 1);
  EXPECT_EQ(bytes[290], 1);
  EXPECT_EQ(bytes[3 * 512], 0xC0);
}

// Sixteen last names fill the first leaf of lname.ndx (16 entries of 30 bytes per node).
const char* const kNames[16] = {"ALLEN", "BAKER", "CLARK", "DAVIS",  "EVANS", "FISHER",
                                "GREEN", "HALL",  "IRWIN", "JONES",  "KING",  "LEWIS",
                                "MOORE", "NELSON", "OWENS", "PRICE"};

Entries NamesFrom(int first, int last) {  // records are the names' places 1..16
  Entries out;
  for (int i = first; i <= last; ++i) out.emplace_back(i, kNames[i - 1]);
  return out;
}

class LnameLeafTest : public IndexFileTest {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    Fill("lname.ndx");
  }
  void Fill(const std::string& name) {
    store.CreateIndexFile(name, 26, kKeyString);
    const int order[16] = {9, 3, 14, 1, 16, 7, 5, 12, 2, 10, 15, 8, 4, 13, 6, 11};
    for (int i : order) Insert(name, i, kNames[i - 1], 26);
  }
};

TEST_F(LnameLeafTest, SixteenKeysFillTheLeafInKeyOrder) {
  std::vector<std::uint8_t> expected = Concat({
      HeaderPage({3, 3, 3, 26, 1, 2, 2, 6}),
      Inner(26, 0, 0, {}, 2),
      Leaf(26, 0, 0, NamesFrom(1, 16)),
      PageBytes().At(0, {0xC0}),
  });
  EXPECT_TRUE(SameBytes(Flushed("lname.ndx"), expected));
}

TEST_F(LnameLeafTest, SeventeenthKeySplitsTheLeafIntoEightAndEight) {
  Insert("lname.ndx", 17, "HARRIS", 26);
  Entries left = NamesFrom(1, 8);
  left.emplace_back(17, "HARRIS");  // below IRWIN, the old leaf's new first key: left side
  std::vector<std::uint8_t> expected = Concat({
      HeaderPage({.lowest_free = 4, .first_bitmap = 4, .last_bitmap = 4, .key_length = 26,
                  .root = 1, .first_leaf = 3, .last_leaf = 2, .key_type = 6}),
      Inner(26, 0, 0, {{3, "HARRIS"}}, 2),  // the new left leaf by its largest key
      Leaf(26, 3, 0, NamesFrom(9, 16)),      // the old leaf keeps the upper half
      Leaf(26, 0, 2, left),                  // node 3, on the old bitmap page
      PageBytes().At(0, {0xE0}),             // the bitmap moved up by one page
  });
  EXPECT_TRUE(SameBytes(Flushed("lname.ndx"), expected));
}

struct SplitSide {
  const char* key;
  int left_count, right_count;
  const char* separator;
};

TEST_F(LnameLeafTest, SeventeenthKeyGoesToTheSideItsOrderDemands) {
  const SplitSide cases[] = {
      {"AARON", 9, 8, "HALL"},
      {"HALL", 9, 8, "HALL"},     // equal to the left half's last key: left, before that HALL
      {"IRWIN", 9, 8, "IRWIN"},   // equal to the right half's first key: not above it, so left
      {"IVES", 8, 9, "HALL"},
      {"ZIMMER", 8, 9, "HALL"},
  };
  for (const SplitSide& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string name = std::string(c.key) + ".ndx";
    Fill(name);
    Insert(name, 17, c.key, 26);
    std::vector<std::uint8_t> bytes = Flushed(name);
    ASSERT_EQ(bytes.size(), 5u * 512);
    EXPECT_EQ(bytes[3 * 512 + 511], c.left_count);
    EXPECT_EQ(bytes[2 * 512 + 511], c.right_count);
    std::vector<std::uint8_t> sep = test::TextKey(c.separator, 26);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 512 + 4, bytes.begin() + 512 + 30), sep);
    // Every key in order, the new one before the equal key it joined.
    std::vector<RecordNumber> all = Scan(name, "", 26, kScanAll);
    ASSERT_EQ(all.size(), 17u);
    std::vector<RecordNumber> equal = Scan(name, c.key, 26, kScanEqual);
    ASSERT_FALSE(equal.empty());
    EXPECT_EQ(equal.front(), 17);
  }
}

// K = 120 leaves room for 4 entries per node, so thirteen ascending keys fill a root and
// split it.
TEST_F(IndexFileTest, FullRootSplitsIntoANewRootWithOneEntry) {
  store.CreateIndexFile("deep.ndx", 120, kKeyString);
  auto two = [](int i) { return std::string{char('0' + i / 10), char('0' + i % 10)}; };
  for (int i = 1; i <= 13; ++i) Insert("deep.ndx", i, two(i), 120);
  auto leaf_of = [&](int a, int b) {
    Entries e;
    for (int i = a; i <= b; ++i) e.emplace_back(i, two(i));
    return e;
  };
  std::vector<std::uint8_t> expected = Concat({
      HeaderPage({.lowest_free = 10, .first_bitmap = 11, .last_bitmap = 11, .key_length = 120,
                  .root = 9, .first_leaf = 3, .last_leaf = 2, .key_type = 6}),
      Inner(120, 8, 0, {{5, "06"}, {6, "08"}, {7, "10"}}, 2),  // the old root, upper half + "10"
      Leaf(120, 7, 0, leaf_of(11, 13)),
      Leaf(120, 0, 4, leaf_of(1, 2)),
      Leaf(120, 3, 5, leaf_of(3, 4)),
      Leaf(120, 4, 6, leaf_of(5, 6)),
      Leaf(120, 5, 7, leaf_of(7, 8)),
      Leaf(120, 6, 2, leaf_of(9, 10)),
      Inner(120, 0, 1, {{3, "02"}, {4, "04"}}, 0),  // its new left neighbour: no trailing child
      Inner(120, 0, 0, {{8, "04"}}, 1),             // the new root
      PageBytes(),                                   // free, never written
      PageBytes().At(0, {0xFF, 0x80}),               // nodes 1 to 9
  });
  EXPECT_TRUE(SameBytes(Flushed("deep.ndx"), expected));
  std::vector<RecordNumber> all = Scan("deep.ndx", "", 120, kScanAll);
  EXPECT_EQ(all, (std::vector<RecordNumber>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(IndexFileTest, SameCallsGiveTheSameBytes) {
  auto build = [&](const std::string& name) {
    store.CreateIndexFile(name, 11, kKeyString);
    for (int i = 1; i <= 300; ++i) Insert(name, i, std::to_string((i * 7919) % 1000), 11);
    for (int i = 1; i <= 300; i += 3) Delete(name, i, std::to_string((i * 7919) % 1000), 11);
    return Flushed(name);
  };
  std::vector<std::uint8_t> a = build("a.ndx");
  std::vector<std::uint8_t> b = build("b.ndx");
  EXPECT_TRUE(SameBytes(a, b));
}

}  // namespace
}  // namespace qb
