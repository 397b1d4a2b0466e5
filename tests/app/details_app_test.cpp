// F6 in the full-screen program: the Details window over the card on display in browse and
// search mode and from the card form; what F10 keeps is in the contact store at once, with the
// card and the screen as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_harness.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "support/card_folder.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

constexpr std::uint8_t kEnter = 13, kEsc = 27, kQuit = 17;
constexpr std::uint8_t kF6 = 192, kF10 = 196, kIns = 210, kDown = 208, kAltS = 159;

// The contact of record r in the store of the current folder.
Contact ContactOfRecord(RecordNumber r) {
  ContactStore store("");
  EXPECT_TRUE(store.OpenForReading().ok());
  std::optional<StoredContact> sc = store.ForRecord(r);
  return sc ? sc->contact : Contact{};
}

// Ann Lee as a Google Contacts import leaves her: a card and a contact with two e-mails.
void WriteAnn() {
  test::WriteCardFile(".", {Card{.last = "LEE", .first = "ANN", .city = "LONDON"}});
  CardFile cards(nullptr, 7);
  ContactStore store("");
  ContactKeeper keeper(cards, store);
  ASSERT_TRUE(keeper.Open().ok());
  const CardRecord card = cards.GetCard(1);
  Contact c = keeper.ContactFor(1, card, true);
  c.emails = {{"ann.lee@example.com", "work", 0}, {"ann@home.example", "home", 0}};
  c.addresses = {{.type = "home", .street = "10 Downing Street", .locality = "London", .postcode = "SW1A 2AA",
                  .country = "United Kingdom"}};
  {
    CardFile::Change change(cards);
    keeper.SetContact(1, card, c);
    change.Commit();
  }
  keeper.Close();
  cards.FlushAll();
  cards.CloseAll();
}

TEST(DetailsInTheProgram, F6ShowsTheEmailsAndEscReturnsToTheSameCard) {
  TempDir dir;
  WriteAnn();
  HeadlessTerminal term;
  std::vector<std::string> window, after;
  term.Ext(kF6).Then([&] {
    for (int y = 4; y <= 21; ++y) window.push_back(HeadlessTerminal::LineOf(term.cells(), y));
  });
  term.Key(kEsc).Then([&] {
    for (int y = 1; y <= 25; ++y) after.push_back(test::Trimmed(term, y));
  });
  term.Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  ASSERT_EQ(window.size(), 18u);
  EXPECT_NE(window[0].find(" Details: LEE, ANN "), std::string::npos);
  EXPECT_EQ(window[1].substr(4, 13), "E-mail (work)");
  EXPECT_EQ(window[1].substr(26, 19), "ann.lee@example.com");
  EXPECT_EQ(window[2].substr(26, 16), "ann@home.example");
  EXPECT_NE(window[3].find("Home address          10 Downing Street, London SW1A 2AA, United Kingdom"), std::string::npos) << window[3] << "\n" << window[4];
  // Back in Browse Mode on the same card, the window gone.
  std::string screen;
  for (const std::string& line : after) screen += line + "\n";
  EXPECT_NE(screen.find("Browse Mode"), std::string::npos) << screen;
  EXPECT_NE(screen.find("LEE"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Details"), std::string::npos) << screen;
}

TEST(DetailsInTheProgram, AnEmailAddedAndKeptIsStoredAtOnce) {
  TempDir dir;
  WriteAnn();
  HeadlessTerminal term;
  std::optional<Contact> stored_before_quit;
  term.Ext(kF6).Ext(kIns).Ext(kDown).Ext(kDown).Key(kEnter).Text("new@example.com").Key(kEnter).Ext(kF10);
  // Read while the program still runs: the change is on disk before the next key.
  term.Then([&] { stored_before_quit = ContactOfRecord(1); });
  term.Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  ASSERT_TRUE(stored_before_quit);
  ASSERT_EQ(stored_before_quit->emails.size(), 3u);
  EXPECT_EQ(stored_before_quit->emails[2].address, "new@example.com");
  EXPECT_EQ(stored_before_quit->emails[2].type, "work");
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST(DetailsInTheProgram, F6InSearchMode) {
  TempDir dir;
  WriteAnn();
  HeadlessTerminal term;
  std::string line5;
  // Search, Name: "ANN" "LEE", all cards; then F6 on the card found.
  term.Ext(kAltS).Key('A').Text("ANN").Key(kEnter).Text("LEE").Key(kEnter).Key('n');
  term.Ext(kF6).Then([&] { line5 = HeadlessTerminal::LineOf(term.cells(), 5); }).Key(kEsc).Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  EXPECT_EQ(line5.substr(26, 19), "ann.lee@example.com") << line5;
}

TEST(DetailsInTheProgram, DetailsFromTheAddFormGoWithTheCardOrAreDropped) {
  TempDir dir;
  HeadlessTerminal term;
  term.Key(kEnter);  // the empty file's window: Add
  // A first card with an e-mail typed from the form, saved with F10.
  term.Text("BOB").Key(kEnter).Text("BAKER").Ext(kF6).Ext(kIns).Key(kEnter).Text("bob@example.com").Key(kEnter)
      .Ext(kF10).Ext(kF10);
  // A second one with an e-mail, abandoned with Esc.
  term.Text("CY").Key(kEnter).Text("COLE").Ext(kF6).Ext(kIns).Key(kEnter).Text("cy@example.com").Key(kEnter)
      .Ext(kF10).Key(kEsc);
  term.Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  const Contact bob = ContactOfRecord(1);
  ASSERT_EQ(bob.emails.size(), 1u);
  EXPECT_EQ(bob.emails[0].address, "bob@example.com");
  EXPECT_EQ(bob.family_name, "BAKER");
  EXPECT_EQ(test::LastNamesInIndexOrder(), std::vector<std::string>{"BAKER"});
  ContactStore store("");
  ASSERT_TRUE(store.OpenForReading().ok());
  EXPECT_EQ(store.Count(), 1);
  EXPECT_TRUE(store.RecordsWithEmail("cy@example.com").empty());
}

TEST(DetailsInTheProgram, ACardWithNoDetails) {
  TempDir dir;
  test::WriteCardFile(".", {Card{.last = "ADAMS", .first = "ANN"}});
  HeadlessTerminal term;
  std::string line5;
  term.Ext(kF6).Then([&] { line5 = HeadlessTerminal::LineOf(term.cells(), 5); }).Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  EXPECT_NE(line5.find("No details for this card yet: Ins adds one."), std::string::npos) << line5;
}

}  // namespace
}  // namespace qb
