// The one recovery through the real binary: what a crashed run left (an index missing, empty or
// left behind card.dat, a change left unfinished in the journal, bytes that are no card) is
// completed or mended by the next command that changes the card file, before it changes a
// card; check only reports an unfinished change. And the batches of a long command.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "platform/program_end.h"
#include "store/record_store.h"
#include "support/record_store_parts.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

constexpr int kCards = 18;
const std::string kSound = std::to_string(kCards) + " cards, no problems found\n";

// The index `name` as a card file of the first `n` cards of the same cards has it.
std::string IndexOfFirst(const fs::path& scratch, int n, const std::string& name) {
  test::WriteCardFile(scratch, test::ManyCards(n));
  return ReadFile(scratch / name);
}

// A card file whose change of one more card was written to the journal but not to lname.ndx
// (the disk full there): the journal holds the change complete, the files hold part of it.
void LeaveAChangeUnfinished(const fs::path& folder) {
  test::InFolder here(folder);
  CardFile file;
  file.SetMaxOpenFiles(4);
  file.BeginRun(kJournalName);
  TableOf(StoreOf(file)).InjectWriteFailure(1, 28, "lname.ndx");
  EXPECT_THROW(file.AddCard(test::Card{.last = "LATE", .first = "LOU"}), ProgramAbort);
}

TEST(Recovery, TheNextChangeMendsWhatACrashedRunLeftBeforeItChangesACard) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& scratch)> leave;
    const char* said;  // what the command says of the recovery on stderr
    int cards;         // cards after it
  };
  const Case cases[] = {
      {"an index missing", [](const fs::path& d, const fs::path&) { fs::remove(d / "city.ndx"); },
       "the indexes were out of step with card.dat: rebuilt first", kCards},
      {"an index empty while cards exist",
       [](const fs::path& d, const fs::path& s) { WriteFile(d / "lname.ndx", IndexOfFirst(s, 0, "lname.ndx")); },
       "the indexes were out of step with card.dat: rebuilt first", kCards},
      {"an index a card behind card.dat",
       [](const fs::path& d, const fs::path& s) { WriteFile(d / "phone.ndx", IndexOfFirst(s, kCards - 1, "phone.ndx")); },
       "the indexes were out of step with card.dat: rebuilt first", kCards},
      {"an index a card behind after an unclean end",
       [](const fs::path& d, const fs::path& s) {
         WriteFile(d / "phone.ndx", IndexOfFirst(s, kCards - 1, "phone.ndx"));
         WriteFile(d / "card.jnl", "");
       },
       "the last run did not end properly and left the indexes out of step: rebuilt first", kCards},
      {"a change left unfinished", [](const fs::path& d, const fs::path&) { LeaveAChangeUnfinished(d); },
       "the change the last run left unfinished is completed", kCards + 1},
      {"an index being replaced whole", [](const fs::path& d, const fs::path&) {
         WriteFile(d / "lname.ndx.new", std::string(700, 'x'));
       }, nullptr, kCards},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path folder = dir.path() / "cards";
    test::WriteCardFile(folder, test::ManyCards(kCards));
    c.leave(folder, dir.path() / "scratch");
    ProgramResult r = RunProgram({"tag", "--all"}, folder);
    EXPECT_EQ(r.code, 0) << r.err;
    if (c.said) {
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("quillonderbrook: tagged "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder / "card.jnl"));
    EXPECT_FALSE(fs::exists(folder / "lname.ndx.new"));
    ProgramResult check = RunProgram({"check"}, folder);
    EXPECT_EQ(check.code, 0) << check.out;
    EXPECT_EQ(check.out, std::to_string(c.cards) + " cards, no problems found\n");
    std::size_t tagged = 0;
    for (const auto& [n, card] : test::StoredCards(folder)) tagged += card.TagMark;
    EXPECT_EQ(tagged, std::size_t(c.cards));
  }
}

