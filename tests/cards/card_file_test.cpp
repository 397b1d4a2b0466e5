#include "cards/card_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "store/index_ops.h"
#include "support/record_store_parts.h"
#include "support/temp_dir.h"
#include "support/some_cards.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::vector<char>>;

// Every file of the current directory with its bytes.
Files FilesHere() {
  // The store must be flushed and closed by now, or pages still in its buffers would be missing
  // from these bytes. The map orders by name, so two results compare equal whatever order the
  // directory is read in.
  Files out;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::current_path())) {
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return out;
}

// Runs `work` on a store of its own in folder `name` under the current one and returns the
// files it leaves, everything written and closed.
Files RunIn(const std::string& name, const std::function<void(RecordStore&)>& work) {
  const fs::path home = fs::current_path();
  // A folder that already exists is left as it is, so a second run under the same name works on
  // the files of the first. The damaged index test depends on this.
  fs::create_directory(name);
  fs::current_path(name);
  Files files;
  {
    // The inner block destroys the store before the files are read back.
    RecordStore store(nullptr, 7);
    store.SetMaxOpenFiles(4);
    store.SetMaxBufferPages(40);  // small, so that pages go out and come back during the run
    work(store);
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  files = FilesHere();
  fs::current_path(home);
  return files;
}

// Cards with few distinct values, empty members and bytes past a member's length.
std::vector<CardRecord> SomeCards(int n, unsigned seed) {
  // The same seed gives the same cards, which the file comparisons rely on: both runs must add
  // identical records.
  std::mt19937 rng(seed);
  std::vector<CardRecord> cards;
  for (int i = 0; i < n; ++i) {
    CardRecord c;
    test::FillSomeCard(c, rng, {.leftover = "LONG-LEFTOVER-NAME", .companies = 4, .tag_some = false});
    cards.push_back(c);
  }
  return cards;
}

// One mixed run of every kind of change: adds, edits, tags set and cleared, deletes, and adds
// that take the numbers the deletes freed.
void MixedRun(CardFile& file) {
  file.CreateMissingFiles();
  const std::vector<CardRecord> cards = SomeCards(700, 3);
  const std::vector<CardRecord> edits = SomeCards(700, 4);
  std::vector<std::pair<RecordNumber, CardRecord>> held;
  for (const CardRecord& c : cards) held.emplace_back(file.AddCard(c), c);
  for (std::size_t i = 0; i < held.size(); i += 3) {
    CardRecord after = edits[i];
    after.TagMark = held[i].second.TagMark;
    file.ReplaceCard(held[i].first, held[i].second, after);
    held[i].second = after;
  }
  for (std::size_t i = 1; i < held.size(); i += 4) file.SetTag(held[i].first, held[i].second, 1);
  for (std::size_t i = 1; i < held.size(); i += 12) file.SetTag(held[i].first, held[i].second, 0);
  for (std::size_t i = 2; i < held.size(); i += 5) file.DeleteCard(held[i].first, held[i].second);
  for (std::size_t i = 0; i < 50; ++i) file.AddCard(edits[i]);
}

// Each file's name, size and 64-bit FNV-1a of its bytes, a line each in name order: what a
// seeded run wrote, kept short enough to be written down in the test.
std::string Fingerprints(const Files& files) {
  std::string out;
  for (const auto& [name, bytes] : files) {
    std::uint64_t h = 14695981039346656037ull;
    for (char b : bytes) h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
    char line[80];
    std::snprintf(line, sizeof line, "%-12s %7zu %016llx\n", name.c_str(), bytes.size(),
                  static_cast<unsigned long long>(h));
    out += line;
  }
  return out;
}

class CardFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

// The files the card file writes are the program's files on disk, fixed to the byte: a seeded
// run of every kind of change, then a rebuild of the indexes over what it left, must write
// exactly the files it wrote when these fingerprints were taken; and so with a run begun, as
// the program and the commands run: each change through the journal, the pages it changed
// held back in the small pool until its commit.
TEST_F(CardFileTest, ASeededRunWritesTheFilesItAlwaysHas) {
  for (const bool run : {false, true}) {
    SCOPED_TRACE(run ? "in a run" : "no run");
    const std::string folder = run ? "b" : "a";
    const Files changed = RunIn(folder, [&](RecordStore& st) {
      CardFile file(st);
      if (run) file.BeginRun(kJournalName);
      MixedRun(file);
      file.FlushAll();
      file.EndRun();
    });
    EXPECT_EQ(Fingerprints(changed),
              "addr1.ndx      59904 2c919c2924af0530\n"
              "card.dat      359424 46ef6cf8265c0e96\n"
              "city.ndx       44544 10a23f0284fd6139\n"
              "code.ndx       11264 6dad51cdb49d7561\n"
              "company.ndx    98304 38e2f974aa7b3b63\n"
              "fname.ndx      54784 75d5d7aac5e0864a\n"
              "lname.ndx      47104 6226863c33614a59\n"
              "notepad.dat     1024 2bf55785dbdb1190\n"
              "notes.ndx     121344 69cfc0d9e67617f6\n"
              "phone.ndx      26624 d69e9e901a4a4a69\n"
              "state.ndx      13824 66abf8905cf39318\n"
              "tag.ndx        11264 73e9be1a2fa32752\n"
              "zipcode.ndx    18944 6d60554328ede3be\n");
    const Files rebuilt = RunIn(folder, [&](RecordStore& st) {
      CardFile file(st);
      if (run) file.BeginRun(kJournalName);
      CardList all = file.NewList();
      CardRecord last;
      EXPECT_EQ(file.RebuildIndexes(all, last, [](int, std::string_view) {}), 0);
      EXPECT_EQ(all.Size(), 700 - 140 + 50);
      file.EndRun();
    });
    EXPECT_EQ(Fingerprints(rebuilt),
              "addr1.ndx      41984 28b8148fe91b0737\n"
              "card.dat      359424 46ef6cf8265c0e96\n"
              "city.ndx       29184 8e2673afbf3190ab\n"
              "code.ndx        8704 e4fbc4265845a528\n"
              "company.ndx    62464 123684c1cd90b18a\n"
              "fname.ndx      34304 6cf9f935f0f38e87\n"
              "lname.ndx      31744 ec1942738f387251\n"
              "notepad.dat     1024 2bf55785dbdb1190\n"
              "notes.ndx      77824 3c13fa15b44fcad7\n"
              "phone.ndx      21504 df7830fcb872d27b\n"
              "state.ndx       8704 414b3482a155c656\n"
              "tag.ndx         8704 25fb9a1311091337\n"
              "zipcode.ndx    16384 62ad8df2b88a98ea\n");
  }
}

// A change bigger than the pool stays out of the files until it is committed: its pages wait
// in buffers past the pool's limit, which go again at the commit.
TEST_F(CardFileTest, AChangeBiggerThanThePoolReachesTheFilesOnlyAtItsCommit) {
  RecordStore store(nullptr, 7);
  store.SetMaxOpenFiles(4);
  store.SetMaxBufferPages(40);
  CardFile file(store);
  file.BeginRun(kJournalName);
  file.CreateMissingFiles();
  const Files before = FilesHere();
  {
    CardFile::Change all(file);
    for (const CardRecord& c : SomeCards(300, 5)) file.AddCard(c);
    file.FlushAll();
    EXPECT_TRUE(FilesHere() == before) << "a page of the change went to its file before its commit";
    EXPECT_GT(PoolOf(store).buffers_held(), 300u);
    all.Commit();
  }
  EXPECT_LE(PoolOf(store).buffers_held(), 40u);
  EXPECT_EQ(file.Check().index_faults, std::vector<std::string>{});
  EXPECT_EQ(file.CountCards(), 300);
  file.CloseAll();
  file.EndRun();
}

// The rebuild builds the eleven indexes beside the old ones and puts them in place only once
// all are complete: while it runs, each index on disk is the old one, whole; afterwards each
// has card.dat's permission bits, as every file of the card file.
TEST_F(CardFileTest, TheRebuildReplacesTheIndexesWhole) {
  RecordStore store(nullptr, 7);
  store.SetMaxOpenFiles(4);
  CardFile file(store);
  file.BeginRun(kJournalName);
  file.CreateMissingFiles();
  for (const CardRecord& c : SomeCards(200, 6)) file.AddCard(c);
  file.FlushAll();
  const fs::perms private_bits = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions("card.dat", private_bits);
  const Files old = FilesHere();
  int passes = 0;
  CardList all = file.NewList();
  CardRecord last;
  file.RebuildIndexes(all, last, [&](int, std::string_view) {
    ++passes;
    const Files now = FilesHere();
    for (const CardIndexInfo& info : kCardIndexes)
      EXPECT_TRUE(now.at(std::string(info.file)) == old.at(std::string(info.file))) << info.file << " in pass " << passes;
  });
  EXPECT_EQ(passes, 11);
  for (const CardIndexInfo& info : kCardIndexes)
    EXPECT_EQ(fs::status(info.file).permissions() & fs::perms::all, private_bits) << info.file;
  for (const auto& [name, bytes] : FilesHere()) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
  EXPECT_EQ(file.Check().index_faults, std::vector<std::string>{});
  file.CloseAll();
  file.EndRun();
}

TEST_F(CardFileTest, CreatesOnlyTheMissingFiles) {
  const Files files = RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    file.CreateMissingFiles();
    file.AddCard(SomeCards(1, 1)[0]);
    st.FlushAllBuffers();
    st.EraseStoreFile("city.ndx");
    file.CreateMissingFiles();  // card.dat keeps its card; city.ndx comes back empty
    EXPECT_EQ(file.CountCards(), 1);
  });
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  std::vector<std::string> expected{"card.dat", "notepad.dat"};
  for (const CardIndexInfo& info : kCardIndexes) expected.emplace_back(info.file);
  // The names come out of a map already sorted, so the expected ones are sorted to match.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// A card's number, the cards in an index order, text matches and the tagged intersection.
