// Every crash state (crash/crash_states.h) of changes made to the cards and their contacts
// together: card.jnl against contacts.db. SQLite's own file changes are recorded with the card
// file's. After the one recovery and the store's opening, the cards pass the check and hold
// what was acknowledged (or the change in progress), and the contacts are exactly those of the
// same moment: no e-mail lost, none on another card, no contact of a card not there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "contacts/contact_store.h"
#include "crash/crash_harness.h"
#include "support/card.h"
#include "support/card_folder.h"

namespace qb::crash {
namespace {

namespace fs = std::filesystem;

// For each card, its bytes and the e-mails of its contact ("-" for no contact); a contact
// whose card image is not its card's bytes is "(of another card)".
using Contacts = std::map<RecordNumber, std::string>;

Contacts ContactsOf(CardFile& cards, ContactStore& store) {
  Contacts out;
  CardList all = cards.NewList();
  cards.ListRecords(all);
  for (RecordNumber r : all) {
    const CardRecord card = cards.GetCard(r);
    const CardRecord::Bytes bytes = card.ToBytes();
    std::string seen = card.LastName.str() + ":";
    if (const std::optional<StoredContact> c = store.ForRecord(r)) {
      if (!c->card || !(*c->card == card)) seen += "(of another card)";
      for (const ContactEmail& e : c->contact.emails) seen += " " + e.address;
    } else {
      seen += "-";
    }
    seen.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    out[r] = seen;
  }
  const auto contacts = store.Count();
  if (contacts != static_cast<std::int64_t>(out.size())) out[0] = std::to_string(contacts) + " contacts";
  return out;
}

std::string Describe(const Contacts& c) {
  std::string out;
  for (const auto& [r, seen] : c) out += " " + std::to_string(r) + "=" + seen.substr(0, seen.find('\0'));
  return out;
}

StoredContact ContactOf(RecordNumber r, const CardRecord& card, std::string uid, std::vector<std::string> emails) {
  StoredContact s;
  s.record = r;
  s.card = card;
  s.contact.uid = std::move(uid);
  s.contact.family_name = card.LastName.str();
  for (std::string& e : emails) s.contact.emails.push_back({std::move(e), "", 0});
  return s;
}

// The folder of the test in memory when the system has one (every sync is waited for).
fs::path ScratchRoot() {
  std::error_code ec;
  fs::path root = "/dev/shm";
  if (!fs::is_directory(root, ec) || access(root.c_str(), W_OK) != 0) root = fs::temp_directory_path();
  return root / ("qb_crash_contacts_" + std::to_string(getpid()));
}

// Eight cards, each with a contact and an e-mail, as a clean run leaves them.
void MakeStart() {
  std::vector<CardRecord> cards;
  for (int i = 1; i <= 8; ++i)
    cards.push_back(test::Card{.last = "NAME" + std::to_string(i), .city = "TROY", .phone = "212555100" + std::to_string(i)});
  test::WriteCardFile(".", cards);
  CardFile file;
  file.BeginRun(kJournalName);
  ContactStore store("");
  ASSERT_TRUE(store.Open(file).ok());
  {
    CardFile::Change all(file);
    for (RecordNumber r = 1; r <= 8; ++r)
      store.Put(ContactOf(r, file.GetCard(r), "uid-" + std::to_string(r), {"name" + std::to_string(r) + "@example.com"}));
    all.Commit();
  }
  store.Close();
  file.FlushAll();
  file.CloseAll();
  file.EndRun();
}

TEST(CrashContacts, CardJournalAndContactStoreAgreeAfterEveryCrash) {
  const fs::path root = ScratchRoot();
  fs::remove_all(root);
  const fs::path work = root / "work";
  fs::create_directories(work);
  const fs::path old = fs::current_path();
  fs::current_path(work);
  MakeStart();
  if (HasFatalFailure()) return;

  std::vector<Contacts> expected;  // by stage of the run
  RecordedRun run(work);
  {
    CardFile cards;
    cards.SetFileRecorder(&run.trace());
    cards.BeginRun(kJournalName);
    ContactStore store("");
    ASSERT_TRUE(store.Open(cards).ok());
    expected.push_back(ContactsOf(cards, store));
    // One change: a card edited with a new e-mail, one deleted, one added in its place.
    {
      CardFile::Change change(cards);
      const CardRecord edited = test::Card{.last = "NAME3-EDITED", .city = "TROY"};
      cards.ReplaceCard(3, cards.GetCard(3), edited);
      store.Put(ContactOf(3, edited, "uid-3", {"name3@example.com", "name3@work.example"}));
      cards.DeleteCard(5, cards.GetCard(5));
      store.RemoveRecord(5);
      const CardRecord added = test::Card{.last = "ADDED"};
      store.Put(ContactOf(cards.AddCard(added), added, "uid-added", {"added@example.com"}));
      change.Commit();
    }
    run.Acknowledge();
    expected.push_back(ContactsOf(cards, store));
    // An import of three in batches of two; an e-mail moved from one card to another.
    {
      CardFile::Batches batches(cards, 2);
      for (int i = 0; i < 3; ++i) {
        const CardRecord card = test::Card{.last = "IMPORTED" + std::to_string(i)};
        store.Put(ContactOf(cards.AddCard(card), card, "uid-i" + std::to_string(i), {"i" + std::to_string(i) + "@example.com"}));
        const std::size_t batches_before = batches.committed().size();
        batches.Step();
        if (batches.committed().size() != batches_before) {
          run.Acknowledge();
          expected.push_back(ContactsOf(cards, store));
        }
      }
      store.Put(ContactOf(1, cards.GetCard(1), "uid-1", {}));
      store.Put(ContactOf(2, cards.GetCard(2), "uid-2", {"name2@example.com", "name1@example.com"}));
      batches.Finish();
    }
    run.Acknowledge();
    expected.push_back(ContactsOf(cards, store));
    EXPECT_TRUE(store.TakeError().ok());
    store.Close();
    cards.FlushAll();
    cards.CloseAll();
    cards.EndRun();
  }
  run.Finish();
  while (expected.size() < run.stages().size()) expected.push_back(expected.back());

  const std::vector<FileOp>& ops = run.trace().ops();
  ASSERT_TRUE(std::any_of(ops.begin(), ops.end(), [](const FileOp& op) { return op.file.starts_with("contacts.db"); }))
      << "the store's changes are recorded";
  const fs::path scratch = root / "state";
  std::unordered_map<std::string, std::string> verdicts;  // by the files and the stage
  int tried = 0, failing = 0;
  std::vector<std::string> failures;
  for (const CrashState& state : CrashStates(run.start(), ops)) {
    std::size_t stage = 0;
    while (stage + 1 < run.stages().size() && run.stages()[stage + 1].op <= state.crash_point) ++stage;
    const FolderImage image = Replay(run.start(), ops, state);
    std::string key = std::to_string(stage);
    for (const auto& [name, bytes] : image) key += name + '\0' + std::to_string(std::hash<std::string>{}(bytes));
    auto found = verdicts.find(key);
    if (found == verdicts.end()) {
      WriteFolder(image, scratch);
      fs::current_path(scratch);
      std::string verdict = Recover();
      const RecordedRun::Stage* next = stage + 1 < run.stages().size() ? &run.stages()[stage + 1] : nullptr;
      if (verdict.empty()) verdict = Judge(run.stages()[stage].content, next ? &next->content : nullptr);
      if (verdict.empty()) {
        CardFile cards;
        cards.BeginRun(kJournalName);
        ContactStore store("");
        const Status opened = store.Open(cards);
        if (!opened.ok()) {
          verdict = "the store did not open: " + opened.message();
        } else {
          const Contacts got = ContactsOf(cards, store);
          if (got != expected[stage] && (next == nullptr || got != expected[stage + 1]))
            verdict = "contacts" + Describe(got) + "; acknowledged" + Describe(expected[stage]);
        }
        store.Close();
        cards.CloseAll();
        cards.EndRun();
      }
      fs::current_path(work);
      found = verdicts.emplace(std::move(key), std::move(verdict)).first;
    }
    ++tried;
    if (!found->second.empty() && failing++ < 3) failures.push_back(state.Describe(ops) + ": " + found->second);
  }
  std::printf("card.jnl vs contacts.db: %d crash states (%zu distinct), %d failing\n", tried, verdicts.size(), failing);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(failing, 0);
  fs::current_path(old);
  fs::remove_all(root);
}

}  // namespace
}  // namespace qb::crash
