#include <gtest/gtest.h>

#include <filesystem>

#include "app/application.h"
#include "app_harness.h"
#include "platform/signals.h"
#include "store/record_store.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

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
  test::TypeCard(term_, Card{.last = "smith", .first = "john", .company = "acme", .addr1 = "1 main st",
                             .city = "springfield", .state = "il", .zip = "62701", .phone = "2175551234", .code = "x"});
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

TEST_F(CardFile, EscOutOfAddOnAnEmptyFileShowsNoCardAndTheStartsWindowAgain) {
  struct Seen {
    std::string first, last, line20, line21, menu_line3;
  };
  auto look = [&](Seen& seen) {
    term_.Then([&] {
      seen = {test::FieldText(term_, 23, 9, 25), test::FieldText(term_, 23, 10, 25), test::Trimmed(term_, 20),
              test::Trimmed(term_, 21), test::Trimmed(term_, 3)};
    });
  };
  Seen at_start, after_add, in_browse;
  look(at_start);
  term_.Key(13);  // Add
  term_.Text("GHOST").Key(13).Text("CARD").Key(27);
  look(after_add);
  term_.Key(27);  // out of the menu
  std::string title;
  look(in_browse);
  term_.Then([&] { title = test::Trimmed(term_, 6); });
  // Ctrl+E and Ctrl+D find no card to act on.
  term_.Key(5).Key(4).Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(test::StoredCards().empty());
  EXPECT_EQ(after_add.first, "");
  EXPECT_EQ(after_add.last, "");
  EXPECT_EQ(after_add.line20, at_start.line20);
  EXPECT_EQ(after_add.line21, at_start.line21);
  EXPECT_EQ(after_add.menu_line3, at_start.menu_line3);
  EXPECT_NE(after_add.line20.find("Data File is Empty"), std::string::npos);
  EXPECT_EQ(in_browse.first, "");
  EXPECT_EQ(in_browse.last, "");
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Cards named by last name only, enough for the browse order.
std::vector<Card> Named(std::initializer_list<const char*> lasts) {
  std::vector<Card> v;
  for (const char* l : lasts) v.push_back(Card{.last = l});
  return v;
}

class Browse : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  // First run: from the empty-file menu into Add mode, the cards, Esc, then the rest of the script.
  void StartWithCards(const std::vector<Card>& cards) {
    term_.Key(13);
    for (const Card& c : cards) test::TypeCard(term_, c);
    term_.Key(27);
  }
  std::string ShownLast() { return test::FieldText(term_, 23, 10, 25); }
  TempDir dir_;
  HeadlessTerminal term_;
};

constexpr std::uint8_t kUp = 200, kDown = 208, kF10 = 196;

TEST_F(Browse, AddModeStoresEachCardAndEscOnAHalfFilledFormStoresNothing) {
  term_.Key(13);
  for (const char* l : {"BAKER", "ADAMS", "CLARK"}) test::TypeCard(term_, Card{.last = l});
  term_.Text("MA").Key(13).Text("DAVIS").Key(27);  // a fourth card, half typed
  std::string shown;
  term_.Then([&] { shown = ShownLast(); }).Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(test::StoredCards().size(), 3u);
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "BAKER", "CLARK"}));
  EXPECT_EQ(shown, "CLARK");  // the last card added
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, MovementWrapsAtBothEndsAndAfterAddStartsFromTheTop) {
  StartWithCards(Named({"BAKER", "ADAMS", "CLARK"}));
  auto seen = std::make_shared<std::vector<std::string>>();
  auto look = [&] { term_.Then([this, seen] { seen->push_back(ShownLast()); }); };
  // BrowseList stands on its last entry after Add: Down shows the first card.
  for (int k : {kDown, kDown, kDown, kDown, kUp, kUp, std::uint8_t{201}, std::uint8_t{209}}) {
    term_.Ext(static_cast<std::uint8_t>(k));
    look();
  }
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(*seen, (std::vector<std::string>{"ADAMS", "BAKER", "CLARK", "ADAMS", "CLARK", "BAKER", "ADAMS", "BAKER"}));
}

