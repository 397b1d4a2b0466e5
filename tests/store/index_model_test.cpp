// Long random sequences of index operations against a plain in-memory model: a vector of
// (record, key) in index order, equal keys most recently inserted first. After every batch the
// whole tree is checked (index_tree_check.h) and its leaf chain compared with the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "index_tree_check.h"
#include "store/index_key.h"
#include "store/index_ops.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using test::LeafEntry;
using Key = std::vector<std::uint8_t>;

class Model {
 public:
  Model(int k, std::uint8_t type) : k_(k), type_(type) {}

  void Insert(RecordNumber r, const Key& key) {
    DeletePair(r, key);
    std::size_t i = 0;
    while (i < v_.size() && Order(v_[i].key, key) < 0) ++i;
    v_.insert(v_.begin() + std::ptrdiff_t(i), LeafEntry{r, key});
  }
  void DeletePair(RecordNumber r, const Key& key) {
    for (std::size_t i = 0; i < v_.size(); ++i) {
      if (v_[i].record == r && Order(v_[i].key, key) == 0) {
        v_.erase(v_.begin() + std::ptrdiff_t(i));
        return;
      }
    }
  }
  void DeleteAll(const Key& key) {
    std::erase_if(v_, [&](const LeafEntry& e) { return Order(e.key, key) == 0; });
  }
  std::vector<RecordNumber> Scan(const Key& key, int condition) const {
    std::vector<RecordNumber> out;
    if (condition > 6) return out;
    for (const LeafEntry& e : v_) {
      int o = Order(e.key, key);
      bool take = condition == 0 || (condition == 1 && o < 0) || (condition == 2 && o <= 0) ||
                  (condition == 3 && o == 0) || (condition == 4 && o != 0) ||
                  (condition == 5 && o >= 0) || (condition == 6 && o > 0);
      if (take) out.push_back(e.record);
    }
    return out;
  }
  std::vector<RecordNumber> Range(const std::string& text, int kind, int position) const {
    std::vector<RecordNumber> out;
    if (kind == 0) {
      // From the first key not below the text, while the keys begin with it.
      Key t(text.size() + 1);
      t[0] = std::uint8_t(text.size());
      std::copy(text.begin(), text.end(), t.begin() + 1);
      std::size_t i = 0;
      while (i < v_.size() &&
             KeyOrder(v_[i].key.data(), std::size_t(k_), t.data(), t.size(), type_) < 0)
        ++i;
      for (; i < v_.size() && KeyBeginsWith(Text(v_[i]), text); ++i) out.push_back(v_[i].record);
      return out;
    }
    for (const LeafEntry& e : v_) {
      bool take = (kind == 1 && position == 0 && KeyContains(Text(e), text)) ||
                  (kind == 1 && position > 0 && KeyMatchesAt(Text(e), text, std::size_t(position))) ||
                  (kind == 2 && KeyEndsWith(Text(e), text));
      if (take) out.push_back(e.record);
    }
    return out;
  }
  const std::vector<LeafEntry>& entries() const { return v_; }

 private:
  int Order(const Key& a, const Key& b) const {
    return KeyOrder(a.data(), std::size_t(k_), b.data(), std::size_t(k_), type_);
  }
  std::string_view Text(const LeafEntry& e) const { return KeyText(e.key.data(), std::size_t(k_)); }

  int k_;
  std::uint8_t type_;
  std::vector<LeafEntry> v_;
};

struct Config {
  const char* label;
  int k;
  std::uint8_t type;
  int steps;
  int records;       // record numbers 1..records
  int letters;       // key characters from the first `letters` of "ABCD"
  int max_length;    // key texts of 0..max_length characters
  std::uint16_t pool_pages;
  int delete_all_permille;  // how often a step deletes every pair of a key
  std::size_t big_delete;   // some delete-all must remove more than this many pairs
  int min_height;           // the tree must reach this height
  std::uint32_t seed;
};

class IndexModelTest : public test::StoreDirTest, public ::testing::WithParamInterface<Config> {
 protected:
  void Restart() {
    if (store) {
      store->FlushAllBuffers();
      store->CloseAllFiles();
    }
    store = std::make_unique<RecordStore>(&console, 99);
    store->SetMaxOpenFiles(4);
    store->SetMaxBufferPages(GetParam().pool_pages);
  }
  std::vector<RecordNumber> Drain(RecordList& list) {
    std::vector<RecordNumber> out;
    // A list right after a scan stands on its last entry.
    EXPECT_EQ(list.position, list.count);
    for (std::int32_t i = 1; i <= ListSize(list); ++i)
      out.push_back(i == 1 ? store->FirstInList(list) : store->NextInList(list));
    store->DestroyList(list);
    return out;
  }

