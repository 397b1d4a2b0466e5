/*
 * Exercises the store's lists of record numbers: adding, walking, deleting, inserting, copying and
 * intersecting, mostly at sizes around the 128 four-byte entries that fill one 512-byte page. Up
 * to 128 entries live in the list itself; a longer list also has an overflow file, which the tests
 * look for both through overflow_name and in the directory. The tests fill lists through the store
 * and compare walks over them with plain vectors. A walk moves the list's own position, so checks
 * of where a list stands come before Forward or Backward.
 */
#include <gtest/gtest.h>

#include <random>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/record_store.h"
#include "store_test_dir.h"
#include "support/record_store_parts.h"
#include "support/list_entries.h"

namespace qb {
namespace {

using test::RecordingConsole;

// Fixture of three lists sharing one store. Tests may leave the lists filled, since TearDown
// destroys them.
class RecordListTest : public test::StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    store.SetMaxOpenFiles(4);
  }
  // Doubles as a leak check for every test: once a, b and c are destroyed no overflow file may
  // remain, so a test that makes a file these lists do not name must erase it itself.
  void TearDown() override {
    for (RecordList* l : {&a, &b, &c}) store.DestroyList(*l);
    EXPECT_TRUE(LrfFiles().empty());
    StoreDirTest::TearDown();
  }
  // Destroys the old contents first, so an earlier overflow file goes too. The list is left
  // standing on its last entry, or empty when entries is empty.
  void Fill(RecordList& list, const std::vector<RecordNumber>& entries) {
    store.DestroyList(list);
    for (RecordNumber r : entries) store.AddToList(r, list);
  }
  // Both ends are included; Range(1, 0) is empty, which the tests with zero entries rely on.
  static std::vector<RecordNumber> Range(int from, int to) {
    std::vector<RecordNumber> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }
  // The entries walking forward from the first (the list's position moves).
  std::vector<RecordNumber> Forward(RecordList& list) { return test::Entries(PoolOf(store), list); }
  // Record number 0 ends the walk, so it cannot serve as an entry. Afterwards the list stands on
  // its first entry.
  std::vector<RecordNumber> Backward(RecordList& list) {
    std::vector<RecordNumber> out;
    for (RecordNumber r = store.LastInList(list); r != 0; r = store.PrevInList(list)) out.push_back(r);
    return out;
  }
  // Recognises overflow files by the shape of their names: "xxx", five characters, then ".LRF", 12
  // in all.
  static std::vector<std::string> LrfFiles() {
    std::vector<std::string> out;
    for (const std::string& n : DirNames())
      if (n.size() == 12 && n.substr(0, 3) == "xxx" && n.substr(8) == ".LRF") out.push_back(n);
    return out;
  }

  RecordingConsole console;
  RecordStore store{&console, 4242};
  RecordList a, b, c;
};

// 0 is the answer for "no entry" from each of these calls.
TEST_F(RecordListTest, ANewListIsEmpty) {
  EXPECT_EQ(ListSize(a), 0);
  EXPECT_EQ(store.FirstInList(a), 0);
  EXPECT_EQ(store.LastInList(a), 0);
  EXPECT_EQ(store.NextInList(a), 0);
  EXPECT_EQ(store.PrevInList(a), 0);
  EXPECT_EQ(CurrentInList(a), 0);
}

// Stepping past either end returns 0 but does not move: after the failed NextInList the list still
// stands on 2, so PrevInList gives 9, then 5, then 0 with 5 still current.
TEST_F(RecordListTest, AddingStandsOnTheNewLastEntry) {
  Fill(a, {5, 9, 2});
  EXPECT_EQ(CurrentInList(a), 2);
  EXPECT_EQ(store.NextInList(a), 0);
  EXPECT_EQ(store.PrevInList(a), 9);
  EXPECT_EQ(store.PrevInList(a), 5);
  EXPECT_EQ(store.PrevInList(a), 0);
  EXPECT_EQ(CurrentInList(a), 5);
}