TEST_F(CardFileTest, ListsAndScansGiveTheCardsOfTheIndexes) {
  RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    file.CreateMissingFiles();
    auto card = [](const char* last, const char* city) {
      CardRecord c;
      c.LastName = last;
      c.City = city;
      return c;
    };
    const RecordNumber brown = file.AddCard(card("BROWN", "LEEDS"));
    const RecordNumber adams = file.AddCard(card("ADAMS", "YORK"));
    const RecordNumber clark = file.AddCard(card("CLARK", "LEICESTER"));
    EXPECT_EQ(file.CountCards(), 3);
    EXPECT_EQ(file.LastRecordNumber(), 3);
    EXPECT_EQ(file.GetCard(adams).LastName.str(), "ADAMS");

    auto numbers = [&](CardList& list) {
      std::vector<RecordNumber> out = list.Numbers();
      list.Clear();
      return out;
    };
    CardList list = file.NewList();
    file.ListInOrder(CardIndex::LName, list);
    EXPECT_EQ(numbers(list), (std::vector<RecordNumber>{adams, brown, clark}));
    file.FindText(CardIndex::City, std::string_view("LE"), kMatchPrefix, 0, list);
    EXPECT_EQ(numbers(list), (std::vector<RecordNumber>{brown, clark}));

    CardRecord c = file.GetCard(clark);
    file.SetTag(clark, c, 1);
    EXPECT_EQ(file.GetCard(clark).TagMark, 1);
    file.ListTagged(list);
    EXPECT_EQ(numbers(list), (std::vector<RecordNumber>{clark}));
    file.ListByTag(false, list);
    EXPECT_EQ(numbers(list).size(), 3u);
    CardList by_name = file.NewList();
    file.ListInOrder(CardIndex::LName, by_name);
    file.IntersectWithTagged(by_name, list);
    EXPECT_EQ(numbers(list), (std::vector<RecordNumber>{clark}));
    by_name.Clear();

    file.DeleteCard(brown, file.GetCard(brown));
    file.ListInOrder(CardIndex::City, list);
    EXPECT_EQ(numbers(list), (std::vector<RecordNumber>{clark, adams}));
    EXPECT_EQ(file.CountCards(), 2);
  });
}

