/*
 * Exercises single index nodes on 512-byte arrays in memory, with no store or file behind them.
 * Each node test lays out a page by hand, runs one operation on it, then reads keys and pointers
 * back in slot order and checks that the unused bytes are zero. Slots count from 1, and an inner
 * node has one more pointer than keys, directly after its last entry. The header test instead
 * fills raw bytes with a pattern and sends them through a decode and encode.
 */
#include "store/index_node.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "store/index_key.h"

namespace qb {
namespace {

// Pages with one-byte unsigned keys (K = 1, entries of 5 bytes, 99 per node).
struct Page {
  std::array<std::uint8_t, 512> bytes{};
  // The node works on this object's own bytes, so a Page is built in place and not copied.
  IndexNode node{bytes.data(), 1};

  // Writes the entries in the order given without sorting them, so callers pass keys already
  // ascending. This bypasses the insert methods, which keeps the starting page independent of what
  // is tested.
  Page(std::uint8_t type, std::initializer_list<std::pair<std::int32_t, std::uint8_t>> entries,
       std::int32_t trailing = 0) {
    bytes[510] = type;
    int i = 1;
    for (auto [p, k] : entries) {
      node.set_pointer(i, p);
      // An entry is a 4-byte pointer followed by its key: entry 2 starts at byte 5 and its key is
      // byte 9.
      bytes[std::size_t(5 * (i - 1) + 4)] = k;
      ++i;
    }
    node.set_count(i - 1);
    // The loop leaves i one past the last entry, which is the trailing pointer's slot: 4 after
    // three entries.
    if (type == kInnerNode) node.set_pointer(i, trailing);
  }
  int LowerBound(std::uint8_t key) const { return node.LowerBound(&key, 1, kKeyUnsignedByte); }
  std::vector<int> Keys() const {
    std::vector<int> out;
    for (int i = 1; i <= node.count(); ++i) out.push_back(node.key(i)[0]);
    return out;
  }
  std::vector<int> Pointers() const {  // the trailing pointer included for inner nodes
    std::vector<int> out;
    int n = node.count() + (node.is_inner() ? 1 : 0);
    for (int i = 1; i <= n; ++i) out.push_back(node.pointer(i));
    return out;
  }
  // Every byte of the entry area after the entries (and the trailing pointer) is zero.
  bool TailIsZero() const {
    // An inner node with 3 entries uses 5 * 3 + 4 = 19 bytes, so checking starts at byte 19.
    std::size_t from = std::size_t(5 * node.count() + (node.is_inner() ? 4 : 0));
    for (std::size_t i = from; i < 502; ++i)
      if (bytes[i] != 0) return false;
    return true;
  }
};

TEST(IndexNodeTest, CapacityLeavesRoomForTheTrailingPointer) {
  // The capacity is (502 - 4) div (K + 4). K = 2 and K = 245 fill the area exactly: 83 * 6 + 4 and
  // 2 * 249 + 4 are both 502.
  const std::pair<int, int> table[] = {{1, 99}, {2, 83}, {3, 71}, {11, 33}, {15, 26},
                                       {21, 19}, {26, 16}, {36, 12}, {48, 9}, {245, 2}, {246, 1}};
  for (auto [k, capacity] : table) {
    EXPECT_EQ(NodeCapacity(k), capacity) << "K = " << k;
    EXPECT_LE(capacity * (k + 4) + 4, 502);
  }
}

TEST(IndexNodeTest, LowerBoundFindsTheFirstKeyNotBelow) {
  Page leaf(kLeafNode, {{1, 10}, {2, 20}, {3, 20}, {4, 20}, {5, 30}, {6, 40}});
  // Key 20 gives the first of its three equals, and a key above them all gives count + 1, here 7.
  const std::pair<int, int> cases[] = {{0, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 5},
                                       {30, 5}, {35, 6}, {40, 6}, {41, 7}, {255, 7}};
  for (auto [key, expected] : cases) EXPECT_EQ(leaf.LowerBound(std::uint8_t(key)), expected) << key;
  Page empty(kLeafNode, {});
  // An empty node answers 0, not count + 1.
  EXPECT_EQ(empty.LowerBound(5), 0);
  Page one(kLeafNode, {{9, 50}});
  EXPECT_EQ(one.LowerBound(50), 1);
  EXPECT_EQ(one.LowerBound(51), 2);
}

TEST(IndexNodeTest, LeafInsertGoesBeforeEqualKeys) {
  Page leaf(kLeafNode, {{1, 10}, {2, 20}, {3, 30}});
  std::uint8_t key = 20;
  leaf.node.InsertEntry(&key, 7, 0, kKeyUnsignedByte);
  EXPECT_EQ(leaf.Keys(), (std::vector<int>{10, 20, 20, 30}));
  EXPECT_EQ(leaf.Pointers(), (std::vector<int>{1, 7, 2, 3}));
  key = 99;
  leaf.node.InsertEntry(&key, 8, 0, kKeyUnsignedByte);
  key = 0;
  leaf.node.InsertEntry(&key, 9, 0, kKeyUnsignedByte);
  EXPECT_EQ(leaf.Pointers(), (std::vector<int>{9, 1, 7, 2, 3, 8}));
  EXPECT_TRUE(leaf.TailIsZero());
}

TEST(IndexNodeTest, InnerInsertLandsJustBeforeTheEntryLeadingToBefore) {
  // Children 11, 12, 13 with keys 20, 20, 20 and trailing child 14.
  Page inner(kInnerNode, {{11, 20}, {12, 20}, {13, 20}}, 14);
  std::uint8_t key = 20;
  // All three keys equal 20, so only the child number 13 can settle the slot.
  inner.node.InsertEntry(&key, 21, 13, kKeyUnsignedByte);
  EXPECT_EQ(inner.Pointers(), (std::vector<int>{11, 12, 21, 13, 14}));
  // Before the trailing child: appended after the last entry, the trailing pointer moved on.
  key = 25;
  inner.node.InsertEntry(&key, 22, 14, kKeyUnsignedByte);
  EXPECT_EQ(inner.Pointers(), (std::vector<int>{11, 12, 21, 13, 22, 14}));
  EXPECT_EQ(inner.Keys(), (std::vector<int>{20, 20, 20, 20, 25}));
  EXPECT_TRUE(inner.TailIsZero());
  // An empty inner node: the new entry goes first and its trailing pointer follows it.
  Page root(kInnerNode, {}, 2);
  key = 5;
  root.node.InsertEntry(&key, 3, 2, kKeyUnsignedByte);
  EXPECT_EQ(root.Pointers(), (std::vector<int>{3, 2}));
}

TEST(IndexNodeTest, RemoveMovesTheRestDownAndZeroesTheEnd) {
  Page inner(kInnerNode, {{11, 10}, {12, 20}, {13, 30}}, 14);
  // The trailing pointer 14 moves down as well, from slot 4 to slot 3.
  inner.node.RemoveAt(2);
  EXPECT_EQ(inner.Pointers(), (std::vector<int>{11, 13, 14}));
  EXPECT_EQ(inner.Keys(), (std::vector<int>{10, 30}));
  EXPECT_TRUE(inner.TailIsZero());
  inner.node.RemoveAt(2);
  inner.node.RemoveAt(1);
  EXPECT_EQ(inner.Pointers(), (std::vector<int>{14}));  // only the trailing child is left
  EXPECT_TRUE(inner.TailIsZero());

  Page leaf(kLeafNode, {{1, 10}, {2, 20}});
  // Nothing follows the last entry, so its slot only has to be zeroed.
  leaf.node.RemoveAt(2);
  EXPECT_EQ(leaf.Pointers(), (std::vector<int>{1}));
  EXPECT_TRUE(leaf.TailIsZero());
}

TEST(IndexNodeTest, SplitGivesTheLowerHalfToTheNewLeftNode) {
  Page a(kInnerNode, {{11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}}, 16);
  a.node.set_prev(7);
  a.node.set_next(0);
  Page b(kInnerNode, {});
  SplitNode(a.node, b.node);
  EXPECT_EQ(b.Pointers(), (std::vector<int>{11, 12, 0}));  // 5 div 2 = 2 entries, trailing 0
  // The upper half keeps the old trailing child 16.
  EXPECT_EQ(a.Pointers(), (std::vector<int>{13, 14, 15, 16}));
  EXPECT_EQ(a.Keys(), (std::vector<int>{3, 4, 5}));
  EXPECT_TRUE(a.TailIsZero());
  EXPECT_TRUE(b.TailIsZero());
  EXPECT_EQ(a.node.prev(), 7);  // the links are not the split's business

  // A full leaf of 99 entries: 49 go left, 50 stay; nothing of the old upper half is left over.
  Page leaf(kLeafNode, {});
  for (int i = 1; i <= 99; ++i) {
    std::uint8_t key = std::uint8_t(i);
    // Pointer 1000 + i records each entry's original slot, so the checks below show where the
    // split fell: 99 div 2 = 49.
    leaf.node.InsertAt(i, 1000 + i, &key);
  }
  Page left(kLeafNode, {});
  SplitNode(leaf.node, left.node);
  ASSERT_EQ(left.node.count(), 49);
  ASSERT_EQ(leaf.node.count(), 50);
  EXPECT_EQ(left.node.pointer(49), 1049);
  EXPECT_EQ(leaf.node.pointer(1), 1050);
  EXPECT_EQ(leaf.node.pointer(50), 1099);
  EXPECT_TRUE(leaf.TailIsZero());
  EXPECT_TRUE(left.TailIsZero());
}

TEST(IndexHeaderTest, DecodeAndEncodeKeepUnmodelledBytes) {
  std::array<std::uint8_t, 512> page{};
  // The factor 7 makes neighbouring bytes differ, so a field read from or written to a shifted
  // offset shows up.
  for (int i = 0; i < 297; ++i) page[std::size_t(i)] = std::uint8_t(i * 7);
  IndexHeader h;
  h.Decode(page.data());
  EXPECT_EQ(h.key_length, std::uint8_t(276 * 7));
  EXPECT_EQ(h.root, GetI32(page.data() + 278));
  h.root = 42;
  // Starting from a copy of the page, the loop below shows that Encode changes nothing except the
  // root.
  std::array<std::uint8_t, 512> out = page;
  h.Encode(out.data());
  EXPECT_EQ(GetI32(out.data() + 278), 42);
  for (int i = 0; i < 297; ++i) {
    // Bytes 278 to 281 hold the root, the one field changed.
    if (i >= 278 && i < 282) continue;
    EXPECT_EQ(out[std::size_t(i)], page[std::size_t(i)]) << "byte " << i;
  }
}

}  // namespace
}  // namespace qb
