// Every crash state (crash/crash_states.h) of a small change, for each kind of writer: a card
// added and a card edited in the full-screen program, its note pad, an import of a few cards
// (CSV and vCard), tag all, a reindex and check --repair, each on a card file of 50 cards.
// Each test prints its figures, states tried / failing of each kind, and the first failures;
// the test program prints the table of every scenario it ran as it ends.
//
// The kinds of state that fail today are marked kFails in the table: their failures are
// counted and shown, and the test is then skipped rather than failed. A kind marked kPasses
// must have no failing state. When a change makes a kFails kind pass, the test fails until
// the mark is turned to kPasses, so that it stays passing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "crash/crash_harness.h"
#include "screen/key_codes.h"
#include "store/record_store.h"
#include "store/store_header.h"
#include "support/card.h"
#include "support/card_folder.h"
#include "support/record_store_parts.h"

namespace qb::crash {
namespace {

namespace fs = std::filesystem;
using namespace keys;

constexpr int kCards = 50;

enum Today : bool { kFails = false, kPasses = true };

struct Scenario {
  const char* name;
  std::function<void()> make;                   // the starting files, in the current folder
  std::function<void(RecordedRun&)> run;        // the change, recorded
  int cards_changed, notes_changed;             // records the run adds or changes
  std::array<Today, CrashTally::kKinds> today;  // prefix, torn, lost write
};

// A scenario is shown by its name.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Copies the commands make with std::filesystem, past the recorded layer: a replay leaves
// them out (import's card.bak, check --repair's card.chk).
constexpr std::string_view kMadePastTheLayer[] = {"card.bak", "card.chk"};

// A card file of `n` cards in the current folder, as a clean run leaves it.
void MakeCards(int n = kCards) {
  const char* cities[] = {"SALEM", "TROY", "ALBANY", "BERN", "OSLO"};
  std::vector<CardRecord> cards;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "NAME%02d", i);
    cards.push_back(test::Card{.last = name, .first = std::string(1, char('A' + i % 26)),
                               .company = i % 4 ? "ACME" : "", .city = cities[i % 5], .state = "NY",
                               .zip = std::to_string(10000 + i), .phone = "212555" + std::to_string(1000 + i),
                               .code = i % 2 ? "A" : "B", .tagged = i % 3 == 0});
  }
  test::WriteCardFile(".", cards);
}

// The cards, then city.ndx without the key of one of them: out of step, for check --repair.
void MakeCardsOneKeyMissing() {
  MakeCards();
  CardFile file;
  const CardRecord c = file.GetCard(7);
  RecordStore& store = StoreOf(file);
  store.DeleteKey(FileOf(CardIndex::City), 7, c.City.bytes);
  store.FlushAllBuffers();
  store.CloseAllFiles();
}