TEST_F(RecordListTest, The129thEntryCreatesTheOverflowFileWithPageOne) {
  Fill(a, Range(1, 128));
  EXPECT_TRUE(a.overflow_name.empty());
  EXPECT_TRUE(LrfFiles().empty());
  store.AddToList(129, a);
  ASSERT_EQ(LrfFiles().size(), 1u);
  EXPECT_EQ(a.overflow_name.str(), LrfFiles()[0]);
  // Overflow pages count from 1, so entry 129 is on page (129 - 1) / 128 + 1 = 2.
  EXPECT_EQ(a.current_page, 2);
  // Without write-through the pages may still be only in the pool; the flush is needed before
  // looking at the file's bytes.
  store.FlushAllBuffers();
  // Page 0 never written (zeros), page 1 entries 1..128, page 2 entry 129 then zeros.
  test::PageBytes page1, page2;
  for (int i = 0; i < 128; ++i) page1.I32(4 * i, i + 1);
  page2.I32(0, 129);
  EXPECT_EQ(FileBytes(a.overflow_name.str()), test::Concat({test::PageBytes(), page1, page2}));
}

// 300 = 2 * 128 + 44, so page 3 holds 257..300 followed by zeros, and the file has four pages
// counting the unused page 0.
TEST_F(RecordListTest, EveryAdditionBeyond128WritesItsLastPage) {
  Fill(a, Range(1, 300));
  store.FlushAllBuffers();
  std::vector<std::uint8_t> bytes = FileBytes(a.overflow_name.str());
  ASSERT_EQ(bytes.size(), 4u * 512);
  test::PageBytes page3;
  for (int i = 0; i < 44; ++i) page3.I32(4 * i, 257 + i);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 3 * 512, bytes.end()), page3.bytes);
}

TEST_F(RecordListTest, WalksAcrossThePageBoundaryBothWaysWithoutLoss) {
  for (int n : {127, 128, 129, 256, 257, 1000}) {
    SCOPED_TRACE(n);
    Fill(a, Range(1, n));
    EXPECT_EQ(Forward(a), Range(1, n));
    std::vector<RecordNumber> back = Range(1, n);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(Backward(a), back);
    EXPECT_EQ(LrfFiles().size(), n > 128 ? 1u : 0u);
  }
}

TEST_F(RecordListTest, NextFrom128ReadsPageTwoAndPrevFrom129ReadsPageOne) {
  Fill(a, Range(1001, 1200));
  store.FirstInList(a);
  // 127 steps from the first entry reach position 128, the last on page 1. Values are 1000 plus
  // the position, hence 1128.
  for (int i = 1; i < 128; ++i) store.NextInList(a);
  EXPECT_EQ(CurrentInList(a), 1128);
  EXPECT_EQ(a.current_page, 1);
  EXPECT_EQ(store.NextInList(a), 1129);
  EXPECT_EQ(a.current_page, 2);
  EXPECT_EQ(store.PrevInList(a), 1128);
  EXPECT_EQ(a.current_page, 1);
  EXPECT_EQ(store.LastInList(a), 1200);
  EXPECT_EQ(store.NextInList(a), 0);
  EXPECT_EQ(CurrentInList(a), 1200);
}

// With 129 entries any deletion brings the list back to 128 and must remove the overflow file;
// with 130 the file must stay.
TEST_F(RecordListTest, DeletingTheCurrentEntryAtEveryPosition) {
  for (int n : {1, 5, 128, 129, 130, 257}) {
    for (int p = 1; p <= n; ++p) {
      SCOPED_TRACE(std::to_string(n) + " entries, delete " + std::to_string(p));
      std::vector<RecordNumber> entries = Range(1, n);
      // Tripled so that no entry equals its own position and the two cannot be confused.
      for (RecordNumber& e : entries) e *= 3;
      Fill(a, entries);
      store.FirstInList(a);
      for (int i = 1; i < p; ++i) store.NextInList(a);
      store.DeleteCurrentFromList(a);
      entries.erase(entries.begin() + (p - 1));
      EXPECT_EQ(ListSize(a), n - 1);
      // Nothing follows a deleted last entry, so the list is left without a current one, and
      // neither Next nor Prev finds an entry until the walk is started again.
      if (p == n) {
        EXPECT_EQ(CurrentInList(a), 0);
        EXPECT_EQ(store.NextInList(a), 0);
        EXPECT_EQ(store.PrevInList(a), 0);
      } else {
        // The entry that followed takes the position.
        EXPECT_EQ(CurrentInList(a), entries[std::size_t(p - 1)]);
        // With 3, 6, 9, 12, 15 and p = 3, deleting 9 makes 12 current and 6 the one before it.
        EXPECT_EQ(store.PrevInList(a), p > 1 ? entries[std::size_t(p - 2)] : 0);
      }
      EXPECT_EQ(Forward(a), entries);
      EXPECT_EQ(LrfFiles().size(), n - 1 > 128 ? 1u : 0u);
      EXPECT_EQ(a.overflow_name.empty(), n - 1 <= 128);
    }
  }
}

