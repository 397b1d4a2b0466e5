// ContactStore: what is put is read back whole, by record, by UID and by e-mail; Search finds
// a contact by any of its texts, folded, and by its phones' digits; a removed card's contact
// is kept while its vdir file is; the file's schema version is kept to.
#include "contacts/contact_store.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "contacts/text_fold.h"
#include "support/card.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The least a test needs: number, UID and names. The card image stays unset and the vdir state at
// its default, which names no file. A number of 0 makes the contact of a deleted card.
StoredContact Stored(RecordNumber r, std::string uid, std::string given, std::string family = {}) {
  StoredContact s;
  s.record = r;
  s.contact.uid = std::move(uid);
  s.contact.given_name = std::move(given);
  s.contact.family_name = std::move(family);
  return s;
}

// Every field set, with texts beyond what a card holds.
StoredContact FullContact() {
  StoredContact s;
  s.record = 7;
  Contact& c = s.contact;
  c.uid = "urn:uuid:5f0e2c7a-0000-4000-8000-000000000001";
  c.revision = "2027-01-04T12:00:00Z";
  c.kind = "individual";
  c.formatted_name = "Dr. Anna Παπαδόπουλος-Núñez Jr.";
  c.given_name = "Anna";
  c.family_name = "Παπαδόπουλος-Núñez";
  c.additional_names = "Maria";
  c.honorific_prefix = "Dr.";
  c.honorific_suffix = "Jr.";
  c.nickname = "Annie";
  c.organization = "ACME Corp.";
  c.department = "Research;Labs";
  c.title = "Chemist";
  c.emails = {{"Anna@Example.com", "work", 1}, {"anna.home@example.org", "home", 0}};
  // The second phone leaves one of its texts empty, which must come back empty without the entry
  // being dropped.
  c.phones = {{"+44 20 7946 0958", "+442079460958", "work,voice", 1}, {"555-0100", "", "cell", 0}};
  // The line break in the street, like the semicolons in the department and in `extra`, must come
  // back as part of the value and not split it.
  c.addresses = {{"work", 1, "PO 5", "Suite 5", "Main St 1\nBuilding B", "London", "", "SW1A 2AA", "UK",
                  "Main St 1, Suite 5"},
                 {"home", 0, "", "", "Elm St 2", "Troy", "NY", "12180", "USA", ""}};
  c.birthday = "1980-04-01";
  c.anniversary = "--0612";
  c.urls = {"https://example.com/anna", "https://example.org"};
  c.notes = "Line one\nLine two\nLine three\nLine four, beyond the card";
  c.categories = {"Friends", "Work"};
  c.members = {};
  c.originals = {{"LastName", "Παπαδόπουλος-Núñez"}, {"Phone", "+44 20 7946 0958"}};
  c.extra = {"X-SKYPE;TYPE=work:anna.p", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA"};
  s.card = test::Card{.last = "PAPADOPOULOS-NUNEZ", .first = "ANNA", .company = "ACME CORP.", .tagged = true};
  // The first number has its top bit set. SQLite's integers are signed 64-bit, so it cannot be
  // held there as a positive number, yet it must come back as the same unsigned value.
  s.vdir = {"anna.vcf", 0x8000000000000001ull, 42};
  return s;
}

// Compares part by part, so a failure shows which part differs. The images are compared only when
// both are there; one missing on a single side is already reported by the has_value check.
void ExpectSame(const StoredContact& a, const StoredContact& b) {
  EXPECT_EQ(a.record, b.record);
  EXPECT_EQ(a.contact, b.contact);
  EXPECT_EQ(a.card.has_value(), b.card.has_value());
  if (a.card && b.card) {
    EXPECT_TRUE(*a.card == *b.card);
  }
  EXPECT_EQ(a.vdir, b.vdir);
}

// Gives each test a folder of its own with the card files made and the store not yet open, so a
// test calls Open first. Members are destroyed in reverse order, so `dir` must stay first: the
// folder has to outlast the objects that keep files in it.
class ContactStoreTest : public testing::Test {
 protected:
  ContactStoreTest() { cards.CreateMissingFiles(); }
  void Open() { ASSERT_TRUE(store.Open(cards).ok()); }
  std::vector<RecordNumber> Records() {
    std::vector<RecordNumber> out;
    // The numbers are kept in the order visited and not sorted here, so comparing them with a list
    // checks ForEach's order too. Returning true keeps the walk going.
    EXPECT_TRUE(store.ForEach([&](const StoredContact& s) {
      out.push_back(s.record);
      return true;
    }).ok());
    return out;
  }

  TempDir dir;
  CardFile cards;
  ContactStore store{""};
};

TEST_F(ContactStoreTest, KeepsAWholeContact) {
  Open();
  const StoredContact full = FullContact();
  store.Put(full);
  ASSERT_TRUE(store.TakeError().ok());
  // The first pass reads from the store that made the Put and reopens it at its end, so the second
  // sees only what reached the file. The second pass reopens too, which leaves the store open for
  // the lookups after the loop.
  for (int reopened = 0; reopened < 2; ++reopened) {
    SCOPED_TRACE(reopened ? "opened again" : "as put");
    const std::optional<StoredContact> by_record = store.ForRecord(7);
    ASSERT_TRUE(by_record);
    ExpectSame(*by_record, full);
    const std::optional<StoredContact> by_uid = store.ForUid(full.contact.uid);
    ASSERT_TRUE(by_uid);
    ExpectSame(*by_uid, full);
    store.Close();
    Open();
  }
  EXPECT_FALSE(store.ForRecord(8));
  EXPECT_FALSE(store.ForUid("urn:uuid:other"));
  // 0 marks a contact whose card is gone; it is not a number to look one up by.
  EXPECT_FALSE(store.ForRecord(0));
}

TEST_F(ContactStoreTest, ACardNeverSeenHasNoImage) {
  Open();
  store.Put(Stored(3, "u3", "Bo"));
  const std::optional<StoredContact> got = store.ForRecord(3);
  ASSERT_TRUE(got);
  // An image that was never set must stay absent and not turn into a blank card.
  EXPECT_FALSE(got->card);
  EXPECT_EQ(got->vdir, VdirState{});
}

TEST_F(ContactStoreTest, PutReplacesByUidAndByRecord) {
  Open();
  store.Put(Stored(1, "a", "Ann"));
  store.Put(Stored(2, "b", "Bob"));
  StoredContact ann = Stored(1, "a", "Anne");
  ann.contact.emails = {{"anne@example.com", "", 0}};
  store.Put(ann);  // the same UID: updated in place
  EXPECT_EQ(store.ForRecord(1)->contact.given_name, "Anne");
  // Still two: the second Put of "a" took the place of the first and added nothing.
  EXPECT_EQ(store.Count(), 2);
  store.Put(Stored(2, "c", "Cy"));  // another UID on record 2: Bob's contact replaced
  EXPECT_FALSE(store.ForUid("b"));
  EXPECT_EQ(store.ForRecord(2)->contact.uid, "c");
  store.Put(Stored(5, "a", "Anne"));  // Anne's card moved to record 5
  EXPECT_FALSE(store.ForRecord(1));
  EXPECT_EQ(store.ForUid("a")->record, 5);
  EXPECT_TRUE(store.ForUid("a")->contact.emails.empty()) << "a Put gives the whole contact";
  // Traced through: {1: a, 2: b}, then {1: a, 2: c}, then {2: c, 5: a}.
  EXPECT_EQ(Records(), (std::vector<RecordNumber>{2, 5}));
  EXPECT_TRUE(store.TakeError().ok());
}

TEST_F(ContactStoreTest, RefusesAContactWithoutUid) {
  Open();
  store.Put(Stored(1, "", "Ann"));
  // A failed Put is held in the store until TakeError hands the error over and clears it, so a
  // test that does not ask would miss it.
  EXPECT_FALSE(store.TakeError().ok());
  EXPECT_TRUE(store.TakeError().ok()) << "an error is taken once";
  EXPECT_EQ(store.Count(), 0);
}

TEST_F(ContactStoreTest, FindsRecordsByEmailInAnyCase) {
  Open();
  StoredContact a = Stored(4, "a", "Ann");
  a.contact.emails = {{"Ann.Lee@Example.com", "", 0}, {"ann@home.example", "", 0}};
  StoredContact b = Stored(2, "b", "Bea");
  b.contact.emails = {{"ANN.LEE@EXAMPLE.COM", "work", 0}};
  store.Put(a);
  store.Put(b);
  // Record 4 was put before record 2, so this also checks that the answer is in record order, not
  // in the order of writing.
  EXPECT_EQ(store.RecordsWithEmail("ann.lee@example.com"), (std::vector<RecordNumber>{2, 4}));
  EXPECT_EQ(store.RecordsWithEmail("ANN@home.example"), (std::vector<RecordNumber>{4}));
  EXPECT_TRUE(store.RecordsWithEmail("lee@example.com").empty()) << "whole addresses only";
}

TEST_F(ContactStoreTest, SearchesEveryTextFoldedAndPhonesByDigits) {
  Open();
  // The contact has no names of its own, so "muller" and "koln" can find record 1 only through its
  // card image.
  StoredContact m = Stored(1, "m", "");
  // A hex escape in C++ takes in every hex digit that follows it. These end where meant because
  // the next letter, L, is not one; before a letter from A to F the literal would have to be
  // split.
  m.card = test::Card{.last = "M\x9aLLER", .first = "JOS\x90", .city = "K\x99LN"};  // PC codes of Ü, É, Ö
  StoredContact s = Stored(2, "s", "Дмитрий", "Шостакович");
  s.contact.originals = {{"LastName", "Шостакович"}};
  StoredContact n = Stored(3, "n", "José", "Núñez");
  n.contact.emails = {{"JNunez@Example.com", "", 0}};
  n.contact.phones = {{"+44 20 7946 0958", "+442079460958", "", 0}};
  n.contact.notes = "met at LEFÈVRE's";
  n.contact.addresses = {{"", 0, "", "", "Große Straße 5", "Berlin", "", "10115", "", ""}};
  StoredContact o = Stored(4, "o", "");
  o.contact.organization = "Åkesson AB";
  o.contact.nickname = "Windy";
  o.card = test::Card{.phone = "(555)010-0199"};
  // Its name folds to the same text as the card of record 1, so "muller" finding {1} alone shows
  // that this contact is passed over.
  StoredContact gone = Stored(0, "gone", "Müller");  // a deleted card's contact: not searched
  gone.vdir.file = "gone.vcf";
  for (const StoredContact* c : {&m, &s, &n, &o, &gone}) store.Put(*c);
  ASSERT_TRUE(store.TakeError().ok());

  struct Case {
    const char* typed;
    std::vector<RecordNumber> found;
  };
  // "jose" meets the card of record 1 and the given name of record 3. "strasse" meets Straße
  // because ß folds to ss. "5550100" lies within 5550100199, the digits of (555)010-0199, so the
  // punctuation between them must not count.
  const std::vector<Case> cases{
      {"muller", {1}},          {"jose", {1, 3}},      {"koln", {1}},      {"шостакович", {2}},
      {"ШОСТАКОВИЧ", {2}},      {"дмитрий", {2}},      {"nunez", {3}},     {"lefevre", {3}},
      {"jnunez@example", {3}},  {"strasse", {3}},      {"berlin", {3}},    {"akesson", {4}},
      {"windy", {4}},           {"nobody", {}},        {"7946", {3}},      {"5550100", {4}},
      {"442079460958", {3}},    {"(555) 010", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The typed text is given both ways at once. For "nobody" the digits must add nothing: an
    // empty text taken as part of any phone would bring in records 3 and 4.
    EXPECT_EQ(store.Search(FoldText(c.typed), DigitsOf(c.typed)), c.found);
  }
  EXPECT_TRUE(store.Search("", "").empty());
  EXPECT_EQ(store.Search("", "0958"), (std::vector<RecordNumber>{3})) << "digits alone";
}

TEST_F(ContactStoreTest, ARemovedCardKeepsItsContactWhileItsVdirFileIs) {
  Open();
  StoredContact synced = Stored(1, "synced", "Ann");
  synced.vdir = {"synced.vcf", 1, 2};
  store.Put(synced);
  store.Put(Stored(2, "plain", "Bob"));
  store.Put(Stored(3, "third", "Cy"));
  // Record 1 names a vdir file, so its contact stays, under number 0; record 2 names none, so its
  // contact goes. Removing number 9 is not an error, as the TakeError at the end confirms.
  store.RemoveRecord(1);
  store.RemoveRecord(2);
  store.RemoveRecord(9);  // none there
  EXPECT_FALSE(store.ForRecord(1));
  EXPECT_FALSE(store.ForRecord(2));
  EXPECT_FALSE(store.ForUid("plain"));
  const std::optional<StoredContact> kept = store.ForUid("synced");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->record, 0);
  EXPECT_EQ(kept->vdir, synced.vdir);
  EXPECT_TRUE(store.Search(FoldText("ann")).empty());
  // Only "third" is counted. The contact kept under 0 is left out, though ForUid still finds it.
  EXPECT_EQ(store.Count(), 1);
  std::vector<std::string> all;
  // The last argument, true, takes in the contacts under number 0. They come after record 3,
  // although 0 would sort before it.
  EXPECT_TRUE(store.ForEach([&](const StoredContact& s) {
    all.push_back(s.contact.uid);
    return true;
  }, true).ok());
  EXPECT_EQ(all, (std::vector<std::string>{"third", "synced"})) << "deleted ones last";
  // Removal by UID drops the contact even though it names a vdir file, the case in which
  // RemoveRecord keeps it.
  store.RemoveUid("synced");
  EXPECT_FALSE(store.ForUid("synced"));
  EXPECT_TRUE(store.TakeError().ok());
}

TEST_F(ContactStoreTest, VisitsInRecordOrderAndStopsWhenAsked) {
  Open();
  for (RecordNumber r : {5, 2, 9, 1}) store.Put(Stored(r, "u" + std::to_string(r), "N"));
  EXPECT_EQ(Records(), (std::vector<RecordNumber>{1, 2, 5, 9}));
  int seen = 0;
  // The lookup runs while the walk is still under way and must not disturb its place.
  EXPECT_TRUE(store.ForEach([&](const StoredContact& s) {
    // A visitor may read the store meanwhile.
    EXPECT_TRUE(store.ForUid(s.contact.uid));
    // Gives 1 < 2, true, on the first contact and 2 < 2, false, on the second, which ends the
    // walk. Being stopped is not a failure: ForEach still answers ok.
    return ++seen < 2;
  }).ok());
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(store.Count(), 4);
}

TEST_F(ContactStoreTest, KeepsTheVdir) {
  Open();
  // A vdir never set reads as an empty text.
  EXPECT_EQ(store.Vdir(), "");
  store.SetVdir("/home/ann/contacts");
  store.Close();
  Open();
  EXPECT_EQ(store.Vdir(), "/home/ann/contacts");
}

TEST_F(ContactStoreTest, ReadsWhatAnotherOpeningWrote) {
  Open();
  store.Put(FullContact());
  // A second opening of the same file while `store` is still open. It sees the contact already, so
  // a Put made outside a CardFile::Change does not wait for the store to close.
  ContactStore reader("");
  ASSERT_TRUE(reader.OpenForReading().ok());
  ASSERT_TRUE(reader.ForRecord(7));
  ExpectSame(*reader.ForRecord(7), FullContact());
  reader.Put(Stored(1, "x", "X"));
  EXPECT_FALSE(reader.TakeError().ok()) << "a store opened for reading is not written";
}

TEST(ContactStoreFile, MissingForReadingIsEmpty) {
  TempDir dir;
  ContactStore store("");
  ASSERT_TRUE(store.OpenForReading().ok());
  // The store counts as open with no file behind it, and lookups simply find nothing, so a reader
  // needs no separate case for a missing file.
  EXPECT_TRUE(store.is_open());
  EXPECT_EQ(store.Count(), 0);
  EXPECT_FALSE(store.ForRecord(1));
  EXPECT_TRUE(store.Search("a").empty());
  EXPECT_FALSE(std::filesystem::exists(kContactStoreFile)) << "reading makes no file";
}

TEST(ContactStoreFile, LivesInTheFolderGiven) {
  TempDir dir;
  std::filesystem::create_directories("sub");
  CardFile cards;
  cards.CreateMissingFiles();
  // The card files stay in the current folder; only the store goes to "sub". Its path is known
  // before Open.
  ContactStore store((dir.path() / "sub").string());
  EXPECT_EQ(store.path(), (dir.path() / "sub" / kContactStoreFile).string());
  ASSERT_TRUE(store.Open(cards).ok());
  EXPECT_TRUE(store.is_open());
  store.Close();
  EXPECT_FALSE(store.is_open());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub" / kContactStoreFile));
}

TEST(ContactStoreFile, TakesTheCardFilesPermissionBits) {
  TempDir dir;
  CardFile cards;
  cards.CreateMissingFiles();
  cards.CloseAll();
  // Set before Open, which makes the store's file and has to find these bits on the card file by
  // then.
  fs::permissions(kCardDataFile, fs::perms::owner_read | fs::perms::owner_write);
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  store.Put(Stored(1, "a", "Ann"));
  // Checked while the store is open, since SQLite removes the -wal file when the last connection
  // closes. The Put gives it something to hold.
  for (const char* name : {"contacts.db", "contacts.db-wal"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST(ContactStoreFile, RefusesALaterVersionAndWhatIsNoStore) {
  // `make` leaves a bad store file in the current folder. It runs after the card files are made
  // and before Open. Where `unreadable` is false, only Open's refusal is checked.
  struct Case {
    const char* name;
    std::function<void()> make;
    bool unreadable = true;  // also for reading
  };
  const std::vector<Case> cases{
      {"a later schema",
       [] {
         sqlite3* db = nullptr;
         sqlite3_open(std::string(kContactStoreFile).c_str(), &db);
         // The version is kept in the database header, so this file has one without having a
         // single table.
         sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"not SQLite", [] { std::ofstream(std::string(kContactStoreFile)) << std::string(4096, 'x'); }},
      {"a damaged record of the last commit",
       [] {
         {
           // The inner braces close this store before the file is opened directly, so the added
           // row is the only difference from a store that opens.
           CardFile cards;
           cards.CreateMissingFiles();
           ContactStore made("");
           ASSERT_TRUE(made.Open(cards).ok());
         }
         sqlite3* db = nullptr;
         sqlite3_open(std::string(kContactStoreFile).c_str(), &db);
         sqlite3_exec(db, "INSERT INTO setting VALUES ('undo', x'01ff')", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       false},
      {"another program's tables",
       [] {
         sqlite3* db = nullptr;
         sqlite3_open(std::string(kContactStoreFile).c_str(), &db);
         // user_version stays 0 here, which is also what SQLite gives a new, empty database. Only
         // the table tells the two apart.
         sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case, or the bad file of one would still lie there for the next.
    TempDir dir;
    CardFile cards;
    cards.CreateMissingFiles();
    c.make();
    ContactStore store("");
    const Status opened = store.Open(cards);
    EXPECT_EQ(opened.kind(), Status::Kind::kBadData) << opened.message();
    // A refused file must leave the store closed; the same object is opened for reading next.
    EXPECT_FALSE(store.is_open());
    if (c.unreadable) {
      EXPECT_EQ(store.OpenForReading().kind(), Status::Kind::kBadData);
    }
  }
}

TEST(ContactStoreFile, IsMadeWithItsSchemaVersionInWal) {
  TempDir dir;
  CardFile cards;
  cards.CreateMissingFiles();
  {
    ContactStore store("");
    ASSERT_TRUE(store.Open(cards).ok());
  }
  // The store is closed by now. Both values are kept in the file, so a separate connection reads
  // what the store left there.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(std::string(kContactStoreFile).c_str(), &db), SQLITE_OK);
  auto pragma = [db](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::string value;
    if (sqlite3_step(s) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return value;
  };
  EXPECT_EQ(pragma("PRAGMA user_version"), std::to_string(ContactStore::kSchemaVersion));
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  sqlite3_close(db);
}

}  // namespace
}  // namespace qb
