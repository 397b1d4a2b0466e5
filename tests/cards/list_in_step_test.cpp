// A list of every card in last-name order kept in step with adds and deletes (FollowAdd,
// FollowDelete, FollowDeleteAnywhere) holds, after every add, what filling it again from the index gives: the same
// entries, the same position and the same page held. Edits and other changes make it filled
// again. The card files come out the same as when the list is filled again after every add.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "support/file_bytes.h"
#include "support/record_store_parts.h"
#include "support/some_cards.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

struct RunCounts {
  int followed = 0;  // adds the list took in place
  int refilled = 0;  // adds after which it was filled again
  int checked = 0;
};

::testing::AssertionResult SameDescriptor(RecordList& a, RecordList& b) {
  if (a.count != b.count || a.position != b.position || a.current_page != b.current_page)
    return ::testing::AssertionFailure() << "count/position/page " << a.count << "/" << a.position << "/"
                                         << a.current_page << " against " << b.count << "/" << b.position << "/"
                                         << b.current_page;
  if (a.page != b.page) return ::testing::AssertionFailure() << "the page held differs";
  if (a.overflow_name.empty() != b.overflow_name.empty())
    return ::testing::AssertionFailure() << "one has an overflow file, the other not";
  return ::testing::AssertionSuccess();
}

// The browse list's life in the program: filled as at start, then adds, deletes, edits and
// tags; with `follow`, kept in step, else filled again after every add.
RunCounts RunBrowseList(const fs::path& folder, bool follow, int start_cards, int steps) {
  fs::create_directory(folder);
  const fs::path back = fs::current_path();
  fs::current_path(folder);
  RunCounts counts;
  {
    CardFile cards(nullptr, 11);
    cards.SetSyncMode(SyncMode::kNormal);  // the order of the writes, without the waits
    cards.BeginRun("card.jnl");
    cards.CreateMissingFiles();
    std::mt19937 rng(5);
    CardRecord card;
    for (int i = 0; i < start_cards; ++i) {
      test::FillSomeCard(card, rng);
      card.TagMark = 0;
      cards.AddCard(card);
    }
    CardList browse = cards.NewList();
    auto refill = [&] {
      CardList a = cards.NewList(), b = cards.NewList();
      cards.ListInOrder(CardIndex::LName, a);
      cards.ListInOrder(CardIndex::LName, b);
      cards.Intersect(a, b, browse);
    };
    refill();
    for (int step = 0; step < steps; ++step) {
      const unsigned op = rng() % 10;
      if (op < 6) {
        test::FillSomeCard(card, rng);
        card.TagMark = 0;
        cards.AddCard(card);
        if (follow && cards.FollowAdd(CardIndex::LName, browse)) {
          ++counts.followed;
        } else {
          refill();
          ++counts.refilled;
        }
        if (follow) {
          CardList fresh = cards.NewList();
          cards.ListInOrder(CardIndex::LName, fresh);
          EXPECT_TRUE(SameDescriptor(DescriptorOf(browse), DescriptorOf(fresh))) << "step " << step;
          const RecordList before = DescriptorOf(browse);
          EXPECT_EQ(browse.Numbers(), fresh.Numbers()) << "step " << step;
          DescriptorOf(browse).position = before.position;  // as it was, for the run to go on alike
          browse.Last();
          ++counts.checked;
        }
      } else if (op == 6 && !browse.Empty()) {
        // A card deleted by its name: the list stands anywhere, and is shown from its first.
        const std::vector<RecordNumber> numbers = browse.Numbers();
        const RecordNumber r = numbers[rng() % numbers.size()];
        browse.First();
        CardRecord gone = cards.GetCard(r);
        cards.DeleteCard(r, gone);
        if (!follow || !cards.FollowDeleteAnywhere(CardIndex::LName, browse)) refill();
        browse.First();
        if (follow) {
          CardList fresh = cards.NewList();
          cards.ListInOrder(CardIndex::LName, fresh);
          EXPECT_EQ(browse.Numbers(), fresh.Numbers()) << "step " << step;
          browse.First();
          fresh.First();
          EXPECT_TRUE(SameDescriptor(DescriptorOf(browse), DescriptorOf(fresh))) << "step " << step;
        }
      } else if (op < 8 && !browse.Empty()) {
        // The card on display deleted: the list stands on it first.
        const std::vector<RecordNumber> numbers = browse.Numbers();
        const RecordNumber r = numbers[rng() % numbers.size()];
        browse.Find(r);
        CardRecord gone = cards.GetCard(r);
        cards.DeleteCard(r, gone);
        if (browse.Current() == r) {
          if (follow) cards.FollowDelete(CardIndex::LName, browse);
          else browse.DeleteCurrent();
        }
      } else if (op == 8 && !browse.Empty()) {
        const RecordNumber r = browse.First();
        CardRecord before = cards.GetCard(r), after = before;
        test::FillSomeCard(card, rng);
        after.LastName = card.LastName;
        cards.ReplaceCard(r, before, after);
      } else if (!browse.Empty()) {
        const RecordNumber r = browse.Last();
        CardRecord tagged = cards.GetCard(r);
        cards.SetTag(r, tagged, tagged.TagMark == 1 ? 0 : 1);
      }
    }
    browse.Clear();
    cards.FlushAll();
    cards.EndRun();
    cards.CloseAll();
  }
  fs::current_path(back);
  return counts;
}

