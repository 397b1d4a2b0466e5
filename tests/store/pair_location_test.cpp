// Deletions that go straight to the leaf known to hold a pair write the same bytes as the walk
// along the run of equal keys: the same sequences are run with and without the shortcut, in
// pools of several sizes (one of them a single page written through), and the files compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "index_tree_check.h"
#include "store/byte_order.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using Key = std::vector<std::uint8_t>;

struct Pool {
  std::uint16_t pages;
  bool write_through;
};

struct Sequence {
  const char* label;
  int k;                  // key length
  std::uint8_t type;
  int records;            // record numbers 1..records
  int values;             // distinct keys; value 0 is the key most records have
  int steps;
  int min_height;
};

// The bytes that carry the index: the header, the bitmap and the nodes in use. A node page
// given up keeps what the pool last wrote of it, which depends on which other pages the pool
// read meanwhile; only with every write going through, or a pool that never gives up a page,
// is that the same however the pages were found.
::testing::AssertionResult SameLiveBytes(const std::vector<std::uint8_t>& a,
                                         const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.size() < 512) return test::SameBytes(a, b);
  const std::int32_t first = GetI32(a.data() + 267), last = GetI32(a.data() + 271);
  auto page = [](const std::vector<std::uint8_t>& f, std::int32_t n) {
    return std::vector<std::uint8_t>(f.begin() + std::ptrdiff_t(n) * 512, f.begin() + std::ptrdiff_t(n + 1) * 512);
  };
  for (std::int32_t n = 0; std::size_t(n) * 512 < a.size(); ++n) {
    bool live = n == 0 || (n >= first && n <= last);
    if (!live && n >= 1 && n < first) {
      const std::int32_t bit = n - 1;
      live = (a[std::size_t(first + bit / 4096) * 512 + std::size_t(bit % 4096) / 8] >> (7 - bit % 8)) & 1;
    }
    if (live && page(a, n) != page(b, n)) return ::testing::AssertionFailure() << "page " << n << " differs";
  }
  return ::testing::AssertionSuccess();
}

class PairLocationTest : public test::IndexTest, public ::testing::WithParamInterface<Sequence> {
 protected:
  Key KeyFor(int value) const {
    const Sequence& s = GetParam();
    if (s.type == kKeyUnsignedByte) return Key{std::uint8_t(value)};
    return test::TextKey(value == 0 ? "" : "v" + std::to_string(value), s.k);
  }

  // One run of the sequence into `name`; returns the file's bytes after a flush. The model
  // (record -> its keys) follows every call, and the tree is checked against it at the end.
  std::vector<std::uint8_t> Run(const std::string& name, bool locate, const Pool& pool) {
    const Sequence& s = GetParam();
    store.SetMaxBufferPages(20000);
    store.FlushAllBuffers();
    store.SetWriteThrough(pool.write_through);
    store.SetMaxBufferPages(pool.pages);
    IndexOf(store).locate_pairs = locate;
    store.CreateIndexFile(name, std::uint8_t(s.k), s.type);
    std::mt19937 rng(19);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::map<RecordNumber, std::set<int>> model;
    auto insert = [&](RecordNumber r, int v) {
      store.InsertKey(name, r, KeyFor(v));
      model[r].insert(v);
    };
    auto remove = [&](RecordNumber r, int v) {
      store.DeleteKey(name, r, KeyFor(v));
      if (auto it = model.find(r); it != model.end()) it->second.erase(v);
    };
    // Most records under key 0: a long run of equal keys.
    for (RecordNumber r = 1; r <= s.records; ++r) insert(r, pick(0, 3) == 0 ? pick(1, s.values - 1) : 0);
    for (int step = 0; step < s.steps; ++step) {
      const int what = pick(0, 99);
      if (what < 2) {
        // Tag all / untag all: every record moved from its key to one value, in record order
        // or backwards, the way tagging a list does (its delete, then its insert).
        const int to = pick(0, 1);
        std::vector<RecordNumber> order;
        for (const auto& [r, keys] : model)
          if (keys.size() == 1) order.push_back(r);
        if (pick(0, 1) == 0) std::reverse(order.begin(), order.end());
        for (RecordNumber r : order) {
          const int from = *model[r].begin();
          remove(r, from);
          insert(r, to);
        }
      } else if (what < 4) {
        // Every pair of one key removed at once.
        const int v = pick(0, s.values - 1);
        store.DeleteKey(name, 0, KeyFor(v));
        for (auto& [r, keys] : model) keys.erase(v);
      } else if (what < 6) {
        // The store forgets the file: what it knew is found again by a pass over the file.
        store.FlushAllBuffers();
        store.DropFileBuffers(name);
      } else if (what < 8) {
        // A second key for one record.
        insert(RecordNumber(pick(1, s.records)), pick(0, s.values - 1));
      } else if (what < 30) {
        // A pair that may not be there.
        remove(RecordNumber(pick(1, s.records + 5)), pick(0, s.values - 1));
      } else {
        // An edit: the record's key changes (or stays), or a new record gets a key.
        const RecordNumber r = RecordNumber(pick(1, s.records + 20));
        const int to = pick(0, 2) == 0 ? pick(0, s.values - 1) : 0;
        auto it = model.find(r);
        if (it != model.end() && !it->second.empty()) remove(r, *it->second.begin());
        insert(r, to);
      }
    }
    std::vector<std::uint8_t> bytes = Flushed(name);
    store.SetWriteThrough(false);

    test::TreeCheck tree;
    EXPECT_TRUE(test::CheckTree(store, name, s.k, s.type, &tree));
    std::multiset<std::pair<RecordNumber, std::string>> expected, found;
    for (const auto& [r, keys] : model)
      for (int v : keys) {
        Key key = KeyFor(v);
        expected.insert({r, std::string(key.begin(), key.end())});
      }
    for (const auto& e : tree.entries) found.insert({e.record, std::string(e.key.begin(), e.key.end())});
    EXPECT_EQ(found, expected) << name;
    EXPECT_GE(tree.height, s.min_height) << name;
    return bytes;
  }
};

TEST_P(PairLocationTest, GoingStraightToThePairWritesWhatTheWalkWrites) {
  const Pool pools[] = {{1, true}, {3, false}, {24, false}, {20000, false}};
  for (const Pool& pool : pools) {
    std::vector<std::uint8_t> walked = Run("walk.ndx", false, pool);
    std::vector<std::uint8_t> located = Run("located.ndx", true, pool);
    const bool whole = pool.write_through || pool.pages == 20000;
    EXPECT_TRUE(whole ? test::SameBytes(located, walked) : SameLiveBytes(located, walked))
        << pool.pages << " pages" << (pool.write_through ? ", written through" : "");
  }
  EXPECT_TRUE(console.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PairLocationTest,
    ::testing::Values(
        // tag.ndx: one byte, two values, 99 entries a leaf.
        Sequence{"tags", 1, kKeyUnsignedByte, 3000, 2, 400, 2},
        // company-like: mostly empty texts, 12 entries a leaf.
        Sequence{"texts", 36, kKeyString, 900, 40, 700, 3},
        // 4 entries a leaf: removals of whole leaves and inner nodes all the time.
        Sequence{"deep", 120, kKeyString, 400, 6, 900, 4}),
    [](const ::testing::TestParamInfo<Sequence>& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace qb
