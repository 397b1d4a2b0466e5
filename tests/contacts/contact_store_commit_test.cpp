// ContactStore inside the card file's commits: the writes of a change are one transaction,
// durable with an undo record just before the card file writes the change, and the files a
// crash leaves at any of the two commits' steps agree again once opened: the contacts are
// those of the cards the card file holds, the change's or the ones before it, never a mix.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "contacts/contact_store.h"
#include "support/card.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

StoredContact ContactOf(RecordNumber r, const CardRecord& card, std::string uid, std::string email) {
  StoredContact s;
  s.record = r;
  s.card = card;
  s.contact.uid = std::move(uid);
  s.contact.family_name = std::string(card.LastName.view());
  s.contact.emails = {{std::move(email), "", 0}};
  return s;
}

// The files of the folder as they are on disk now (the store's shared-memory index left out:
// it is made again from the log).
void CopyFolder(const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path()))
    if (e.is_regular_file() && e.path().filename() != "contacts.db-shm") fs::copy_file(e.path(), to / e.path().filename());
}

// Stands between the card file and the store's part in its commits: runs `before_store`,
// the store's part, `after_store` before the card file writes; `after_cards` once it did.
class Interposer : public CardCommitParticipant {
 public:
  explicit Interposer(CardFile& cards) : cards_(cards), inner_(cards.commit_participant()) {
    cards.SetCommitParticipant(this);
  }
  ~Interposer() override { cards_.SetCommitParticipant(inner_); }
  void BeforeCardCommit(bool journaled) override {
    if (before_store) before_store();
    inner_->BeforeCardCommit(journaled);
    if (after_store) after_store();
  }
  void AfterCardCommit() override {
    if (after_cards) after_cards();
    inner_->AfterCardCommit();
  }
  std::function<void()> before_store, after_store, after_cards;

 private:
  CardFile& cards_;
  CardCommitParticipant* inner_;
};

// What a reader of the folder sees: for each card, its last name and its contact's e-mail;
// as record 0, the vdir.
std::map<RecordNumber, std::pair<std::string, std::string>> Seen(CardFile& cards, ContactStore& store) {
  std::map<RecordNumber, std::pair<std::string, std::string>> out;
  CardList all = cards.NewList();
  cards.ListRecords(all);
  for (RecordNumber r : all) {
    const CardRecord card = cards.GetCard(r);
    const std::optional<StoredContact> c = store.ForRecord(r);
    std::string email = "(none)";
    if (c) {
      EXPECT_TRUE(c->card && *c->card == card) << "record " << r << ": the contact is of another card";
      email = c->contact.emails.empty() ? "" : c->contact.emails[0].address;
    }
    out[r] = {std::string(card.LastName.view()), email};
  }
  EXPECT_EQ(store.Count(), static_cast<std::int64_t>(out.size())) << "a contact without its card";
  out[0] = {"vdir", store.Vdir()};
  return out;
}

using View = std::map<RecordNumber, std::pair<std::string, std::string>>;
const View kBefore{{0, {"vdir", "/old"}}, {1, {"ADAMS", "adams@old.example"}}, {2, {"BAKER", "baker@example.com"}}};
// CHEN takes the record BAKER left.
const View kAfter{{0, {"vdir", "/new"}}, {1, {"ADAMS-LEE", "adams@new.example"}}, {2, {"CHEN", "chen@example.com"}}};

// Cards 1 ADAMS and 2 BAKER with their contacts, in the current folder.
void MakeStart() {
  CardFile cards;
  cards.BeginRun(kJournalName);
  cards.CreateMissingFiles();
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  {
    CardFile::Change change(cards);
    const CardRecord adams = test::Card{.last = "ADAMS"};
    const CardRecord baker = test::Card{.last = "BAKER"};
    store.Put(ContactOf(cards.AddCard(adams), adams, "a", "adams@old.example"));
    store.Put(ContactOf(cards.AddCard(baker), baker, "b", "baker@example.com"));
    store.SetVdir("/old");
    change.Commit();
  }
  store.Close();
  cards.FlushAll();
  cards.CloseAll();
  cards.EndRun();
}

// The change: ADAMS renamed with a new e-mail, BAKER deleted, CHEN added, the vdir changed, in
// one change.
void MakeChange(CardFile& cards, ContactStore& store) {
  CardFile::Change change(cards);
  const CardRecord adams = cards.GetCard(1);
  const CardRecord renamed = test::Card{.last = "ADAMS-LEE"};
  cards.ReplaceCard(1, adams, renamed);
  store.Put(ContactOf(1, renamed, "a", "adams@new.example"));
  cards.DeleteCard(2, cards.GetCard(2));
  store.RemoveRecord(2);
  const CardRecord chen = test::Card{.last = "CHEN"};
  store.Put(ContactOf(cards.AddCard(chen), chen, "c", "chen@example.com"));
  store.SetVdir("/new");
  change.Commit();
}