  test::RecordingConsole console;
  std::unique_ptr<RecordStore> store;
};

TEST_P(IndexModelTest, RandomOperationsMatchTheModel) {
  const Config cfg = GetParam();
  const std::string name = "model.ndx";
  std::mt19937 rng(cfg.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const bool text_keys = cfg.type == kKeyString;
  auto random_text = [&] {
    std::string t;
    int n = pick(0, cfg.max_length);
    for (int i = 0; i < n; ++i) t.push_back(char('A' + pick(0, cfg.letters - 1)));
    return t;
  };
  // Keys equal in value may differ after the length byte: those bytes are kept, not compared.
  auto make_key = [&](const std::string& text) {
    Key key(std::size_t(cfg.k), 0);
    if (!text_keys) {
      key[0] = std::uint8_t(pick(0, cfg.letters - 1));
      return key;
    }
    key = test::TextKey(text, cfg.k);
    if (pick(0, 3) == 0)
      for (std::size_t i = text.size() + 1; i < key.size(); ++i) key[i] = std::uint8_t(pick(0, 255));
    return key;
  };
  auto same_value = [&](const Key& key) {  // the same key, other bytes after the length
    return text_keys ? make_key(std::string(KeyText(key.data(), key.size()))) : key;
  };

  Restart();
  store->CreateIndexFile(name, std::uint8_t(cfg.k), cfg.type);
  Model model(cfg.k, cfg.type);
  const int batch = 400;
  int scans = 0;
  std::size_t biggest_delete = 0;
  int tallest = 0;
  for (int step = 1; step <= cfg.steps; ++step) {
    if (step == cfg.steps / 2) Restart();  // a new engine that has to learn the file again
    int op = pick(0, 99);
    const auto& all = model.entries();
    if (pick(0, 999) < cfg.delete_all_permille) {
      Key key = all.empty() || pick(0, 3) == 0
                    ? make_key(random_text())
                    : same_value(all[std::size_t(pick(0, int(all.size()) - 1))].key);
      std::size_t before = all.size();
      store->DeleteKey(name, 0, key);
      model.DeleteAll(key);
      biggest_delete = std::max(biggest_delete, before - all.size());
    } else if (op < 45) {
      RecordNumber r = pick(1, cfg.records);
      Key key = make_key(random_text());
      store->InsertKey(name, r, key);
      model.Insert(r, key);
    } else if (op < 50 && !all.empty()) {  // the same pair again: it moves before its equals
      LeafEntry e = all[std::size_t(pick(0, int(all.size()) - 1))];
      Key key = same_value(e.key);
      store->InsertKey(name, e.record, key);
      model.Insert(e.record, key);
    } else if (op < 65 && !all.empty()) {
      LeafEntry e = all[std::size_t(pick(0, int(all.size()) - 1))];
      Key key = same_value(e.key);
      store->DeleteKey(name, e.record, key);
      model.DeletePair(e.record, key);
    } else if (op < 70) {
      RecordNumber r = pick(1, cfg.records);
      Key key = make_key(random_text());
      store->DeleteKey(name, r, key);
      model.DeletePair(r, key);
    } else if (op < 88) {
      int condition = pick(0, 7);
      Key key = make_key(random_text());
      RecordList list;
      store->ScanIndex(name, key, std::uint8_t(condition), list);
      ASSERT_EQ(Drain(list), model.Scan(key, condition))
          << "step " << step << ", condition " << condition << ", key '"
          << KeyText(key.data(), key.size()) << "'";
      ++scans;
    } else {
      int kind = pick(0, 3);
      int position = kind == 1 ? pick(0, 4) : 0;
      std::string text = random_text();
      RecordList list;
      store->ScanIndexRange(name, text, std::uint8_t(kind), std::uint8_t(position), list);
      ASSERT_EQ(Drain(list), model.Range(text, kind, position))
          << "step " << step << ", kind " << kind << ", position " << position << ", text '"
          << text << "'";
      ++scans;
    }
    if (step % batch == 0 || step == cfg.steps) {
      test::TreeCheck tree;
      ASSERT_TRUE(test::CheckTree(*store, name, cfg.k, cfg.type, &tree)) << "after step " << step;
      ASSERT_EQ(tree.entries.size(), all.size()) << "after step " << step;
      tallest = std::max(tallest, tree.height);
      for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(tree.entries[i].record, all[i].record) << "entry " << i << " after step " << step;
        ASSERT_EQ(tree.entries[i].key, all[i].key) << "entry " << i << " after step " << step;
      }
      for (const std::string& f : DirNames()) ASSERT_EQ(f.find(".LRF"), std::string::npos) << f;
    }
  }
  EXPECT_GT(scans, cfg.steps / 10);
  EXPECT_GT(biggest_delete, cfg.big_delete);
  EXPECT_GE(tallest, cfg.min_height);
  EXPECT_TRUE(console.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, IndexModelTest,
    ::testing::Values(
        // lname.ndx-sized keys, 16 per node, many equal names.
        Config{"names", 26, kKeyString, 24000, 900, 3, 3, 256, 30, 20, 3, 1},
        // 4 per node: deep trees, splits and removals at every level; a pool that evicts.
        Config{"deep", 120, kKeyString, 16000, 700, 3, 3, 24, 30, 10, 5, 2},
        // tag.ndx-like: one-byte keys, four values, runs of equal keys over many leaves and
        // delete-all lists longer than 128 entries.
        Config{"bytes", 1, kKeyUnsignedByte, 12000, 2500, 4, 0, 64, 1, 200, 2, 3},
        // Two entries per node, the smallest that can split.
        Config{"narrow", 245, kKeyString, 6000, 300, 2, 4, 256, 30, 5, 20, 4}),
    [](const ::testing::TestParamInfo<Config>& param_info) { return std::string(param_info.param.label); });

// The deletion InsertKey performs first is skipped for record numbers the file cannot hold;
// with or without the shortcut the same calls write the same bytes.
class IndexShortcutTest : public test::IndexTest {};

TEST_F(IndexShortcutTest, SkippingTheFirstDeletionWritesTheSameBytes) {
  store.SetMaxBufferPages(20000);
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  store.CreateIndexFile("a.ndx", 11, kKeyString);
  store.CreateIndexFile("b.ndx", 11, kKeyString);
  for (int step = 0; step < 6000; ++step) {
    RecordNumber r = pick(1, 1500);
    Key key = test::TextKey(std::to_string(pick(0, 60)), 11);
    bool insert = pick(0, 3) != 0;
    RecordNumber deleted = pick(0, 5) == 0 ? 0 : r;
    for (bool skip : {true, false}) {
      IndexOf(store).skip_absent_pairs = skip;
      const char* name = skip ? "a.ndx" : "b.ndx";
      if (insert) {
        store.InsertKey(name, r, key);
      } else {
        store.DeleteKey(name, deleted, key);
      }
    }
  }
  test::TreeCheck tree;
  ASSERT_TRUE(test::CheckTree(store, "a.ndx", 11, kKeyString, &tree));
  EXPECT_GT(tree.height, 2);
  EXPECT_TRUE(test::SameBytes(Flushed("a.ndx"), Flushed("b.ndx")));
}

// Insertions look at nodes in the pool and change a leaf in place; with a pool too small for
// one descent every view must be given up safely. The pool's size never shows in the bytes.
TEST_F(IndexShortcutTest, APoolOfAnySizeWritesTheSameBytes) {
  const std::uint16_t sizes[] = {2, 3, 7, 20000};
  std::vector<std::uint8_t> first;
  for (std::uint16_t pages : sizes) {
    store.SetMaxBufferPages(pages);
    store.CreateIndexFile("p.ndx", 40, kKeyString);
    std::mt19937 rng(11);
    for (int step = 0; step < 5000; ++step) {
      RecordNumber r = RecordNumber(rng() % 3000 + 1);
      Key key = test::TextKey(std::to_string(rng() % 400), 40);
      if (rng() % 5 == 0) {
        store.DeleteKey("p.ndx", r, key);
      } else {
        store.InsertKey("p.ndx", r, key);
      }
    }
    std::vector<std::uint8_t> bytes = Flushed("p.ndx");
    if (first.empty()) {
      test::TreeCheck tree;
      ASSERT_TRUE(test::CheckTree(store, "p.ndx", 40, kKeyString, &tree));
      EXPECT_GT(tree.height, 3);
      first = bytes;
    } else {
      EXPECT_TRUE(test::SameBytes(bytes, first)) << pages << " pages";
    }
  }
}

}  // namespace
}  // namespace qb