TEST_F(Browse, LetterZoomAndAFailedZoom) {
  StartWithCards(Named({"MILLER", "ADAMS", "ZANE", "MOORE", "BAKER"}));
  auto seen = std::make_shared<std::vector<std::string>>();
  auto look = [&] { term_.Then([this, seen] { seen->push_back(ShownLast()); }); };
  term_.Key('m');
  look();
  term_.Ext(kDown);
  look();
  term_.Key('Z');
  look();
  term_.Ext(kDown);  // from the last card, wraps to the first
  look();
  term_.Key('Q');    // no last name starts with Q: the screen keeps the card, the list its last entry
  look();
  term_.Ext(kUp);    // the card before the last
  look();
  term_.Key('q');
  term_.Ext(kDown);  // the first card
  look();
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(*seen, (std::vector<std::string>{"MILLER", "MOORE", "ZANE", "ADAMS", "ADAMS", "MOORE", "ADAMS"}));
}

TEST_F(Browse, EditChangesEveryKeyAndTheRightButtonWritesNothing) {
  StartWithCards({Card{.last = "LEE", .first = "ANN", .addr1 = "1 OAK ST", .city = "SALEM", .state = "OR",
                       .zip = "97301", .phone = "2175551234"}});
  term_.Ext(kDown);
  // Ctrl+E: change the phone's area code, the zip code and the first address line.
  term_.Key(5);
  constexpr std::uint8_t kAltD = 160;  // clears the field
  term_.Key(13).Key(13).Key(13).Ext(kAltD).Text("5035551234");  // full: moves on to the code
  term_.Key(13).Ext(kAltD).Text("9 ELM ST").Key(13).Key(13).Key(13).Key(13);
  term_.Ext(kAltD).Text("97302").Ext(kF10);
  // Ctrl+E again, type over the last name and leave with the right button.
  term_.Key(5).Key(13).Text("XX").Ext(13 + 119);  // 132: the right mouse button
  std::string shown;
  term_.Then([&] { shown = ShownLast(); });
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  const CardRecord& c = cards[0].second;
  EXPECT_EQ(c.Phone.str(), "5035551234");
  EXPECT_EQ(c.Address1.str(), "9 ELM ST");
  EXPECT_EQ(c.ZipCode.str(), "97302");
  EXPECT_EQ(c.LastName.str(), "LEE");
  EXPECT_EQ(shown, "LEE");  // the abandoned typing is gone from the screen
  EXPECT_EQ(test::CheckIndexes(), "");
  qb::CardFile file;
  CardList l = file.NewList();
  file.FindText(CardIndex::Phone, std::string_view("217"), kMatchInside, 1, l);
  EXPECT_EQ(l.Size(), 0);
  file.FindText(CardIndex::Phone, std::string_view("503"), kMatchInside, 1, l);
  EXPECT_EQ(l.Size(), 1);
  file.FindText(CardIndex::ZipCode, std::string_view("97301"), kMatchPrefix, 0, l);
  EXPECT_EQ(l.Size(), 0);
  file.FindText(CardIndex::Addr1, std::string_view("1 OAK"), kMatchPrefix, 0, l);
  EXPECT_EQ(l.Size(), 0);
}