TEST(ListInStep, AfterEveryAddTheListIsTheOneFilledAgainAndTheFilesAreTheSame) {
  struct Case {
    int start_cards, steps;
  };
  // Across the first overflow page and well into a list of many pages.
  for (const Case c : {Case{100, 120}, Case{700, 400}}) {
    TempDir dir;
    const RunCounts kept = RunBrowseList("kept", true, c.start_cards, c.steps);
    RunBrowseList("filled", false, c.start_cards, c.steps);
    EXPECT_GT(kept.followed, kept.refilled) << c.start_cards;
    EXPECT_GT(kept.refilled, 0) << "an edit before an add makes the list filled again";
    for (std::string_view name : kCardFileNames)
      EXPECT_TRUE(test::FileBytes(fs::path("kept") / name) == test::FileBytes(fs::path("filled") / name))
          << name << " differs, " << c.start_cards << " cards";
  }
}

TEST(ListInStep, ListsFilledOrChangedOtherwiseAreNotTakenForTheIndex) {
  TempDir dir;
  CardFile cards(nullptr, 3);
  cards.SetSyncMode(SyncMode::kNormal);
  cards.BeginRun("card.jnl");
  cards.CreateMissingFiles();
  std::mt19937 rng(9);
  CardRecord card;
  for (int i = 0; i < 50; ++i) {
    test::FillSomeCard(card, rng);
    cards.AddCard(card);
  }
  CardList by_name = cards.NewList(), by_city = cards.NewList(), changed = cards.NewList();
  cards.ListInOrder(CardIndex::LName, by_name);
  cards.ListInOrder(CardIndex::City, by_city);
  cards.ListInOrder(CardIndex::LName, changed);
  changed.Add(changed.First());
  test::FillSomeCard(card, rng);
  cards.AddCard(card);
  EXPECT_FALSE(cards.FollowAdd(CardIndex::LName, by_city));
  EXPECT_FALSE(cards.FollowAdd(CardIndex::LName, changed));
  EXPECT_TRUE(cards.FollowAdd(CardIndex::LName, by_name));
  // A second follow of the same add, or one after another change, is refused.
  EXPECT_FALSE(cards.FollowAdd(CardIndex::LName, by_name));
  test::FillSomeCard(card, rng);
  cards.AddCard(card);
  CardRecord tagged = cards.GetCard(1);
  cards.SetTag(1, tagged, 1);
  EXPECT_FALSE(cards.FollowAdd(CardIndex::LName, by_name));
}

TEST(KeepIndexed, GivesWhatTheIntersectionWithEveryCardOfTheIndexGives) {
  TempDir dir;
  {
    CardFile cards(nullptr, 3);
    cards.SetSyncMode(SyncMode::kNormal);
    cards.BeginRun("card.jnl");
    cards.CreateMissingFiles();
    std::mt19937 rng(4);
    CardRecord card;
    for (int i = 0; i < 900; ++i) {
      test::FillSomeCard(card, rng);
      cards.AddCard(card);
    }
    // A card with a first-name key and none in the last-name index.
    test::FillSomeCard(card, rng);
    card.FirstName = "AAAA";
    const RecordNumber lone = cards.AddCardWithoutKeys(card);
    StoreOf(cards).InsertKey(FileOf(CardIndex::FName), lone, KeyOf(card, CardIndex::FName));
    cards.FlushAll();
    cards.EndRun();
    cards.CloseAll();
  }
  // Once by an engine that knows where the pairs lie, once by one that has not learnt them.
  for (bool learnt : {true, false}) {
    CardFile cards(nullptr, 3);
    if (learnt) cards.LearnIndexes();
    for (const char* text : {"A", "AA", "B", "Q"}) {
      CardList firsts = cards.NewList(), every = cards.NewList(), by_intersect = cards.NewList(),
               kept = cards.NewList();
      cards.FindText(CardIndex::FName, std::string_view(text), kMatchInside, 1, firsts);
      cards.KeepIndexed(firsts, CardIndex::LName, kept);
      cards.ListInOrder(CardIndex::LName, every);
      cards.Intersect(firsts, every, by_intersect);
      EXPECT_TRUE(SameDescriptor(DescriptorOf(kept), DescriptorOf(by_intersect))) << text;
      EXPECT_EQ(kept.Numbers(), by_intersect.Numbers()) << text;
      if (std::string_view(text) == "A") {
        EXPECT_EQ(firsts.Size(), kept.Size() + 1) << "the lone card is left out";
      }
    }
    cards.CloseAll();
  }
}

}  // namespace
}  // namespace qb