// Growing two steps in three gains about 500 entries over the first 1500 steps, roughly four
// pages; the second half loses about as many, so the overflow file is both created and removed
// along the way.
TEST_F(RecordListTest, DeletionsAndAdditionsInAnyOrderKeepTheEntriesOfAModel) {
  std::mt19937 rng(5);
  std::vector<RecordNumber> model;
  RecordNumber next = 1;
  for (int step = 0; step < 3000; ++step) {
    // Mostly growing to a few pages, then shrinking back across the 128-entry boundary.
    const bool grow = step < 1500 ? rng() % 3 != 0 : rng() % 3 == 0;
    if (grow || model.empty()) {
      store.AddToList(next, a);
      model.push_back(next++);
    } else {
      const std::size_t p = rng() % model.size();
      store.FirstInList(a);
      for (std::size_t i = 0; i < p; ++i) store.NextInList(a);
      store.DeleteCurrentFromList(a);
      model.erase(model.begin() + std::ptrdiff_t(p));
      ASSERT_EQ(CurrentInList(a), p < model.size() ? model[p] : 0) << step;
    }
    ASSERT_EQ(ListSize(a), std::int32_t(model.size())) << step;
    ASSERT_EQ(a.overflow_name.empty(), model.size() <= 128) << step;
    if (step % 50 == 0) {
      ASSERT_EQ(Forward(a), model) << step;
      std::vector<RecordNumber> reversed(model.rbegin(), model.rend());
      ASSERT_EQ(Backward(a), reversed) << step;
    }
  }
}

// The batch append must match single additions not only in the entries but in which overflow pages
// the pool holds and which are dirty. Each list has its own store so that the two pools can be
// compared.
TEST_F(RecordListTest, AppendingABatchEqualsAddingEachEntry) {
  RecordingConsole other_console;
  RecordStore other{&other_console, 99};
  for (RecordStore* s : {&store, &other}) {
    s->SetMaxOpenFiles(4);
    s->SetMaxBufferPages(6);  // small enough that which pages are held shows
  }
  RecordList one_by_one;
  std::mt19937 rng(11);
  RecordNumber next = 1;
  for (int batch = 0; batch < 120; ++batch) {
    // 0 to 139 entries: a batch may be empty, or long enough to cross two page boundaries, as 139
    // entries added to 120 do.
    std::vector<RecordNumber> entries(rng() % 140);
    for (RecordNumber& e : entries) e = next++;
    AppendToList(PoolOf(store), entries, a);
    for (RecordNumber e : entries) other.AddToList(e, one_by_one);
    ASSERT_EQ(ListSize(a), ListSize(one_by_one));
    ASSERT_EQ(CurrentInList(a), CurrentInList(one_by_one));
    ASSERT_EQ(a.overflow_name.empty(), one_by_one.overflow_name.empty());
    if (!a.overflow_name.empty())
      for (std::int32_t page = 0; page <= a.count / 128 + 1; ++page) {
        ASSERT_EQ(PoolOf(store).IsHeld(a.overflow_name.view(), page), PoolOf(other).IsHeld(one_by_one.overflow_name.view(), page));
        ASSERT_EQ(PoolOf(store).IsDirty(a.overflow_name.view(), page), PoolOf(other).IsDirty(one_by_one.overflow_name.view(), page));
      }
  }
  EXPECT_EQ(Forward(a), Range(1, next - 1));
  // This list is not one of the fixture's, so TearDown would not destroy it and would find its
  // overflow file left over.
  other.DestroyList(one_by_one);
}

