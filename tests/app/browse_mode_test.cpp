#include <gtest/gtest.h>

#include <filesystem>

#include "app_harness.h"
#include "platform/signals.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::CardText;

class CardFile : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
  HeadlessTerminal term_;
};

TEST_F(CardFile, EmptyFolderStartsInTheAddMenuAndTheFirstCardIsShown) {
  std::string empty_line20, empty_line21, menu_line3;
  term_.Then([&] {
    empty_line20 = test::Trimmed(term_, 20);
    empty_line21 = test::Trimmed(term_, 21);
    menu_line3 = test::Trimmed(term_, 3);
  });
  term_.Key(13);  // the menu opened on Add, "Add card"
  test::TypeCard(term_, CardText{"john", "smith", "acme", "2175551234", "x", "1 main st", "", "springfield", "il", "62701"});
  term_.Key(27);  // leave Add mode on the next, empty form
  std::string shown_last, title, tag_line;
  term_.Then([&] {
    shown_last = test::FieldText(term_, 23, 10, 25);
    title = test::Trimmed(term_, 6);
  });
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  for (const char* f : {"card.dat", "notepad.dat", "lname.ndx", "fname.ndx", "company.ndx", "city.ndx", "code.ndx",
                        "zipcode.ndx", "notes.ndx", "state.ndx", "phone.ndx", "addr1.ndx", "tag.ndx"})
    EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_NE(empty_line20.find("Data File is Empty"), std::string::npos);
  EXPECT_NE(empty_line21.find("or Index Files are Missing or Corrupt!"), std::string::npos);
  EXPECT_NE(menu_line3.find("Add"), std::string::npos);
  EXPECT_EQ(shown_last, "SMITH");
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].second.FirstName.str(), "JOHN");
  EXPECT_EQ(cards[0].second.Phone.str(), "2175551234");
  EXPECT_EQ(cards[0].second.ZipCode.str(), "62701");
  EXPECT_EQ(cards[0].second.Code.str(), "X");
  EXPECT_EQ(cards[0].second.State.str(), "IL");
  EXPECT_EQ(test::CheckIndexes(), "");
}

}  // namespace
}  // namespace qb
