// Changes that last: each completed change is on disk before the program waits for the next
// key, the files after a clean end are the same bytes as when pages are written only by the
// pool's evictions and flushes, an unclean end is noticed and healed at the next start, and a
// failed write is told at the change that failed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/application.h"
#include "app/card_files.h"
#include "cards/card_indexes.h"
#include "app_harness.h"
#include "platform/signals.h"
#include "store/record_store.h"
#include "support/temp_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

constexpr std::uint8_t kEsc = 27, kCtrlD = 4, kCtrlE = 5, kCtrlQ = 17, kCtrlT = 20, kDown = 208,
                       kF5 = 191, kF10 = 196, kAltD = 160, kCtrlHome = 247;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The thirteen files of the card file in the current folder.
std::map<std::string, std::string> CardFileBytes() {
  std::map<std::string, std::string> out;
  for (std::string_view name : kCardFileNames) out[std::string(name)] = Contents(std::string(name));
  return out;
}

// Adds, an edit, a tag, a delete, a whole-list tag and the note pad, then Ctrl+Q.
void EveryKindOfChange(HeadlessTerminal& t) {
  t.Key(13);
  test::TypeCard(t, Card{.last = "LEE", .first = "ANN", .company = "ACME", .addr1 = "1 OAK ST", .city = "SALEM",
                         .state = "OR", .zip = "97301", .phone = "2175551234", .note1 = "FIRST", .code = "A"});
  test::TypeCard(t, Card{.last = "KAY", .first = "BO", .city = "TROY", .state = "NY", .code = "B"});
  test::TypeCard(t, Card{.last = "MOE", .first = "CY"});
  t.Key(kEsc);
  t.Ext(kDown);
  t.Key(kCtrlE).Ext(kAltD).Text("ANNA").Ext(kF10);
  t.Key(kCtrlT);
  t.Ext(kDown).Key(kCtrlD).Key('Y');
  t.Ext(kCtrlHome);
  t.Ext(kF5).Text("call ann").Ext(kF10);
  t.Key(kCtrlQ);
}

int RunWith(HeadlessTerminal& term, bool commit) {
  ScreenKit kit(term);
  Application app(kit);
  app.cardfile.SetCommitChanges(commit);
  return app.Run();
}

class LastingChanges : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
  HeadlessTerminal term_;
};

// The same session written change by change and written only at the end leaves the same
// thirteen files, byte for byte, and no journal behind.
TEST_F(LastingChanges, FilesAfterACleanEndAreTheSameBytesEitherWay) {
  std::map<std::string, std::string> files[2];
  for (int commit = 0; commit < 2; ++commit) {
    const fs::path sub = dir_.path() / (commit ? "new" : "old");
    fs::create_directory(sub);
    fs::current_path(sub);
    HeadlessTerminal term;
    EveryKindOfChange(term);
    EXPECT_EQ(RunWith(term, commit == 1), 0);
    files[commit] = CardFileBytes();
    EXPECT_FALSE(fs::exists(kJournalName));
    EXPECT_EQ(test::CheckIndexes(), "");
    fs::current_path(dir_.path());
  }
  for (const auto& [name, bytes] : files[0]) {
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(bytes == files[1][name]) << name << " differs";
  }
  EXPECT_EQ(files[1]["card.dat"].size(), files[0]["card.dat"].size());
}

// After F10, a delete and a tag, and before the next key, the files on disk already hold the
// change: a second reader sees every card keyed in every index.
TEST_F(LastingChanges, EachChangeIsOnDiskBeforeTheNextKey) {
  std::vector<std::size_t> counts;
  std::vector<std::string> faults;
  auto look = [&] {
    counts.push_back(test::StoredCards().size());
    faults.push_back(test::CheckIndexes());
  };
  term_.Key(13);
  test::TypeCard(term_, Card{.last = "LEE", .first = "ANN"});
  term_.Then(look);
  test::TypeCard(term_, Card{.last = "KAY", .first = "BO"});
  term_.Then(look);
  term_.Key(kEsc).Ext(kDown).Key(kCtrlT);
  term_.Then([&] {
    look();
    int tagged = 0;
    for (auto& [r, c] : test::StoredCards()) tagged += c.TagMark;
    counts.push_back(std::size_t(tagged));
  });
  term_.Key(kCtrlD).Key('Y');
  term_.Then(look);
  term_.Then([] { throw std::runtime_error("ends without the shutdown's own writing"); });
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2, 1, 1}));
  for (const std::string& f : faults) EXPECT_EQ(f, "");
}