TEST_F(CardFileTest, ImportedCardsHaveNoKeysUntilTheRebuild) {
  RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    EXPECT_TRUE(file.CreateCardDataIfMissing());
    EXPECT_FALSE(file.CreateCardDataIfMissing());
    file.CreateMissingFiles();
    for (const CardRecord& c : SomeCards(40, 9)) file.AddCardWithoutKeys(c);
    CardList list = file.NewList();
    file.ListInOrder(CardIndex::LName, list);
    EXPECT_EQ(list.Size(), 0);

    CardList all = file.NewList();
    CardRecord last;
    std::vector<int> passes;
    file.RebuildIndexes(all, last, [&](int pass, std::string_view) { passes.push_back(pass); });
    EXPECT_EQ(passes.size(), 11u);
    EXPECT_EQ(all.Size(), 40);
    EXPECT_EQ(last, file.GetCard(40));
    for (const CardIndexInfo& info : kCardIndexes) {
      file.ListInOrder(info.index, list);
      EXPECT_EQ(list.Size(), 40) << info.file;
    }
  });
}

// The rebuild writes the same files whatever its key budget: all passes from one reading of
// card.dat, a few at a time, or one at a time. It leaves the shared pool empty of pages and
// its page limit as it was.
TEST_F(CardFileTest, TheRebuildWritesTheSameFilesForAnyKeyBudget) {
  std::vector<Files> runs;
  for (std::size_t budget : {CardFile::kDefaultRebuildKeyBudget, std::size_t(600000), std::size_t(1)}) {
    SCOPED_TRACE(budget);
    runs.push_back(RunIn("b" + std::to_string(runs.size()), [&](RecordStore& st) {
      CardFile file(st);
      file.CreateMissingFiles();
      for (const CardRecord& c : SomeCards(3000, 5)) file.AddCardWithoutKeys(c);
      for (RecordNumber r = 4; r <= 3000; r += 7) st.DeleteDataRecord("card.dat", r);
      file.rebuild_key_budget = budget;
      CardList all = file.NewList();
      CardRecord last;
      std::vector<int> passes;
      file.RebuildIndexes(all, last, [&](int pass, std::string_view) { passes.push_back(pass); });
      EXPECT_EQ(passes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
      EXPECT_EQ(last, file.GetCard(all.Last()));
      EXPECT_EQ(all.Size(), 3000 - 429);
      EXPECT_EQ(PoolOf(st).max_buffer_pages(), 40);
      EXPECT_LE(PoolOf(st).buffers_held(), 8);
      all.Clear();
    }));
  }
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_TRUE(runs[i] == runs[0]) << i;
}

// The rebuild writes the same files whether each pass's tree is built in memory (one at a
// time, or several at once on threads of their own) or inserted pair by pair.
TEST_F(CardFileTest, TheRebuildWritesTheSameFilesBuiltInMemoryOrPairByPair) {
  struct Way {
    bool in_memory;
    std::size_t build_budget;
  };
  std::vector<Files> runs;
  for (Way way : {Way{false, 0}, Way{true, 0}, Way{true, CardFile::kDefaultRebuildBuildBudget},
                  Way{true, std::size_t(1) << 40}}) {
    SCOPED_TRACE(runs.size());
    runs.push_back(RunIn("w" + std::to_string(runs.size()), [&](RecordStore& st) {
      CardFile file(st);
      file.CreateMissingFiles();
      for (const CardRecord& c : SomeCards(3000, 8)) file.AddCardWithoutKeys(c);
      for (RecordNumber r = 5; r <= 3000; r += 9) st.DeleteDataRecord("card.dat", r);
      SettingsOf(st) = {.build_indexes_in_memory = way.in_memory};
      file.rebuild_build_budget = way.build_budget;
      CardList all = file.NewList();
      CardRecord last;
      std::vector<int> passes;
      file.RebuildIndexes(all, last, [&](int pass, std::string_view) { passes.push_back(pass); });
      EXPECT_EQ(passes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
      all.Clear();
      // Changes after the rebuild find every pair where it lies.
      for (RecordNumber r = 1; r <= 3000; r += 13) {
        if (r % 9 == 5) continue;
        CardRecord card = file.GetCard(r);
        if (r % 2 == 0) {
          file.DeleteCard(r, card);
        } else {
          CardRecord changed = card;
          changed.LastName = "CHANGED" + std::to_string(r % 7);
          file.ReplaceCard(r, card, changed);
        }
      }
    }));
  }
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_TRUE(runs[i] == runs[0]) << i;
}

// Learning the indexes at start-up passes over one that cannot be read: its first use reports
// it, as without the learning.
TEST_F(CardFileTest, LearningTheIndexesLeavesADamagedOneToItsFirstUse) {
  RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    file.CreateMissingFiles();
    for (const CardRecord& c : SomeCards(300, 6)) file.AddCard(c);
  });
  {
    // The file is changed between two runs, while no store has it open. Opening for both reading
    // and writing keeps the other bytes; writing alone would empty the file.
    std::fstream city("a/city.ndx", std::ios::in | std::ios::out | std::ios::binary);
    city.seekp(276);  // the key length: 0 is never sound
    city.put('\0');
  }
  RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    file.LearnIndexes();
    // Reading a card by number needs card.dat only, so it still works. The delete below has to
    // remove the card's city key and so meets the damaged index.
    const CardRecord card = file.GetCard(10);
    EXPECT_THROW(file.DeleteCard(10, card), ProgramAbort);
  });
}

