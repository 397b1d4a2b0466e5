// Export and import run from the Utilities menu of the whole application: the files written,
// the cards stored, the index rebuild that follows an import, and browse mode afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "screen/headless_terminal.h"
#include "support/card_folder.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

// These tests drive the whole program through its Utilities menu and compare what it leaves on
// disk and on the screen. Keys and callbacks are queued on the headless terminal first, and
// nothing happens until Run adds Ctrl+Q and starts the program. While it runs, a hook on the
// presented screens sets flags for messages that come and go. Once it has ended, the checks read
// the card files, the indexes and the exported text. File names are relative, so they depend on
// the temporary folder being the current one.
constexpr std::uint8_t kAltU = 150, kDown = 208, kEnd = 207, kEsc = 27, kEnter = 13, kQuit = 17;

class ExchangeMenu : public testing::Test {
 public:
  // The hook is set before any key is queued, so it sees the screens from the start of the run.
  // The flags are set and not cleared again: a message that has gone by the end still counts, and
  // a false flag means that no presented screen held it.
  ExchangeMenu() {
    term_.SetPresentHook([this](const CellBuffer& cells) {
      for (int y = 1; y <= 25; ++y) {
        const std::string line = HeadlessTerminal::LineOf(cells, y);
        if (line.find("*** Rebuilding Files ***") != std::string::npos) rebuilt_ = true;
        if (line.find("Your data has been converted.") != std::string::npos) converted_ = true;
        if (line.find("Export Complete") != std::string::npos) exported_ = true;
      }
    });
  }
  void Pick(char letter) { term_.Ext(kAltU).Key(static_cast<std::uint8_t>(letter)); }
  // Import of a file with its first `mapped` positions taken in entry order, then the summary.
  void ImportKeys(const std::string& name, int mapped) {
    // The loop below queues e - 1 Downs and an Enter for position e, so position 3 gets Down,
    // Down, Enter and takes the third entry. Each round counts its Downs from the top of the list.
    Pick('D');
    term_.Wait(1).Text(name).Key(kEnter);
    for (int e = 1; e <= mapped; ++e) {
      term_.Wait(1);
      for (int i = 1; i < e; ++i) term_.Ext(kDown);
      term_.Key(kEnter);
    }
    // With fewer than 13 positions mapped, the last entry of the list ends the mapping. With all
    // 13 taken no further choice is queued, as an extra Enter would go to whatever comes next.
    if (mapped < 13) term_.Wait(1).Ext(kEnd).Key(kEnter);
  }
  // Call it once, after all other keys are queued, since the Ctrl+Q it adds ends the run.
  // Variables filled by queued callbacks have their values only after it returns.
  int Run() {
    term_.Key(kQuit);
    return test::RunApp(term_);
  }

  TempDir dir_;
  HeadlessTerminal term_;
  bool rebuilt_ = false, converted_ = false, exported_ = false;
};

// Each line has 13 quoted fields: last name first, first name second, city sixth and state
// seventh. The names are neither sorted nor in capitals, so a result of ALPHA, MID, ZETA shows
// both the indexing and the change to capitals.
const std::string kThreeLines =
    R"("Zeta","Zoe","","","","Rome","NY","","","","","","")" "\r\n"
    R"("Alpha","Al","","","","Oslo","MN","","","","","","")" "\r\n"
    R"("Mid","Max","","","","Lima","OH","","","","","","")" "\r\n";

