// A scan for keys beginning with a text at character 1 descends to the first such key instead
// of walking every leaf: both ways give the same list, entry for entry, over trees of several
// heights with long runs of equal keys, empty keys, deleted pairs and keys longer than K.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index_test_util.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

class TextDescentTest : public test::IndexTest {
 protected:
  std::vector<RecordNumber> Both(const std::string& name, const std::string& text, bool& same) {
    IndexOf(store).descend_to_text = true;
    std::vector<RecordNumber> descended = Range(name, text, kMatchInside, 1);
    IndexOf(store).descend_to_text = false;
    std::vector<RecordNumber> walked = Range(name, text, kMatchInside, 1);
    IndexOf(store).descend_to_text = true;
    same = descended == walked;
    return walked;
  }
};

TEST_F(TextDescentTest, TheDescentTakesWhatTheWalkOfEveryLeafTakes) {
  struct Tree {
    int k;
    int pairs;
    int letters;  // keys drawn from the first `letters` capitals
  };
  const Tree trees[] = {{6, 40, 3}, {6, 3000, 4}, {11, 6000, 26}, {26, 2500, 2}};
  const std::vector<std::string> texts = {"A",  "B",   "C",  "D",   "Z",     "AA",      "AB",   "BA",
                                          "CC", "AAA", "@",  "[",   "ABCDE", "AAAAAAA", "BBBBBBBBBBBBB",
                                          "a",  "\x7f", "ZZ", "DDDD"};
  int tree_number = 0;
  for (const Tree& t : trees) {
    const std::string name = "t" + std::to_string(tree_number++) + ".ndx";
    store.CreateIndexFile(name, std::uint8_t(t.k), kKeyString);
    std::mt19937 rng(7 + tree_number);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> key_of(std::size_t(t.pairs) + 1);
    for (int r = 1; r <= t.pairs; ++r) {
      // Short keys over few letters give long runs of equal keys; some keys are empty and
      // some are longer than the key holds.
      std::string text;
      const int length = pick(0, 9) == 0 ? 0 : pick(1, t.k + 2);
      for (int i = 0; i < length; ++i) text += char('A' + pick(0, t.letters - 1));
      key_of[std::size_t(r)] = text;
      Insert(name, r, text, t.k);
    }
    for (int r = 1; r <= t.pairs; r += pick(1, 7)) Delete(name, r, key_of[std::size_t(r)], t.k);
    for (const std::string& text : texts) {
      bool same = false;
      const std::vector<RecordNumber> walked = Both(name, text, same);
      EXPECT_TRUE(same) << name << " text \"" << text << "\": " << walked.size() << " by the walk";
    }
    // Every key present, as the text: the run of equal keys and the longer keys after it.
    for (int r = 1; r <= t.pairs; r += 97) {
      if (key_of[std::size_t(r)].empty()) continue;
      bool same = false;
      Both(name, key_of[std::size_t(r)].substr(0, std::size_t(t.k - 1)), same);
      EXPECT_TRUE(same) << name << " key of record " << r;
    }
  }
}

TEST_F(TextDescentTest, AnEmptyIndexAndAnIndexEmptiedGiveNothing) {
  store.CreateIndexFile("e.ndx", 6, kKeyString);
  bool same = false;
  EXPECT_TRUE(Both("e.ndx", "A", same).empty());
  EXPECT_TRUE(same);
  for (int r = 1; r <= 500; ++r) Insert("e.ndx", r, "AB", 6);
  for (int r = 1; r <= 500; ++r) Delete("e.ndx", r, "AB", 6);
  EXPECT_TRUE(Both("e.ndx", "A", same).empty());
  EXPECT_TRUE(same);
}

}  // namespace
}  // namespace qb
