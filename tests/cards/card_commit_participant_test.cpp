// CardCommitParticipant: told once for each commit of an outermost change (each batch of
// Batches one), just before the card file writes anything of it and once it is written; told
// journaled only during a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "support/card.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// How many cards another reader of the folder finds in card.dat as it is on disk.
int CardsOnDisk() {
  CardFile other;
  const int n = other.CountCards();
  other.CloseAll();
  return n;
}

class Calls : public CardCommitParticipant {
 public:
  void BeforeCardCommit(bool journaled) override {
    said.push_back(std::string(journaled ? "before journaled" : "before") + " " + std::to_string(CardsOnDisk()));
  }
  void AfterCardCommit() override { said.push_back("after " + std::to_string(CardsOnDisk())); }
  std::vector<std::string> said;
};

TEST(CardCommitParticipant, IsToldAroundEachCommit) {
  struct Case {
    const char* name;
    bool run;
    std::function<void(CardFile&)> work;
    std::vector<std::string> said;
  };
  const CardRecord card = test::Card{.last = "ADAMS"};
  const std::vector<Case> cases{
      {"a card added", true, [&](CardFile& f) { f.AddCard(card); }, {"before journaled 0", "after 1"}},
      {"two in one change", true,
       [&](CardFile& f) {
         CardFile::Change both(f);
         f.AddCard(card);
         f.AddCard(card);
         both.Commit();
       },
       {"before journaled 0", "after 2"}},
      {"batches of two", true,
       [&](CardFile& f) {
         CardFile::Batches batches(f, 2);
         for (int i = 0; i < 3; ++i) {
           f.AddCard(card);
           batches.Step();
         }
         batches.Finish();
       },
       {"before journaled 0", "after 2", "before journaled 2", "after 3"}},
      {"a change cut short, then the guard before a key", true,
       [&](CardFile& f) {
         {
           CardFile::Change cut_short(f);
           f.AddCard(card);
         }
         f.CommitPending();
       },
       {"before journaled 0", "after 1"}},
      {"no run begun: the pages left to the pool", false, [&](CardFile& f) { f.AddCard(card); },
       {"before 0", "after 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CardFile file;
    if (c.run) file.BeginRun(kJournalName);
    file.CreateMissingFiles();
    file.FlushAll();
    Calls calls;
    file.SetCommitParticipant(&calls);
    EXPECT_EQ(file.commit_participant(), &calls);
    c.work(file);
    EXPECT_EQ(calls.said, c.said);
    EXPECT_FALSE(file.in_change());
    EXPECT_EQ(file.journaled(), c.run);
    file.SetCommitParticipant(nullptr);
    file.FlushAll();
    file.CloseAll();
    file.EndRun();
  }
}

}  // namespace
}  // namespace qb