// What the observer is told, in order, with the cards it is told of.
class Recorder : public CardFileObserver {
 public:
  void CardAdded(RecordNumber r, const CardRecord& c) override { log.push_back("add " + Say(r, c)); }
  void CardReplaced(RecordNumber r, const CardRecord& b, const CardRecord& a) override {
    log.push_back("replace " + Say(r, b) + " -> " + a.LastName.str());
  }
  void CardDeleted(RecordNumber r, const CardRecord& c) override { log.push_back("delete " + Say(r, c)); }
  void TagChanged(RecordNumber r, const CardRecord& c) override {
    // The tag is read from the card passed in, so the log shows that the call comes after the
    // change.
    log.push_back("tag " + Say(r, c) + " " + std::to_string(c.TagMark));
  }
  std::vector<std::string> log;

 private:
  static std::string Say(RecordNumber r, const CardRecord& c) { return std::to_string(r) + " " + c.LastName.str(); }
};

TEST_F(CardFileTest, TheObserverIsToldOfEveryChangeAfterItIsMade) {
  RunIn("a", [](RecordStore& st) {
    CardFile file(st);
    file.CreateMissingFiles();
    CardRecord a, b;
    a.LastName = "ADAMS";
    b.LastName = "BAKER";
    file.AddCard(a);  // no observer yet: nothing is told
    Recorder rec;
    file.SetObserver(&rec);
    const RecordNumber rb = file.AddCard(b);
    CardRecord b2 = b;
    b2.LastName = "BAKERS";
    file.ReplaceCard(rb, b, b2);
    file.SetTag(rb, b2, 1);
    // A card stored without keys is reported like any other: it takes number 3 and gives "add 3
    // ADAMS".
    file.AddCardWithoutKeys(a);
    file.DeleteCard(1, a);
    // Nothing is reported from here on, so the delete of record 2 is not in the expected log.
    file.SetObserver(nullptr);
    file.DeleteCard(rb, b2);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"add 2 BAKER", "replace 2 BAKER -> BAKERS", "tag 2 BAKERS 1",
                                                 "add 3 ADAMS", "delete 1 ADAMS"}));
  });
}

}  // namespace
}  // namespace qb