// The reference list b is built by adding the expected entries in order. Since that leaves b on
// its last entry, the equal positions show that inserting also ends on the last entry, not on the
// inserted one.
TEST_F(RecordListTest, InsertingAnEntryLeavesWhatAddingTheEntriesInTheirOrderLeaves) {
  for (int count : {0, 1, 127, 128, 129, 255, 256, 257, 300}) {
    for (int place : {1, 2, 64, 128, 129, 130, 256, 257, count, count + 1}) {
      // Places count from 1, and count + 1 appends. This skips places outside the list, such as
      // place 0 when count is 0.
      if (place < 1 || place > count + 1) continue;
      std::vector<RecordNumber> expected = Range(1, count);
      expected.insert(expected.begin() + (place - 1), 9999);
      Fill(a, Range(1, count));
      store.FirstInList(a);  // standing anywhere before
      // The entries are 1..count, so the value count sits at place count; for an empty list the
      // search for 0 gives 0, the answer for "not found".
      EXPECT_EQ(store.PlaceInList(a, count), count) << count;
      store.InsertIntoList(9999, place, a);
      Fill(b, expected);
      const std::string at = std::to_string(count) + " entries, place " + std::to_string(place);
      ASSERT_EQ(a.count, b.count) << at;
      EXPECT_EQ(a.position, b.position) << at;
      EXPECT_EQ(a.current_page, b.current_page) << at;
      EXPECT_TRUE(a.page == b.page) << at;
      ASSERT_EQ(a.overflow_name.empty(), b.overflow_name.empty()) << at;
      if (!a.overflow_name.empty())
        for (std::int32_t page = 1; page <= (a.count - 1) / 128 + 1; ++page) {
          std::uint8_t pa[512], pb[512];
          // Read through the pool, so pages not yet written to the file are compared as well.
          PoolOf(store).ReadPage(a.overflow_name.view(), page, pa);
          PoolOf(store).ReadPage(b.overflow_name.view(), page, pb);
          EXPECT_EQ(0, std::memcmp(pa, pb, 512)) << at << ", overflow page " << page;
        }
      EXPECT_EQ(store.PlaceInList(a, 9999), place) << at;
      EXPECT_EQ(Forward(a), expected) << at;
    }
  }
  EXPECT_EQ(store.PlaceInList(a, 123456), 0);
}

// The remaining entries 2..129 must fit the in-memory page again, including 129, which was alone
// on page 2.
TEST_F(RecordListTest, DeletingFromAListOf129LeavesItInMemoryAndDeletesTheFile) {
  Fill(a, Range(1, 129));
  std::string name = a.overflow_name.str();
  store.FirstInList(a);
  store.DeleteCurrentFromList(a);
  EXPECT_FALSE(Exists(name));
  EXPECT_TRUE(a.overflow_name.empty());
  EXPECT_EQ(Forward(a), Range(2, 129));
}

TEST_F(RecordListTest, DeleteAtPositionZeroRemovesNothing) {
  Fill(a, Range(1, 10));
  CreateList(b);
  // Set by hand: position 0 means no current entry, even though the list has ten.
  a.position = 0;
  store.DeleteCurrentFromList(a);
  EXPECT_EQ(Forward(a), Range(1, 10));
  store.DeleteCurrentFromList(b);  // an empty list
  EXPECT_EQ(ListSize(b), 0);
  EXPECT_EQ(CurrentInList(b), 0);
}

TEST_F(RecordListTest, DestroyListDeletesTheOverflowFileButCreateListLeavesIt) {
  Fill(a, Range(1, 200));
  std::string name = a.overflow_name.str();
  store.DestroyList(a);
  EXPECT_FALSE(Exists(name));
  EXPECT_EQ(store.NextInList(a), 0);
  Fill(a, Range(1, 200));
  // Saved before CreateList resets the list, because the file left behind has to be erased by
  // name.
  name = a.overflow_name.str();
  CreateList(a);
  EXPECT_TRUE(Exists(name));
  EXPECT_EQ(ListSize(a), 0);
  EXPECT_EQ(store.PrevInList(a), 0);
  store.EraseStoreFile(name);  // tidy up what CreateList left
}