TEST_F(Browse, DeletingTheLastCardShowsTheFirstAndDeletingTheOnlyCardLeavesNone) {
  StartWithCards(Named({"ADAMS", "BAKER", "CLARK"}));
  auto seen = std::make_shared<std::vector<std::string>>();
  auto look = [&] { term_.Then([this, seen] { seen->push_back(ShownLast()); }); };
  term_.Ext(kUp);  // CLARK... the list stood on CLARK: Up shows BAKER
  look();
  term_.Ext(kDown);  // CLARK, the last card
  look();
  term_.Key(4).Key('y');
  look();  // the first card
  term_.Ext(kDown);
  look();
  term_.Key(4).Key('n');  // answered No: nothing changes
  look();
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(*seen, (std::vector<std::string>{"BAKER", "CLARK", "ADAMS", "BAKER", "BAKER"}));
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "BAKER"}));
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, DeleteRightAfterAddRemovesExactlyThatCard) {
  StartWithCards(Named({"ADAMS", "CLARK"}));
  term_.Ext(158).Key(13);  // Alt+A opens Add, Enter takes "Add card"
  test::TypeCard(term_, Card{.last = "BAKER"});
  term_.Key(27);
  std::string shown;
  term_.Then([&] { shown = ShownLast(); });
  term_.Key(4).Key('Y');
  auto seen = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < 3; ++i) {
    term_.Ext(kDown);
    term_.Then([this, seen] { seen->push_back(ShownLast()); });
  }
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(shown, "BAKER");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "CLARK"}));
  EXPECT_EQ(*seen, (std::vector<std::string>{"ADAMS", "CLARK", "ADAMS"}));
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, EditByNameWithEmptyNamesEditsTheFirstCardInFirstNameOrder) {
  StartWithCards({Card{.last = "ADAMS", .first = "ZOE"}, Card{.last = "YOUNG", .first = "AL"},
                  Card{.last = "BAKER", .first = "MAX"}});
  term_.Ext(146).Key(13);  // Alt+E, "Edit card"
  term_.Key(13).Key(13);   // both names empty
  term_.Ext(160).Text("ALFRED").Ext(kF10);
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  bool found = false;
  for (auto& [r, c] : test::StoredCards())
    if (c.LastName.str() == "YOUNG") {
      EXPECT_EQ(c.FirstName.str(), "ALFRED");
      found = true;
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, NamesThatMatchNothingShowTheSorryWindow) {
  StartWithCards(Named({"ADAMS"}));
  term_.Ext(146).Key(13).Text("bob").Key(13).Text("nobody").Key(13);
  std::string sorry;
  term_.Then([&] { sorry = test::Trimmed(term_, 12); });
  term_.Key(' ');
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_NE(sorry.find("Sorry, BOB NOBODY not found"), std::string::npos) << sorry;
}

TEST_F(Browse, DeleteByNameAnsweredNoChangesNothingAndYesShowsTheFirstCard) {
  StartWithCards({Card{.last = "ADAMS", .first = "ANN"}, Card{.last = "BAKER", .first = "BOB"},
                  Card{.last = "CLARK", .first = "CY"}});
  term_.Ext(kDown).Ext(kDown);  // BAKER
  term_.Ext(160).Key(13).Text("c").Key(13).Key(13).Key('n');  // Alt+D, first name "C": CLARK; No
  std::string after_no, after_yes;
  term_.Then([&] { after_no = ShownLast(); });
  term_.Ext(160).Key(13).Key(13).Text("baker").Key(13).Key('y');
  term_.Then([&] { after_yes = ShownLast(); });
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(after_no, "BAKER");
  EXPECT_EQ(after_yes, "ADAMS");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "CLARK"}));
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, TaggingOneCardAndWholeLists) {
  StartWithCards(Named({"ADAMS", "BAKER", "CLARK"}));
  term_.Ext(kDown);  // ADAMS
  std::string tagged, untagged;
  term_.Key(20);
  term_.Then([&] { tagged = term_.TextAt(11, 20, 10); });
  term_.Key(20);
  term_.Then([&] { untagged = term_.TextAt(11, 20, 10); });
  term_.Key(20);      // ADAMS tagged again
  term_.Ext(245);     // Ctrl+End: all untagged
  term_.Ext(247);     // Ctrl+Home: all tagged
  std::string shown;
  term_.Then([&] { shown = ShownLast(); });
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(tagged, "* Tagged *");
  EXPECT_EQ(untagged, std::string(10, ' '));
  EXPECT_EQ(shown, "ADAMS");  // the card shown before the whole-list command
  for (auto& [r, c] : test::StoredCards()) EXPECT_EQ(c.TagMark, 1) << c.LastName.str();
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, CommandsWithoutACurrentCardDoNothing) {
  term_.Key(27);  // leave the empty-file menu
  term_.Key(4).Key(5).Key(20).Key('y');  // delete, edit, tag: no card
  term_.Ext(247).Ext(245);               // tag and untag every card of an empty list
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(test::StoredCards().empty());
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(Browse, SaveAndRetagNoticeShowTheirWindows) {
  StartWithCards(Named({"ADAMS"}));
  std::string notice;
  bool save_seen = false;
  term_.SetPresentHook([&](const CellBuffer& cells) {
    if (HeadlessTerminal::LineOf(cells, 13).find("Copying data from memory to disk") != std::string::npos) save_seen = true;
  });
  term_.Key(19);
  term_.Key(18);
  term_.Then([&] { notice = test::Trimmed(term_, 13); });
  term_.Key(' ');
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(save_seen);
  EXPECT_NE(notice.find("Use \"Ctrl-Home\" or \"Ctrl-End\" to Tag or Un-Tag ALL Cards"), std::string::npos);
  ASSERT_GE(term_.tones().size(), 2u);
  EXPECT_EQ(term_.tones()[0].hz, 800);
}

TEST_F(Browse, AltUOpensTheUtilitiesMenuOnQuit) {
  StartWithCards(Named({"ADAMS"}));
  std::string pulldown;
  term_.Ext(150);
  term_.Then([&] {
    for (int y = 5; y <= 13; ++y)
      if (test::Trimmed(term_, y).find("Quit") != std::string::npos) pulldown = term_.Line(y);
  });
  term_.Key(13);  // Enter on "Quit": the program ends
  bool farewell = false;
  term_.SetPresentHook([&](const CellBuffer& cells) {
    farewell = farewell || HeadlessTerminal::LineOf(cells, 11).find("Closing files") != std::string::npos;
  });
  term_.Key('x');  // never read
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_FALSE(pulldown.empty());
  EXPECT_TRUE(farewell);
  EXPECT_FALSE(term_.ScriptDone());
}

TEST_F(Browse, RepeatedZoomsLeaveNoListFilesBehind) {
  std::vector<Card> cards;
  for (int i = 0; i < 140; ++i) cards.push_back(Card{.last = "M" + std::to_string(1000 + i)});
  StartWithCards(cards);
  std::size_t lists_while_running = 0;
  term_.Key('M').Key('M').Key('M');
  term_.Then([&] {
    for (auto& e : std::filesystem::directory_iterator(".")) lists_while_running += e.path().extension() == ".LRF";
  });
  term_.Key(17);
  EXPECT_EQ(test::RunApp(term_), 0);
  // BrowseList and ZoomList each hold one overflow file while the program runs; none is left.
  EXPECT_EQ(lists_while_running, 2u);
  for (auto& e : std::filesystem::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".LRF") << e.path();
}

// A missing index is made again at the start, and rebuilt from card.dat before the first card
// is shown: browse mode has every card.
TEST_F(Browse, AMissingLastNameIndexIsRebuiltAtTheStartAndLosesNoCard) {
  StartWithCards(Named({"ADAMS", "BAKER"}));
  term_.Key(17);
  ASSERT_EQ(test::RunApp(term_), 0);
  std::filesystem::remove("lname.ndx");
  HeadlessTerminal again;
  std::string shown;
  again.Then([&] { shown = test::FieldText(again, 23, 10, 25); }).Key(17);
  EXPECT_EQ(test::RunApp(again), 0);
  EXPECT_EQ(shown, "ADAMS");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "BAKER"}));
  EXPECT_EQ(test::CheckIndexes(), "");
  EXPECT_EQ(test::StoredCards().size(), 2u);
}

