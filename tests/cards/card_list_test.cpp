// CardList: a list that lets go of its overflow file itself, however it goes, and is walked by
// a range-for as the program's lists have always been walked.
#include "cards/card_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "store/record_store.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The overflow files of record lists in the current folder.
int ListFiles() {
  // Adds 1 for each match, since the comparison is a bool. Subfolders are not entered, and the
  // extension must match in case: a .lrf file is not counted.
  int n = 0;
  for (const auto& e : fs::directory_iterator(".")) n += e.path().extension() == ".LRF";
  return n;
}

class CardListTest : public testing::Test {
 public:
  // Record numbers run from 1 to entries in order, so an entry's value is also its place: Last()
  // of Long(300) is 300.
  CardList Long(int entries) {
    CardList list = cards_.NewList();
    for (RecordNumber r = 1; r <= entries; ++r) list.Add(r);
    return list;
  }

  // Members are built in this order and destroyed in reverse: cards_ is built on store_, so it
  // goes first, and dir_ outlasts both.
  TempDir dir_;
  RecordStore store_{nullptr, 7};
  CardFile cards_{store_};
};

TEST_F(CardListTest, ALongListDeletesItsFileHoweverItGoes) {
  struct Case {
    const char* name;
    std::function<void(CardListTest&)> let_go;
  };
  const std::vector<Case> cases{
      {"destroyed", [](CardListTest& t) { CardList list = t.Long(300); }},
      {"emptied", [](CardListTest& t) {
         CardList list = t.Long(300);
         list.Clear();
         // Counted while list is still in scope, so the file's end is Clear's doing and not the
         // destructor's.
         EXPECT_EQ(ListFiles(), 0);
         EXPECT_TRUE(list.Empty());
       }},
      {"assigned another list", [](CardListTest& t) {
         CardList list = t.Long(300);
         list = t.Long(10);
         EXPECT_EQ(ListFiles(), 0);
         EXPECT_EQ(list.Size(), 10);
       }},
      {"moved on, then destroyed", [](CardListTest& t) {
         CardList taker = t.cards_.NewList();
         {
           CardList list = t.Long(300);
           taker = std::move(list);
         }
         // The moved-from list has been destroyed by now and must not have taken the file with it.
         EXPECT_EQ(ListFiles(), 1) << "the file is the taker's";
         EXPECT_EQ(taker.Size(), 300);
         EXPECT_EQ(taker.Last(), 300);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.let_go(*this);
    EXPECT_EQ(ListFiles(), 0);
  }
}

TEST_F(CardListTest, ARangeForWalksFirstToLastAndFindStandsOnTheEntry) {
  CardList list = Long(300);
  std::vector<RecordNumber> walked;
  for (RecordNumber r : list) walked.push_back(r);
  ASSERT_EQ(walked.size(), 300u);
  for (std::size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(walked[i], RecordNumber(i + 1));
  EXPECT_EQ(list.Numbers(), walked);

  EXPECT_EQ(list.Find(200), 200);
  EXPECT_EQ(list.Current(), 200);
  list.DeleteCurrent();
  // Deleting 200 leaves the list standing on the entry that followed it, so 201 is current without
  // another call.
  EXPECT_EQ(list.Current(), 201);
  EXPECT_EQ(list.Size(), 299);
  EXPECT_EQ(list.Find(200), 0);  // walked past the last entry
  EXPECT_EQ(list.Last(), 300);
  EXPECT_EQ(list.First(), 1);
}

}  // namespace
}  // namespace qb