// The folder opened as the next run opens it: the card file's recovery, then the store's.
View Reopened(const fs::path& folder) {
  const fs::path here = fs::current_path();
  fs::current_path(folder);
  View seen;
  {
    CardFile cards;
    cards.BeginRun(kJournalName);
    cards.CreateMissingFiles();
    ContactStore store("");
    EXPECT_TRUE(store.Open(cards).ok());
    seen = Seen(cards, store);
    store.Close();
    cards.FlushAll();
    cards.CloseAll();
    cards.EndRun();
  }
  fs::current_path(here);
  return seen;
}

TEST(ContactStoreCommit, ACrashAtAnyStepLeavesCardsAndContactsAgreeing) {
  TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  fs::current_path(work);
  MakeStart();
  const fs::path before_store = dir.path() / "before_store";
  const fs::path between = dir.path() / "between";
  const fs::path after_cards = dir.path() / "after_cards";
  {
    CardFile cards;
    cards.BeginRun(kJournalName);
    ContactStore store("");
    ASSERT_TRUE(store.Open(cards).ok());
    Interposer at(cards);
    at.before_store = [&] { CopyFolder(before_store); };
    at.after_store = [&] { CopyFolder(between); };
    at.after_cards = [&] { CopyFolder(after_cards); };
    MakeChange(cards, store);
    at.before_store = at.after_store = at.after_cards = nullptr;
    EXPECT_TRUE(store.TakeError().ok());
    EXPECT_EQ(Seen(cards, store), kAfter);
    store.Close();
    cards.FlushAll();
    cards.CloseAll();
    cards.EndRun();
  }
  struct Case {
    const char* crash;
    fs::path folder;
    const View& seen;
  };
  const std::vector<Case> cases{
      {"before the store's commit", before_store, kBefore},
      {"between the store's commit and the card file's", between, kBefore},
      {"after the card file's commit", after_cards, kAfter},
      {"after the run's end", work, kAfter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crash);
    EXPECT_EQ(Reopened(c.folder), c.seen);
    EXPECT_EQ(Reopened(c.folder), c.seen) << "opened a second time";
  }
  fs::current_path(dir.path());
}

// A change of the contacts alone (the cards as they were): the card file has nothing to
// write, and the store's commit stands once it is made.
TEST(ContactStoreCommit, AChangeOfTheContactsAloneStandsOnceTheStoreCommitted) {
  TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  fs::current_path(work);
  MakeStart();
  const fs::path between = dir.path() / "between";
  {
    CardFile cards;
    cards.BeginRun(kJournalName);
    ContactStore store("");
    ASSERT_TRUE(store.Open(cards).ok());
    Interposer at(cards);
    at.after_store = [&] { CopyFolder(between); };
    CardFile::Change change(cards);
    store.Put(ContactOf(2, cards.GetCard(2), "b", "baker@new.example"));
    change.Commit();
    at.after_store = nullptr;
    store.Close();
    cards.FlushAll();
    cards.CloseAll();
    cards.EndRun();
  }
  EXPECT_EQ(Reopened(between),
            (View{{0, {"vdir", "/old"}}, {1, {"ADAMS", "adams@old.example"}}, {2, {"BAKER", "baker@new.example"}}}));
  fs::current_path(dir.path());
}

// The store saw card 1 before its tag was set (the image it holds is of the untagged card):
// the card file not having the change is still told by the card the change stored.
TEST(ContactStoreCommit, AnOldImageOfTheCardDoesNotHideThatTheCardsMissTheChange) {
  TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directories(work);
  fs::current_path(work);
  MakeStart();
  const fs::path between = dir.path() / "between";
  {
    CardFile cards;
    cards.BeginRun(kJournalName);
    ContactStore store("");
    ASSERT_TRUE(store.Open(cards).ok());
    CardRecord adams = cards.GetCard(1);
    cards.SetTag(1, adams, 1);  // the store not told
    Interposer at(cards);
    at.after_store = [&] { CopyFolder(between); };
    CardFile::Change change(cards);
    CardRecord renamed = adams;
    renamed.LastName = "ADAMS-LEE";
    cards.ReplaceCard(1, adams, renamed);
    store.Put(ContactOf(1, renamed, "a", "adams@new.example"));
    change.Commit();
    at.after_store = nullptr;
    store.Close();
    cards.FlushAll();
    cards.CloseAll();
    cards.EndRun();
  }
  fs::current_path(between);
  CardFile cards;
  cards.BeginRun(kJournalName);
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  EXPECT_EQ(cards.GetCard(1).LastName.str(), "ADAMS");
  ASSERT_TRUE(store.ForRecord(1));
  EXPECT_EQ(store.ForRecord(1)->contact.emails.at(0).address, "adams@old.example");
  store.Close();
  cards.CloseAll();
  cards.EndRun();
  fs::current_path(dir.path());
}