TEST_F(ExchangeMenu, ACompletedImportIsIndexedAndBrowsed) {
  test::WriteCardFile(dir_.path(), {});  // the empty card file: browse mode starts in the menu
  const std::string before = test::FileBytes("card.dat");
  test::WriteBytes("three.csv", kThreeLines);
  term_.Key(kEsc);
  ImportKeys("three.csv", 13);
  std::string summary10, summary11, shown_last;
  // The summary is read before the space that closes it, and the card on display after that space
  // but before Ctrl+Q. In another order the callbacks would read the wrong screen.
  term_.Wait(1).Then([&] {
    summary10 = test::Trimmed(term_, 10);
    summary11 = test::Trimmed(term_, 11);
  });
  term_.Key(' ');
  term_.Then([&] { shown_last = test::FieldText(term_, 23, 10, 25); });
  EXPECT_EQ(Run(), 0);
  EXPECT_NE(summary10.find(" 3 records were processed."), std::string::npos) << summary10;
  EXPECT_NE(summary11.find(" There are 3 records in your data file"), std::string::npos) << summary11;
  EXPECT_TRUE(rebuilt_);
  EXPECT_EQ(test::CheckIndexes(), "");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ALPHA", "MID", "ZETA"}));
  EXPECT_EQ(shown_last, "ALPHA");  // browse mode starts again on the first card
  // The backup holds the card file as it was before the import, even when that file had no cards.
  EXPECT_EQ(test::FileBytes("card.bak"), before);
}

TEST_F(ExchangeMenu, ImportAppendsToTheCardsThereAndBacksThemUp) {
  test::WriteCardFile(dir_.path(), {Card{.last = "OLD", .tagged = true}});
  const std::string before = test::FileBytes("card.dat");
  test::WriteBytes("three.csv", kThreeLines);
  // Only the first position is mapped, so the keys are one Enter, then End and Enter to finish.
  // The other twelve fields of each line are left out.
  ImportKeys("three.csv", 1);
  term_.Wait(1).Key(' ');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(test::FileBytes("card.bak"), before);
  EXPECT_EQ(test::CheckIndexes(), "");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ALPHA", "MID", "OLD", "ZETA"}));
  // Imported cards come untagged; the old card keeps its tag.
  int tagged = 0;
  // Adds up the tag marks: one from OLD and none from the three imported cards gives 1.
  for (auto& [r, c] : test::StoredCards()) tagged += c.TagMark;
  EXPECT_EQ(tagged, 1);
}

TEST_F(ExchangeMenu, AStopAfterSomeLinesStillIndexesTheCardsStored) {
  test::WriteCardFile(dir_.path(), {Card{.last = "OLD"}});
  // Two positions are mapped, but the third line has only one field, so the import stops there.
  // One and Two are already stored and must be indexed; Four is not reached.
  test::WriteBytes("short.csv", "\"One\",\"a\"\r\n\"Two\",\"b\"\r\n\"Three\"\r\n\"Four\",\"d\"\r\n");
  ImportKeys("short.csv", 2);
  term_.Key(' ');  // the "more fields" notice
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(converted_);
  EXPECT_TRUE(rebuilt_);
  EXPECT_EQ(test::CheckIndexes(), "");
  EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"OLD", "ONE", "TWO"}));
}

TEST_F(ExchangeMenu, ImportsThatStoreNothingCauseNoRebuild) {
  struct Case {
    const char* what;
    std::string file;
    std::function<void(HeadlessTerminal&)> keys;
  } cases[] = {
      {"Esc at the name", "\"a\"\r\n", [](HeadlessTerminal& t) { t.Wait(1).Key(kEsc); }},
      {"missing file", "", [](HeadlessTerminal& t) { t.Wait(1).Text("nothing.csv").Key(kEnter).Key(' '); }},
      {"not comma-delimited", "a,b\r\n", [](HeadlessTerminal& t) { t.Wait(1).Text("in.csv").Key(kEnter).Key(' '); }},
      {"Program Canceled", "\"a\"\r\n",
       [](HeadlessTerminal& t) { t.Wait(1).Text("in.csv").Key(kEnter).Wait(1).Key(kEsc).Key(' '); }},
      {"short first line", "\"a\"\r\n",
       [](HeadlessTerminal& t) {
         t.Wait(1).Text("in.csv").Key(kEnter).Wait(1).Key(kEnter).Wait(1).Key(kEnter).Wait(1).Ext(kEnd).Key(kEnter).Key(' ');
       }},
  };
  // Each case has its own folder, terminal and flag, so neither leftover keys nor a message seen
  // in one case can affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteCardFile(dir.path(), {Card{.last = "OLD"}});
    const std::string before = test::FileBytes("card.dat");
    if (!c.file.empty()) test::WriteBytes("in.csv", c.file);
    HeadlessTerminal term;
    bool rebuilt = false;
    term.SetPresentHook([&](const CellBuffer& cells) {
      if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos) rebuilt = true;
    });
    term.Ext(kAltU).Key('D');
    c.keys(term);
    bool done = false;
    // Queued between the case's keys and Ctrl+Q, this shows that the program was still running and
    // had taken the case's keys. Without it, a run that ended early could pass as one that caused
    // no rebuild.
    term.Then([&] { done = true; });
    term.Key(kQuit);
    EXPECT_EQ(test::RunApp(term), 0);
    EXPECT_TRUE(done);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(test::FileBytes("card.dat"), before);
  }
}