// What a kill leaves: the folder as it was at a key wait, journal and all. The next start
// finds every card, keyed, without a rebuild; one made out of step is rebuilt with a line
// saying why.
TEST_F(LastingChanges, AStartAfterAnUncleanEndChecksAndHealsTheIndexes) {
  const fs::path snap = dir_.path() / "snap", older = dir_.path() / "older";
  fs::create_directory(snap);
  fs::create_directory(older);
  auto copy_to = [&](const fs::path& to) {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
  };
  term_.Key(13);
  for (const char* last : {"ADAMS", "BAKER", "CLARK"}) test::TypeCard(term_, Card{.last = last});
  term_.Then([&] { copy_to(older); });
  test::TypeCard(term_, Card{.last = "DAVIS"});
  term_.Then([&] { copy_to(snap); });
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  ASSERT_TRUE(fs::exists(snap / kJournalName));

  struct Case {
    const char* name;
    const char* older_index;  // an index put back as it was one card before, or none
    const char* reason;       // the Reindex window's line, or none when no rebuild
  };
  const Case cases[] = {
      {"as killed", nullptr, nullptr},
      {"company.ndx a card behind", "company.ndx", "The last run did not end properly"},
      {"lname.ndx a card behind", "lname.ndx", "Indexes and Card.dat disagree"},
  };
  for (const Case& c : cases) {
    const fs::path run = dir_.path() / (std::string("run ") + c.name);
    fs::create_directory(run);
    for (const auto& e : fs::directory_iterator(snap)) fs::copy_file(e.path(), run / e.path().filename());
    if (c.older_index != nullptr) {
      fs::copy_file(older / c.older_index, run / c.older_index, fs::copy_options::overwrite_existing);
      if (std::string(c.older_index) == "lname.ndx") fs::remove(run / kJournalName);
    }
    fs::current_path(run);
    HeadlessTerminal term;
    std::string reason_line;
    bool rebuilt = false;
    term.SetPresentHook([&](const CellBuffer& cells) {
      if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos) {
        rebuilt = true;
        reason_line = HeadlessTerminal::LineOf(cells, 11);
      }
    });
    term.Key(kCtrlQ);
    EXPECT_EQ(test::RunApp(term), 0) << c.name;
    EXPECT_EQ(rebuilt, c.reason != nullptr) << c.name;
    if (c.reason != nullptr) {
      EXPECT_NE(reason_line.find(c.reason), std::string::npos) << c.name << ": " << reason_line;
    }
    EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "BAKER", "CLARK", "DAVIS"})) << c.name;
    EXPECT_EQ(test::CheckIndexes(), "") << c.name;
    EXPECT_FALSE(fs::exists(kJournalName)) << c.name;
    fs::current_path(dir_.path());
  }
}

// A card.dat longer than its header says (a run ended just after the bitmap moved up) is cut
// back at the next start and keeps every card.
TEST_F(LastingChanges, ACardFileLongerThanItsHeaderIsBroughtBackInStep) {
  term_.Key(13);
  for (const char* last : {"ADAMS", "BAKER"}) test::TypeCard(term_, Card{.last = last});
  term_.Key(kCtrlQ);
  ASSERT_EQ(test::RunApp(term_), 0);
  const std::string before = Contents("card.dat");
  Put("card.dat", before + before.substr(before.size() - 512) + std::string(1024, '\0'));
  HeadlessTerminal again;
  again.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(again), 0);
  EXPECT_TRUE(Contents("card.dat") == before);
  EXPECT_EQ(test::StoredCards().size(), 2u);
  EXPECT_EQ(test::CheckIndexes(), "");
}

