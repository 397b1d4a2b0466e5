// The full-screen program keeps the contact store in step with the cards typed in and deleted,
// takes over a vcard.side of an earlier version at its first run, and writes no vcard.side.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

// The control codes are the letter's place in the alphabet, so Ctrl+D is 4 and Ctrl+Q is 17. kAltD
// and kF10 are extended codes and go through Ext, the others through Key.
constexpr std::uint8_t kEnter = 13, kEsc = 27, kQuit = 17, kCtrlD = 4, kCtrlE = 5, kAltD = 160, kF10 = 196;

// Every contact of the store in the current folder.
std::vector<StoredContact> Contacts() {
  // Called after RunApp has returned, so it reads what the run left on disk. A failure here does
  // not stop the test and may leave the list short, so callers assert the size before they index
  // it.
  std::vector<StoredContact> out;
  ContactStore store("");
  EXPECT_TRUE(store.OpenForReading().ok());
  EXPECT_TRUE(store
                  .ForEach([&](const StoredContact& sc) {
                    out.push_back(sc);
                    return true;
                  })
                  .ok());
  return out;
}

TEST(ContactsInTheProgram, CardsAddedOnTheFormGetUids) {
  TempDir dir;
  HeadlessTerminal term;
  // With no cards on file, Enter at the menu opens Add mode, ready for TypeCard.
  term.Key(kEnter);
  test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
  test::TypeCard(term, Card{.last = "BAKER", .first = "BOB"});
  term.Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);

  const std::vector<StoredContact> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 2u);
  // Sets make the check independent of the store's order, and two equal uids would collapse into
  // one and fail the size check.
  std::set<RecordNumber> records;
  std::set<std::string> uids;
  for (const auto& c : contacts) {
    records.insert(c.record);
    uids.insert(c.contact.uid);
  }
  EXPECT_EQ(records, (std::set<RecordNumber>{1, 2}));
  EXPECT_EQ(uids.size(), 2u);
  EXPECT_FALSE(fs::exists(kSideStoreFile));
}

TEST(ContactsInTheProgram, ADeletedCardLeavesIt) {
  TempDir dir;
  HeadlessTerminal term;
  term.Key(kEnter);
  test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
  test::TypeCard(term, Card{.last = "BAKER", .first = "BOB"});
  term.Key(kEsc).Key(kCtrlD).Key('y').Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);

  const std::vector<StoredContact> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 1u);
  // Which of the two cards was deleted is not assumed: the survivor is read from the name index,
  // and the contact left must belong to that same card.
  const std::vector<std::string> left = test::LastNamesInIndexOrder();
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(contacts[0].card.has_value());
  EXPECT_EQ(contacts[0].card->LastName.str(), left[0]);
}

TEST(ContactsInTheProgram, AnEditChangesTheContactAndKeepsItsUid) {
  TempDir dir;
  {
    // The first run has its own terminal and ends before the store is read, so the uid compared
    // later comes from disk.
    HeadlessTerminal term;
    term.Key(kEnter);
    test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
    term.Key(kEsc).Key(kQuit);
    EXPECT_EQ(test::RunApp(term), 0);
  }
  const std::vector<StoredContact> before = Contacts();
  ASSERT_EQ(before.size(), 1u);
  HeadlessTerminal term;
  term.Key(kCtrlE).Ext(kAltD).Text("EDITED").Ext(kF10).Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  const std::vector<StoredContact> after = Contacts();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].contact.uid, before[0].contact.uid);
  ASSERT_TRUE(after[0].card.has_value());
  const CardRecord& card = *after[0].card;
  // Either name may hold the text, so the test does not depend on the field the edit starts in.
  EXPECT_TRUE(card.LastName.str() == "EDITED" || card.FirstName.str() == "EDITED") << card.LastName.str();
  EXPECT_TRUE(after[0].contact.family_name == "EDITED" || after[0].contact.given_name == "EDITED");
  EXPECT_NE(after[0].contact, before[0].contact);
}

TEST(ContactsInTheProgram, AVCardSideStoreIsTakenOverAtTheFirstRun) {
  TempDir dir;
  {
    HeadlessTerminal term;
    term.Key(kEnter);
    test::TypeCard(term, Card{.last = "ADAMS", .first = "ANN"});
    term.Key(kEsc).Key(kQuit);
    EXPECT_EQ(test::RunApp(term), 0);
  }
  // The card itself stays on file; only its contact goes, so the next run finds a side store and
  // no contact store.
  fs::remove(kContactStoreFile);
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann;;;\r\nEMAIL:ann@acme.example\r\nEND:VCARD\r\n";
  // The length is computed from the text, 77 bytes here with each line end counted as two, so it
  // stays right if the vCard is edited.
  const std::string side = "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD 1 5 " + std::to_string(vcard.size()) +
                           " 0 0000000000000000 0000000000000000\n-\n-\nann-1\n" + vcard + "\n\nEND 1\n";
  test::WriteBytes("vcard.side", side);
  HeadlessTerminal term;
  // Quitting is the only key sent, so the takeover must happen without any command.
  term.Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  const std::vector<StoredContact> contacts = Contacts();
  ASSERT_EQ(contacts.size(), 1u);
  // The uid must be the side store's own, not a newly made one.
  EXPECT_EQ(contacts[0].contact.uid, "ann-1");
  EXPECT_EQ(contacts[0].contact.PreferredEmail(), "ann@acme.example");
  EXPECT_FALSE(fs::exists(kSideStoreFile));
  EXPECT_EQ(test::FileBytes("vcard.side.bak"), side);
}

}  // namespace
}  // namespace qb