TEST_F(ExchangeMenu, ExportWritesTheTaggedCardsInCityOrderAndClosesTheFile) {
  test::WriteCardFile(dir_.path(), {
      Card{.last = "A", .city = "ROME", .zip = "123456789", .phone = "2125551234", .tagged = true},
      Card{.last = "B", .city = "LIMA", .tagged = true},
      Card{.last = "C", .city = "AACHEN"},
  });
  Pick('E');
  term_.Key('T').Ext(kDown).Ext(kDown).Key(kEnter);  // City
  // Eleven backspaces clear the default name QDRDATA.TXT, which has eleven characters, before the
  // new one is typed. The name typed in small letters is looked for in capitals below.
  term_.Text(std::string(11, '\b')).Text("out.txt").Key(kEnter).Key(' ').Key(' ');
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(exported_);
  // AACHEN would come first by city but is not tagged, so LIMA and ROME remain, in that order. The
  // zip code 123456789 is written as 12345-6789 and the phone 2125551234 as (212)555-1234.
  EXPECT_EQ(test::FileBytes("OUT.TXT"),
            R"("B","","","","","LIMA","","","","","","","")" "\r\n"
            R"("A","","","","","ROME","","12345-6789","(212)555-1234","","","","")" "\r\n");
  // The stored cards are not changed by their punctuated export.
  EXPECT_EQ(test::StoredCards()[0].second.ZipCode.str(), "123456789");
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(ExchangeMenu, ExportThenImportDoublesTheCards) {
  // The comma in SMITH, JR. must not split the field when the line is read back. The zip code and
  // phone gain punctuation in the export and must lose it in the import for the members to match.
  test::WriteCardFile(dir_.path(), {
      Card{.last = "SMITH, JR.", .first = "JOHN", .company = "ACME", .addr1 = "1 MAIN", .addr2 = "APT 2",
           .city = "BOSTON", .state = "MA", .zip = "021101234", .phone = "6175551234", .note1 = "N1", .note2 = "N2",
           .note3 = "N3", .code = "X", .tagged = true},
      Card{.last = "DOE"},
  });
  Pick('E');
  term_.Key('A').Key(kEnter).Key(kEnter).Key(' ').Key(' ');
  ImportKeys("QDRDATA.TXT", 13);
  term_.Wait(1).Key(' ');
  EXPECT_EQ(Run(), 0);
  const auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 4u);
  // Records 3 and 4 are the exported lines in last-name order: DOE, then SMITH, untagged.
  EXPECT_EQ(test::Members(cards[2].second), test::Members(Card{.last = "DOE"}));
  Card smith{.last = "SMITH, JR.", .first = "JOHN", .company = "ACME", .addr1 = "1 MAIN", .addr2 = "APT 2",
             .city = "BOSTON", .state = "MA", .zip = "021101234", .phone = "6175551234", .note1 = "N1", .note2 = "N2",
             .note3 = "N3", .code = "X"};
  EXPECT_EQ(test::Members(cards[3].second), test::Members(smith));
  EXPECT_EQ(test::CheckIndexes(), "");
}

}  // namespace
}  // namespace qb