struct FailureCase {
  const char* name;
  std::int64_t budget;  // bytes written before the failure
  const char* file;     // the file whose writes fail, or every file
  const char* note;     // what the report adds
  std::size_t cards_after_next_start;
};

class WriteFailure : public testing::TestWithParam<FailureCase> {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  TempDir dir_;
};

// A failed write at F10: the report in its own framed window in error colours, its five lines
// and what became of the card; the card is then wholly stored or not at all, and the next
// start shows every card card.dat holds, keyed.
TEST_P(WriteFailure, IsToldAtTheChangeAndTheCardIsWholeOrAbsent) {
  const FailureCase& c = GetParam();
  HeadlessTerminal term;
  ScreenKit kit(term);
  Application app(kit);
  term.Key(13);
  test::TypeCard(term, Card{.last = "ADAMS"});
  term.Then([&] { TableOf(StoreOf(app.cardfile)).InjectWriteFailure(c.budget, 28, c.file); });
  test::TypeCard(term, Card{.last = "BAKER"});
  CellBuffer report;
  term.SetPresentHook([&](const CellBuffer& cells) {
    for (int y = 1; y <= kScreenLines; ++y)
      if (HeadlessTerminal::LineOf(cells, y).find("Catestrophic I/O error") != std::string::npos) report = cells;
  });
  term.Key(13);  // the key the report waits for
  EXPECT_EQ(app.Run(), 0);

  int top = 0;
  for (int y = 1; y <= kScreenLines && top == 0; ++y)
    if (HeadlessTerminal::LineOf(report, y).find("Catestrophic I/O error --->> 28") != std::string::npos) top = y;
  ASSERT_NE(top, 0) << "no report seen";
  std::string shown;
  for (int y = 1; y <= kScreenLines; ++y) shown += HeadlessTerminal::LineOf(report, y) + "\n";
  SCOPED_TRACE(shown);
  const std::string first = HeadlessTerminal::LineOf(report, top);
  const int x = static_cast<int>(first.find("Catestrophic")) + 1;
  EXPECT_EQ(HeadlessTerminal::LineOf(report, top + 1).substr(std::size_t(x - 1), 47),
            "Operation being performed was a WRITE operation");
  EXPECT_NE(HeadlessTerminal::LineOf(report, top + 4).find("Press any key to continue"), std::string::npos);
  EXPECT_NE(HeadlessTerminal::LineOf(report, top + 6).find(c.note), std::string::npos)
      << HeadlessTerminal::LineOf(report, top + 6);
  EXPECT_EQ(report.at(x, top).attr, MakeAttr(15, 4));       // error colours
  EXPECT_EQ(report.at(x - 2, top - 2).ch, 201);              // the frame's corner
  EXPECT_EQ(report.at(x - 2, top - 2).attr, MakeAttr(15, 4));

  HeadlessTerminal next;
  next.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(next), 0);
  EXPECT_EQ(test::StoredCards().size(), c.cards_after_next_start);
  EXPECT_EQ(test::LastNamesInIndexOrder().size(), c.cards_after_next_start);
  EXPECT_EQ(test::CheckIndexes(), "");
  EXPECT_FALSE(fs::exists(kJournalName));
}

INSTANTIATE_TEST_SUITE_P(
    AtF10, WriteFailure,
    testing::Values(FailureCase{"disk full before anything is written", 0, "", "The change was NOT saved", 1},
                    FailureCase{"the journal cannot be written", 0, "card.jnl", "The change was NOT saved", 1},
                    FailureCase{"journal written, lname.ndx not", 1, "lname.ndx",
                                "The change was saved; the next start completes it", 2}),
    [](const testing::TestParamInfo<FailureCase>& param_info) {
      std::string n = param_info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace qb
