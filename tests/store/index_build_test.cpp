#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "index_tree_check.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using Key = std::vector<std::uint8_t>;

// A kind of key: its length and type, and the key of the i-th pair.
struct KeyKind {
  const char* name;
  std::uint8_t k;
  std::uint8_t type;
  std::function<Key(std::mt19937&, int)> make;
  int pairs = 3000;
};

void PrintTo(const KeyKind& kind, std::ostream* out) { *out << kind.name; }

Key Text(std::string_view text, std::uint8_t k) { return test::TextKey(text, k); }

// Letters from a small alphabet, so that keys repeat and share beginnings.
std::string Letters(std::mt19937& rng, std::size_t n, std::string_view alphabet) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
  return s;
}

const std::vector<KeyKind>& Kinds() {
  static const std::vector<KeyKind> kinds = {
      // Short texts, many of each: runs of equal keys over several leaves.
      {"short texts", 40, kKeyString, [](std::mt19937& rng, int) { return Text("k" + std::to_string(rng() % 300), 40); }},
      // Long texts with a long common beginning (their first characters do not decide), and
      // bytes past the text's length that differ between equal keys.
      {"long texts", 26, kKeyString,
       [](std::mt19937& rng, int) {
         Key key = Text("SMITH-JONES" + Letters(rng, rng() % 6, "AB"), 26);
         for (std::size_t i = std::size_t(key[0]) + 1; i < key.size(); ++i)
           if (rng() % 3 == 0) key[i] = std::uint8_t(rng());
         return key;
       }},
      // Zero characters inside the text, and texts that begin others.
      {"zero characters", 12, kKeyString,
       [](std::mt19937& rng, int) { return Text(Letters(rng, rng() % 12, std::string_view("\0AB", 3)), 12); }},
      // Two entries per node: a split at nearly every insertion.
      {"two per node", 245, kKeyString, [](std::mt19937& rng, int) { return Text(Letters(rng, 3, "ABCD"), 245); }, 600},
      // More than 4096 nodes: the bitmap grows to a second page.
      {"many nodes", 120, kKeyString,
       [](std::mt19937& rng, int) { return Text(Letters(rng, 6, "ABCDEFGH"), 120); }, 12000},
      // Tag marks: 0 and 1 only.
      {"tag bytes", 1, kKeyUnsignedByte, [](std::mt19937& rng, int) { return Key{std::uint8_t(rng() % 2)}; }},
      // A numeric type: every comparison by the keys themselves.
      {"signed 16", 2, kKeyInt16,
       [](std::mt19937& rng, int) {
         const auto v = std::uint16_t(std::int16_t(int(rng() % 101) - 50));
         return Key{std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)};
       }},
      // Ascending and descending keys: half-full nodes, every split at one end.
      {"ascending", 26, kKeyString, [](std::mt19937&, int i) { return Text("n" + std::to_string(100000 + i), 26); }},
      {"descending", 26, kKeyString, [](std::mt19937&, int i) { return Text("n" + std::to_string(900000 - i), 26); }},
      // Shorter than K: the missing bytes count as zero.
      {"short given", 20, kKeyString, [](std::mt19937& rng, int) { return Text(Letters(rng, 2, "XY"), 4); }},
  };
  return kinds;
}

class IndexBuildTest : public test::IndexTest, public ::testing::WithParamInterface<KeyKind> {
 protected:
  // Fills `name` with the pairs through FillNewIndex, built in memory or pair by pair,
  // directly or inside a fill of its own.
  void FillWith(const std::string& name, bool in_memory, bool in_fill,
                const std::vector<RecordNumber>& numbers, const std::vector<Key>& keys) {
    SettingsOf(store) = {.build_indexes_in_memory = in_memory};
    if (in_fill) store.BeginIndexFill(name);
    std::size_t next = 0;
    store.FillNewIndex(name, numbers, [&] { return std::span<const std::uint8_t>(keys[next++]); });
    EXPECT_EQ(next, keys.size());
    if (in_fill) store.EndIndexFill();
  }
};