// The cards, then card.dat's lowest free number made wrong: a damaged card.dat whose cards
// can all be read, for check --repair.
void MakeCardsWrongFreeNumber() {
  MakeCards();
  std::fstream f("card.dat", std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(kHeaderLowestFreeOffset);
  const char five[4] = {5, 0, 0, 0};
  f.write(five, 4);
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Acknowledges when the program next waits for a key, as the user then sees the change made.
auto Ack(RecordedRun& run) {
  return [&run] { run.Acknowledge(); };
}

void RunApp(RecordedRun& run, HeadlessTerminal& term) {
  term.Key(kCtrlQ);
  ASSERT_EQ(run.RunApp(term), 0);
}

void RunCommand(RecordedRun& run, const std::vector<std::string>& words) {
  ASSERT_EQ(run.RunCommand(words), 0) << run.output();
}

const Scenario kScenarios[] = {
    {"AddInTheFullScreenProgram", [] { MakeCards(); },
     [](RecordedRun& run) {
       HeadlessTerminal term;
       term.Ext(kAltA).Key(kEnter);
       term.Text("ZOE").Key(kEnter).Text("ADDED").Ext(kF10);
       term.Then(Ack(run));
       term.Key(kEsc);
       RunApp(run, term);
     },
     1, 0, {kPasses, kPasses, kPasses}},
    {"EditInTheFullScreenProgram", [] { MakeCards(); },
     [](RecordedRun& run) {
       HeadlessTerminal term;
       term.Key(kCtrlE).Ext(kAltD).Text("EDITED").Ext(kF10);
       term.Then(Ack(run));
       RunApp(run, term);
     },
     1, 0, {kPasses, kPasses, kPasses}},
    {"NotePad", [] { MakeCards(); },
     [](RecordedRun& run) {
       HeadlessTerminal term;
       term.Ext(kF5).Text("CALL BACK").Ext(kF10);
       term.Then(Ack(run));
       RunApp(run, term);
     },
     0, 1, {kPasses, kPasses, kPasses}},
    {"ImportOfAFewCards", [] { MakeCards(); },
     [](RecordedRun& run) {
       Write("../in.csv",
             "FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code\n"
             "ANN,ADAMS,ACME,1 OAK ST,,SALEM,OR,97301,5035550100,,,,A\n"
             "BOB,BAKER,,2 ELM ST,,TROY,NY,12180,5185550101,,,,B\n"
             "CY,CLARK,,,,BERN,,,,,,,\n");
       RunCommand(run, {"import", "../in.csv"});
     },
     3, 0, {kPasses, kPasses, kPasses}},
    {"VCardImport", [] { MakeCards(); },
     [](RecordedRun& run) {
       Write("../in.vcf",
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann;;;\r\nFN:Ann Adams\r\nEMAIL:ann@acme.example\r\n"
             "TEL:+1 212 555 0100\r\nUID:ann-1\r\nEND:VCARD\r\n"
             "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Baker;Bob;;;\r\nFN:Bob Baker\r\nADR:;;;Zurich;;;\r\n"
             "UID:bob-2\r\nEND:VCARD\r\n");
       RunCommand(run, {"import", "--format", "vcard", "../in.vcf"});
     },
     2, 0, {kPasses, kPasses, kPasses}},
    {"TagAll", [] { MakeCards(); }, [](RecordedRun& run) { RunCommand(run, {"tag", "--all"}); },
     kCards - kCards / 3, 0, {kPasses, kPasses, kPasses}},
    {"Reindex", [] { MakeCards(); }, [](RecordedRun& run) { RunCommand(run, {"reindex"}); },
     0, 0, {kPasses, kPasses, kPasses}},
    // The start sees the index a key short of card.dat and rebuilds it.
    {"CheckRepairOfAnIndex", [] { MakeCardsOneKeyMissing(); },
     [](RecordedRun& run) { RunCommand(run, {"check", "--repair"}); }, 0, 0, {kPasses, kPasses, kPasses}},
    // Only the repair mends a card.dat whose header is wrong: the states before its new card.dat
    // is renamed into place hold the damaged one the scenario starts from, which the harness
    // takes as the change lost whole.
    {"CheckRepairOfCardDat", [] { MakeCardsWrongFreeNumber(); },
     [](RecordedRun& run) { RunCommand(run, {"check", "--repair"}); }, 0, 0, {kPasses, kPasses, kPasses}},
};

// One line per scenario, printed when the test program ends: the figures of every scenario
// that ran.
class Summary : public testing::Environment {
 public:
  static std::vector<std::string>& Rows() {
    static std::vector<std::string> rows;
    return rows;
  }
  void TearDown() override {
    if (Rows().empty()) return;
    std::printf("\n%-28s %15s %15s %15s %9s %6s\n", "crash states (tried/failing)", "prefix", "torn", "lost write",
                "distinct", "secs");
    for (const std::string& row : Rows()) std::printf("%s\n", row.c_str());
  }
};
[[maybe_unused]] testing::Environment* const kSummary = testing::AddGlobalTestEnvironment(new Summary);

std::string Row(const char* name, const CrashTally& t) {
  char line[200];
  auto cell = [&](int k) { return std::to_string(t.tried[k]) + "/" + std::to_string(t.failing[k]); };
  std::snprintf(line, sizeof line, "%-28s %15s %15s %15s %9d %6.2f", name, cell(0).c_str(), cell(1).c_str(),
                cell(2).c_str(), t.distinct, t.seconds);
  return line;
}

class CrashStates : public testing::TestWithParam<Scenario> {};

// The folder of a scenario, the current one while it lives: in memory (tmpfs) when the system
// has one, as the runs and the recoveries sync every file they write and the disk would make
// each sync wait.
class ScenarioFolder {
 public:
  ScenarioFolder() : old_(fs::current_path()) {
    std::error_code ec;
    fs::path root = "/dev/shm";
    if (!fs::is_directory(root, ec) || access(root.c_str(), W_OK) != 0) root = fs::temp_directory_path();
    std::string name = "qb_crash_" + std::to_string(getpid()) + "_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = root / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
    fs::current_path(path_);
  }
  ~ScenarioFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path old_, path_;
};

// Records whose bytes differ between two contents, those only in one of them included.
int Changed(const std::map<std::int32_t, std::string>& a, const std::map<std::int32_t, std::string>& b) {
  int n = 0;
  for (const auto& [r, bytes] : a) n += !b.count(r) || b.at(r) != bytes;
  for (const auto& [r, bytes] : b) n += !a.count(r);
  return n;
}

TEST_P(CrashStates, RecoverWithEveryCardAndEveryAcknowledgedChange) {
  const Scenario& scenario = GetParam();
  ScenarioFolder dir;
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  fs::current_path(work);
  scenario.make();
  CrashTally tally;
  std::vector<std::string> trace;
  {
    RecordedRun run(work);
    scenario.run(run);
    if (HasFatalFailure()) return;
    run.Finish();
    // The run made the change it is there for.
    const CardFileContent& before = run.stages().front().content;
    const CardFileContent& after = run.stages().back().content;
    ASSERT_TRUE(before.error.empty() && after.error.empty()) << before.error << after.error;
    EXPECT_EQ(Changed(before.cards, after.cards), scenario.cards_changed);
    EXPECT_EQ(Changed(before.notes, after.notes), scenario.notes_changed);
    ASSERT_FALSE(run.trace().ops().empty());
    for (const FileOp& op : run.trace().ops()) trace.push_back(op.Describe());
    tally = TryCrashStates(run, dir.path() / "state");
  }
  Summary::Rows().push_back(Row(scenario.name, tally));
  std::printf("%s\n", Row(scenario.name, tally).c_str());
  for (const std::string& f : tally.failures) std::printf("  %s\n", f.c_str());

  // What the harness itself must get right: the run's own end passes, and every file it left
  // was made through the recorded layer, or is one of the copies known to be made past it.
  EXPECT_EQ(tally.end_verdict, "");
  for (const std::string& f : tally.unrecorded)
    EXPECT_TRUE(std::find(std::begin(kMadePastTheLayer), std::end(kMadePastTheLayer), f) !=
                std::end(kMadePastTheLayer))
        << f << " was changed past the recorded file layer";

  const char* kinds[] = {"prefix", "torn", "lost write"};
  std::string known;
  for (int k = 0; k < CrashTally::kKinds; ++k) {
    if (scenario.today[k] == kPasses) {
      EXPECT_EQ(tally.failing[k], 0) << kinds[k] << " states fail";
    } else if (tally.failing[k] == 0) {
      ADD_FAILURE() << kinds[k] << " states all pass now: mark them kPasses in kScenarios";
    } else {
      known += std::string(known.empty() ? "" : ", ") + kinds[k] + " " + std::to_string(tally.failing[k]) + " of " +
               std::to_string(tally.tried[k]);
    }
  }
  if (HasFailure())
    for (std::size_t i = 0; i < trace.size(); ++i) std::printf("  change %3zu: %s\n", i, trace[i].c_str());
  else if (!known.empty())
    GTEST_SKIP() << "known to fail today: " << known;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CrashStates, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace qb::crash
