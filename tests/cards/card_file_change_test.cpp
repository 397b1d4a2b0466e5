// CardFile::Change: during a run, a change reaches the thirteen files when the code that made
// it commits it; changes inside another wait for the outermost; one not committed stays
// pending until the guard before a key wait (CommitPending) writes it. Without a run the pool
// writes the pages as it always has.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "store/record_store.h"
#include "support/record_store_parts.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// A page of the thirteen files changed and not yet written.
bool Pending(RecordStore& store) {
  for (std::string_view name : kCardFileNames)
    for (std::int32_t page = 0; page < 16; ++page)
      if (PoolOf(store).IsDirty(name, page)) return true;
  return false;
}

CardRecord Card(const char* last) {
  CardRecord c;
  c.LastName = last;
  return c;
}

TEST(CardFileChange, IsWrittenWhenItsMakerCommitsIt) {
  struct Case {
    const char* name;
    std::function<void(CardFile&, RecordStore&)> work;  // checks along the way
    bool pending_after;
    bool run = true;
  };
  const std::vector<Case> cases{
      {"a card added", [](CardFile& f, RecordStore&) { f.AddCard(Card("ADAMS")); }, false},
      {"a tag set", [](CardFile& f, RecordStore&) {
         const RecordNumber r = f.AddCard(Card("ADAMS"));
         CardRecord c = f.GetCard(r);
         f.SetTag(r, c, 1);
       }, false},
      {"two cards in one change", [](CardFile& f, RecordStore& s) {
         CardFile::Change both(f);
         f.AddCard(Card("ADAMS"));
         EXPECT_TRUE(Pending(s)) << "the inner change waits for the outer one";
         f.AddCard(Card("BAKER"));
         f.CommitPending();
         EXPECT_TRUE(Pending(s)) << "nothing is committed while a change is being made";
         both.Commit();
       }, false},
      {"a change not committed", [](CardFile& f, RecordStore&) {
         CardFile::Change cut_short(f);
         f.AddCard(Card("ADAMS"));
       }, true},
      {"a change not committed, then the guard", [](CardFile& f, RecordStore&) {
         {
           CardFile::Change cut_short(f);
           f.AddCard(Card("ADAMS"));
         }
         f.CommitPending();
       }, false},
      {"commits off", [](CardFile& f, RecordStore&) {
         f.SetCommitChanges(false);
         f.AddCard(Card("ADAMS"));
       }, true},
      {"no run begun", [](CardFile& f, RecordStore&) { f.AddCard(Card("ADAMS")); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RecordStore store(nullptr, 7);
    store.SetMaxOpenFiles(4);
    CardFile file(store);
    if (c.run) {
      EXPECT_FALSE(file.BeginRun(kJournalName));
    }
    file.CreateMissingFiles();
    file.FlushAll();
    c.work(file, store);
    EXPECT_EQ(Pending(store), c.pending_after);
    file.FlushAll();
    file.CloseAll();
    file.EndRun();
  }
}

// Tag all in batches on a small pool, as the tag command runs: every page each batch changed
// reaches the files with its commit (nodes emptied and let go on the way included), so the
// files on disk hold the whole of it.
TEST(CardFileChange, BatchesOnASmallPoolReachTheFilesWhole) {
  TempDir dir;
  {
    CardFile file;
    file.SetMaxOpenFiles(4);
    file.CreateMissingFiles();
    std::mt19937 rng(7);
    for (int i = 0; i < 6000; ++i) {
      CardRecord c;
      c.LastName = "N" + std::to_string(rng() % 100000);
      file.AddCardWithoutKeys(c);
    }
    CardList all = file.NewList();
    CardRecord card;
    file.RebuildIndexes(all, card, {});
    file.CloseAll();
  }
  CardFile file;
  file.SetMaxOpenFiles(4);
  StoreOf(file).SetMaxBufferPages(64);
  file.BeginRun(kJournalName);
  CardList by_name = file.NewList();
  file.ListInOrder(CardIndex::LName, by_name);
  {
    CardFile::Batches batches(file, 300);
    for (RecordNumber r : by_name) {
      CardRecord c = file.GetCard(r);
      file.SetTag(r, c, 1);
      batches.Step();
    }
    batches.Finish();
    EXPECT_EQ(batches.committed(), std::vector<std::size_t>(20, 300));
  }
  file.FlushAll();
  EXPECT_FALSE(Pending(StoreOf(file)));
  file.CloseAll();
  file.EndRun();
  CardFile on_disk;
  EXPECT_EQ(on_disk.Check().index_faults, std::vector<std::string>{});
  CardList tagged = on_disk.NewList();
  on_disk.ListTagged(tagged);
  EXPECT_EQ(tagged.Size(), 6000);
}

}  // namespace
}  // namespace qb