// The undo record is in the file from the store's commit until the next transaction.
bool HasUndo() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(std::string(kContactStoreFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM setting WHERE name = 'undo'", -1, &s, nullptr);
  const bool has = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return has;
}

TEST(ContactStoreCommit, EachBatchIsOneTransactionDurableBeforeTheCards) {
  TempDir dir;
  CardFile cards;
  cards.BeginRun(kJournalName);
  cards.CreateMissingFiles();
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  ContactStore reader("");
  ASSERT_TRUE(reader.OpenForReading().ok());
  std::vector<std::int64_t> seen_at_commits;
  std::vector<bool> undo_at_commits;
  {
    Interposer at(cards);
    at.after_store = [&] {
      seen_at_commits.push_back(reader.Count());
      undo_at_commits.push_back(HasUndo());
    };
    CardFile::Batches batches(cards, 2);
    for (int i = 0; i < 5; ++i) {
      const CardRecord card = test::Card{.last = "N" + std::to_string(i)};
      store.Put(ContactOf(cards.AddCard(card), card, "u" + std::to_string(i), "n@example.com"));
      EXPECT_EQ(reader.Count(), i / 2 * 2) << "nothing of a batch is seen before its commit";
      batches.Step();
    }
    batches.Finish();
  }
  EXPECT_EQ(seen_at_commits, (std::vector<std::int64_t>{2, 4, 5}));
  EXPECT_EQ(undo_at_commits, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(HasUndo()) << "the last one's undo waits for the next transaction";
  store.SetVdir("/v");
  EXPECT_FALSE(HasUndo());
  store.Close();
  EXPECT_FALSE(HasUndo());
  cards.FlushAll();
  cards.CloseAll();
  cards.EndRun();
}

TEST(ContactStoreCommit, WithoutARunAChangeIsCommittedWithItsCommit) {
  TempDir dir;
  CardFile cards;
  cards.CreateMissingFiles();
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  ContactStore reader("");
  ASSERT_TRUE(reader.OpenForReading().ok());
  {
    CardFile::Change change(cards);
    const CardRecord card = test::Card{.last = "ADAMS"};
    store.Put(ContactOf(cards.AddCard(card), card, "a", "a@example.com"));
    {
      CardFile::Change inner(cards);
      store.Put(ContactOf(7, card, "b", "b@example.com"));
      inner.Commit();
    }
    EXPECT_EQ(reader.Count(), 0) << "the inner change waits for the outer one";
    change.Commit();
  }
  EXPECT_EQ(reader.Count(), 2);
  EXPECT_FALSE(HasUndo()) << "no undo without the card file's journal";
  store.Put(ContactOf(8, test::Card{.last = "X"}, "x", "x@example.com"));
  EXPECT_EQ(reader.Count(), 3) << "outside a change, a write is committed at once";
  cards.FlushAll();
  cards.CloseAll();
}

// A change that a failure unwound through is committed with the next commit, as its pages are.
TEST(ContactStoreCommit, AChangeNotCommittedGoesWithTheNextCommit) {
  TempDir dir;
  CardFile cards;
  cards.BeginRun(kJournalName);
  cards.CreateMissingFiles();
  ContactStore store("");
  ASSERT_TRUE(store.Open(cards).ok());
  ContactStore reader("");
  ASSERT_TRUE(reader.OpenForReading().ok());
  {
    CardFile::Change cut_short(cards);
    const CardRecord card = test::Card{.last = "ADAMS"};
    store.Put(ContactOf(cards.AddCard(card), card, "a", "a@example.com"));
  }
  EXPECT_EQ(reader.Count(), 0);
  cards.CommitPending();
  EXPECT_EQ(reader.Count(), 1);
  store.Close();
  cards.FlushAll();
  cards.CloseAll();
  cards.EndRun();
  EXPECT_EQ(Reopened(dir.path()), (View{{0, {"vdir", ""}}, {1, {"ADAMS", "a@example.com"}}}));
}

}  // namespace
}  // namespace qb
