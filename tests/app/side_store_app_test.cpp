// The full-screen program keeps a card file's vCard side store in step, and makes none where
// the card file has never met a vCard.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "formats/vcard_side_store.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

constexpr std::uint8_t kEnter = 13, kEsc = 27, kQuit = 17, kCtrlD = 4;

TEST(SideStoreInTheProgram, CardsAddedOnTheFormGetUids) {
  TempDir dir;
  ASSERT_TRUE(VCardSideStore("").Save().ok());
  HeadlessTerminal term;
  term.Key(kEnter);
  test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
  test::TypeCard(term, Card{.last = "BAKER", .first = "BOB"});
  term.Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);

  VCardSideStore side("");
  ASSERT_TRUE(side.Load().ok());
  ASSERT_EQ(side.entries().size(), 2u);
  std::set<RecordNumber> records;
  std::set<std::string> uids;
  for (const auto& e : side.entries()) {
    records.insert(e.record);
    uids.insert(e.uid);
  }
  EXPECT_EQ(records, (std::set<RecordNumber>{1, 2}));
  EXPECT_EQ(uids.size(), 2u);
}

TEST(SideStoreInTheProgram, ADeletedCardLeavesIt) {
  TempDir dir;
  ASSERT_TRUE(VCardSideStore("").Save().ok());
  HeadlessTerminal term;
  term.Key(kEnter);
  test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
  test::TypeCard(term, Card{.last = "BAKER", .first = "BOB"});
  term.Key(kEsc).Key(kCtrlD).Key('y').Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);

  VCardSideStore side("");
  ASSERT_TRUE(side.Load().ok());
  ASSERT_EQ(side.entries().size(), 1u);
  const std::vector<std::string> left = test::LastNamesInIndexOrder();
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(side.entries()[0].seen.has_value());
  EXPECT_EQ(side.entries()[0].seen->LastName.str(), left[0]);
}

TEST(SideStoreInTheProgram, NoneIsMadeForACardFileWithout) {
  TempDir dir;
  HeadlessTerminal term;
  term.Key(kEnter);
  test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
  term.Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  EXPECT_FALSE(fs::exists(kSideStoreFile));
}

}  // namespace
}  // namespace qb