// The menu made from browse mode's table is the system's menu entry for entry, trailing blanks
// included, and opens on Add: the screen tests read only some of its lines.
TEST(BrowseMenu, DefineMenuGivesTheSystemMenuOpeningOnAdd) {
  const std::vector<std::string> expected = {
      "\\Utilities   ", "A) Reindex", "B) Backup", "C) System Info", "D) Import", "E) Export", "F) Screen Trouble",
      "Quit        ",
      "\\Search     ", "A) Name", "B) Company", "C) City", "D) State", "E) Zipcode", "F) Code", "G) Note",
      "H) Area Code", "I) Address 1", "J) All tagged", "K) Code + Note",
      "\\Add        ", "Add card",
      "\\Edit       ", "Edit card",
      "\\Delete      ", "Delete card",
      "\\Print  ", "A) Labels 3 1/2 X 15/16", "B) Labels 4 X 1 7/16", "C) Shipping Labels 4 X 2 15/16",
      "D) [Business] Envelopes", "E) [Small] Envelopes ", "F) Detailed Report", "G) Compressed Report",
      "\\\\",
  };
  TempDir dir;
  HeadlessTerminal term;
  ScreenKit kit(term);
  Application app(kit);
  app.browse.DefineMenu();
  const MenuDefinition& menu = app.browse.definition();
  for (std::size_t i = 0; i < menu.size(); ++i)
    EXPECT_EQ(menu[i].str(), i < expected.size() ? expected[i] : "") << "entry " << i + 1;
  EXPECT_EQ(app.state.MenuPick, 3);
  EXPECT_EQ(app.state.SubPick, 1);
}

}  // namespace
}  // namespace qb