// check tells of a change left unfinished, exit 1, and changes nothing; the next change
// completes it.
TEST(Recovery, CheckReportsAnUnfinishedChangeAndLeavesItToTheNextChange) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(kCards));
  LeaveAChangeUnfinished(dir.path());
  std::vector<std::string> bytes;
  for (const std::string& f : FilesIn(dir.path())) bytes.push_back(ReadFile(dir.path() / f));
  ProgramResult r = RunProgram({"check"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "card.jnl: a change was left unfinished; the next change completes it");
  std::vector<std::string> after;
  for (const std::string& f : FilesIn(dir.path())) after.push_back(ReadFile(dir.path() / f));
  EXPECT_TRUE(after == bytes) << "check changed a file";

  r = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), std::to_string(kCards + 1) + " cards, no problems found\n");
  EXPECT_EQ(RunProgram({"check"}, dir.path()).out, std::to_string(kCards + 1) + " cards, no problems found\n");
}

// Bytes of card.dat that are no card (lengths past their capacity: a record slot written by
// no card) are never indexed: the rebuild deletes them from card.dat and keys the rest.
TEST(Recovery, ARecordThatHoldsNoCardIsNeverIndexed) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(kCards));
  // Record 5 is page 5 (one 357-byte record a page): every byte 0xFF.
  PatchFile(dir.path() / "card.dat", 5 * 512, std::string(kCardRecordSize, '\xFF'));
  WriteFile(dir.path() / "card.jnl", "");  // as a run killed while it wrote the record leaves it
  ProgramResult r = RunProgram({"tag", "--all"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(RunProgram({"check"}, dir.path()).out, std::to_string(kCards - 1) + " cards, no problems found\n");
  for (const auto& [n, card] : test::StoredCards(dir.path())) EXPECT_NE(n, 5);

  PatchFile(dir.path() / "card.dat", 7 * 512, std::string(kCardRecordSize, '\xFF'));
  r = RunProgram({"reindex"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: rebuilt the 11 indexes over " + std::to_string(kCards - 2) +
                       " cards; 1 record of card.dat that held no card deleted\n");
  EXPECT_EQ(RunProgram({"check"}, dir.path()).out, std::to_string(kCards - 2) + " cards, no problems found\n");
}

// A long import and tag all commit a batch of cards at a time; the summary keeps its line and
// adds one for the batches when there is more than one.
TEST(Recovery, ALongCommandSaysTheCardsOfEachBatch) {
  TempDir dir;
  std::string csv = "FirstName,LastName\n";
  for (int i = 0; i < 2500; ++i) csv += "F" + std::to_string(i) + ",L" + std::to_string(i) + "\n";
  WriteFile(dir.path() / "in.csv", csv);
  fs::create_directory(dir.path() / "cards");
  ProgramResult r = RunProgram({"--dir", "cards", "import", "in.csv"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "quillonderbrook: 2500 cards stored from in.csv; the card file holds 2500\n"
            "quillonderbrook: in 3 batches, each saved whole: 2 of 1000 cards, 1 of 500 cards\n");
  r = RunProgram({"--dir", "cards", "tag", "--all"}, dir.path());
  EXPECT_EQ(r.err,
            "quillonderbrook: tagged 2500 cards\n"
            "quillonderbrook: in 3 batches, each saved whole: 2 of 1000 cards, 1 of 500 cards\n");
  r = RunProgram({"--dir", "cards", "untag", "--field", "last-name", "L24"}, dir.path());
  EXPECT_EQ(r.err, "quillonderbrook: untagged 111 cards of 111 cards matching\n");
  EXPECT_EQ(RunProgram({"--dir", "cards", "check"}, dir.path()).out, "2500 cards, no problems found\n");
}

TEST(Recovery, QbSyncIsFullOrNormal) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(3));
  ProgramResult r = RunProgram({"tag", "--all"}, dir.path(), "", {"QB_SYNC=off"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: QB_SYNC must be full or normal, not 'off'\n");
  for (const char* mode : {"QB_SYNC=normal", "QB_SYNC=full", "QB_SYNC="}) {
    r = RunProgram({"tag", "--all"}, dir.path(), "", {mode});
    EXPECT_EQ(r.code, 0) << mode << r.err;
    EXPECT_EQ(RunProgram({"check"}, dir.path()).out, "3 cards, no problems found\n") << mode;
  }
}

}  // namespace
}  // namespace qb::clitest