// Building the tree in memory writes exactly the file of inserting the pairs one by one, and
// later insertions and deletions go on alike (the engine knows where every pair lies).
TEST_P(IndexBuildTest, WritesTheFileOfInsertingPairByPair) {
  const KeyKind& kind = GetParam();
  std::mt19937 rng(11);
  const int kPairs = kind.pairs;
  std::vector<RecordNumber> numbers(std::size_t(kPairs), 0);
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  numbers[7] = (RecordNumber(1) << 24) - 1;  // the highest number the engine keeps track of
  std::vector<Key> keys;
  for (int i = 0; i < kPairs; ++i) keys.push_back(kind.make(rng, i));

  store.SetMaxBufferPages(kind.pairs > 5000 ? 20000 : 300);
  for (const char* name : {"plain.ndx", "built.ndx", "filled.ndx"}) store.CreateIndexFile(name, kind.k, kind.type);
  FillWith("plain.ndx", false, false, numbers, keys);
  FillWith("built.ndx", true, false, numbers, keys);
  FillWith("filled.ndx", true, true, numbers, keys);
  test::TreeCheck tree;
  ASSERT_TRUE(test::CheckTree(store, "plain.ndx", kind.k, kind.type, &tree));
  if (kind.pairs > 5000) {
    EXPECT_GT(tree.nodes, 4096);
  }
  const std::vector<std::uint8_t> plain = Flushed("plain.ndx");
  EXPECT_TRUE(test::SameBytes(Flushed("built.ndx"), plain));
  EXPECT_TRUE(test::SameBytes(Flushed("filled.ndx"), plain));

  std::map<RecordNumber, Key> key_of;
  for (int i = 0; i < kPairs; ++i) key_of[numbers[std::size_t(i)]] = keys[std::size_t(i)];
  for (int step = 0; step < 1500; ++step) {
    const RecordNumber r = RecordNumber(rng() % (kPairs + 500) + 1);
    const Key key = kind.make(rng, kPairs + step);
    for (const char* name : {"plain.ndx", "built.ndx", "filled.ndx"}) {
      if (step % 3 == 0 && key_of.count(r) != 0) {
        store.DeleteKey(name, r, key_of[r]);
      } else {
        store.InsertKey(name, r, key);
      }
    }
    if (step % 3 == 0) key_of.erase(r);
    else key_of[r] = key;
  }
  const std::vector<std::uint8_t> after = Flushed("plain.ndx");
  EXPECT_TRUE(test::SameBytes(Flushed("built.ndx"), after));
  EXPECT_TRUE(test::SameBytes(Flushed("filled.ndx"), after));
  EXPECT_TRUE(console.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexBuildTest, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<KeyKind>& param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// What building in memory cannot take goes pair by pair, with the same file: a number given
// twice (the second insertion moves the first pair), and a file that holds pairs already.
using IndexFillNewTest = test::IndexTest;

TEST_F(IndexFillNewTest, WhatCannotBeBuiltInMemoryGoesPairByPair) {
  const std::vector<RecordNumber> twice = {5, 9, 5, 2, 9, 7};
  std::vector<Key> keys;
  for (const char* text : {"b", "c", "a", "d", "a", "e"}) keys.push_back(test::TextKey(text, 10));
  store.CreateIndexFile("plain.ndx", 10, kKeyString);
  store.CreateIndexFile("built.ndx", 10, kKeyString);
  EXPECT_FALSE(store.CanBuildNewIndex("built.ndx", twice));
  for (std::size_t i = 0; i < twice.size(); ++i) store.InsertKey("plain.ndx", twice[i], keys[i]);
  std::size_t next = 0;
  store.FillNewIndex("built.ndx", twice, [&] { return std::span<const std::uint8_t>(keys[next++]); });
  EXPECT_TRUE(test::SameBytes(Flushed("built.ndx"), Flushed("plain.ndx")));

  const std::vector<RecordNumber> more = {11, 12};
  EXPECT_FALSE(store.CanBuildNewIndex("built.ndx", more));
  store.CreateIndexFile("new.ndx", 10, kKeyString);
  EXPECT_TRUE(store.CanBuildNewIndex("new.ndx", more));
  SettingsOf(store) = {.build_indexes_in_memory = false};
  EXPECT_FALSE(store.CanBuildNewIndex("new.ndx", more));
}

}  // namespace
}  // namespace qb