TEST_F(RecordListTest, CopyIsIndependentAndKeepsThePosition) {
  for (int n : {0, 3, 128, 129, 400}) {
    SCOPED_TRACE(n);
    Fill(a, Range(1, n));
    if (n > 2) {
      store.FirstInList(a);
      store.NextInList(a);
    }
    store.DestroyList(b);
    store.CopyList(a, b);
    EXPECT_EQ(CurrentInList(b), CurrentInList(a));
    EXPECT_EQ(b.position, a.position);
    if (n > 128) {
      EXPECT_NE(b.overflow_name.str(), a.overflow_name.str());
    }
    // The source goes before the copy is read: if b shared a's overflow file, its entries beyond
    // page 1 would be lost here.
    store.DestroyList(a);
    EXPECT_EQ(Forward(b), Range(1, n));
    EXPECT_EQ(LrfFiles().size(), n > 128 ? 1u : 0u);
  }
}

TEST_F(RecordListTest, ReadingOperationsLeaveTheirListsUnchanged) {
  Fill(a, Range(1, 300));
  Fill(b, Range(100, 150));
  store.FirstInList(a);
  store.NextInList(a);
  // A plain struct copy that names the same overflow file as a, so it serves only for comparison
  // and must not be destroyed.
  RecordList before = a;
  CurrentInList(a);
  ListSize(a);
  store.CopyList(a, c);
  store.DestroyList(c);
  store.IntersectLists(a, b, c);
  EXPECT_EQ(a.position, before.position);
  EXPECT_EQ(a.current_page, before.current_page);
  EXPECT_EQ(a.page, before.page);
  // Still on 150, the last entry, where Fill left it.
  EXPECT_EQ(CurrentInList(b), 150);
}

struct IntersectCase {
  const char* what;
  std::vector<RecordNumber> a, b, expected;
};

// The parameter chooses whether the intersection may use its byte map; both ways must give the
// same results.
class IntersectTest : public RecordListTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IntersectTest, KeepsTheOrderOfAAndItsRepeats) {
  bool with_map = GetParam();
  // A limit of 0 turns the map off.
  SettingsOf(store) = {.intersect_map_limit = with_map ? kDefaultIntersectMapLimit : 0};
  std::vector<RecordNumber> big = Range(1, 500), evens, big_reversed = Range(1, 500);
  std::reverse(big_reversed.begin(), big_reversed.end());
  for (int i = 2; i <= 600; i += 2) evens.push_back(i);
  std::vector<RecordNumber> big_evens_reversed;
  for (RecordNumber r : big_reversed)
    if (r % 2 == 0) big_evens_reversed.push_back(r);
  // The result walks A and keeps what B contains: 7, 2, 7, 9, 2 against {2, 7} loses only the 9.
  // The reversed long list shows that A's order is kept even where B is ascending.
  std::vector<IntersectCase> cases = {
      {"with itself", {4, 1, 3}, {4, 1, 3}, {4, 1, 3}},
      {"with an empty list", {4, 1, 3}, {}, {}},
      {"an empty list with another", {}, {1, 2}, {}},
      {"repeats in A are repeated", {7, 2, 7, 9, 2}, {2, 7}, {7, 2, 7, 2}},
      {"repeats in B do not matter", {1, 2, 3}, {3, 3, 1}, {1, 3}},
      {"B larger than A", {3}, {1, 2, 3, 90000}, {3}},
      {"long lists across pages", big_reversed, evens, big_evens_reversed},
      {"a long list with itself", big, big, big},
  };
  for (const IntersectCase& k : cases) {
    SCOPED_TRACE(k.what);
    Fill(a, k.a);
    Fill(b, k.b);
    // c still holds the previous case's result, perhaps with an overflow file.
    store.DestroyList(c);
    store.IntersectLists(a, b, c);
    EXPECT_EQ(ListSize(c), std::int32_t(k.expected.size()));
    // The result is left standing on its last entry, as if its entries had been added one by one.
    EXPECT_EQ(CurrentInList(c), k.expected.empty() ? 0 : k.expected.back());
    EXPECT_EQ(store.NextInList(c), 0);
    EXPECT_EQ(Forward(c), k.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(MapOrNot, IntersectTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "WithByteMap" : "WithoutByteMap"; });

}  // namespace
}  // namespace qb
