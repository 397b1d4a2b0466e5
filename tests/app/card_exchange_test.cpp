// Export and import on a bare application over hand-made card files: the files written and
// read byte by byte, the cards stored, and what the screens show on the way.
#include "exchange/card_exchange.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/application.h"
#include "cards/card_indexes.h"
#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/card_folder.h"
#include "support/record_store_parts.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;
using test::FileBytes;
using test::Members;
using test::WriteBytes;

// The Card parameter lets a test write an expected card as a braced list, M({.last = "DOE"}), and
// compare it with the text of a stored one. Members joins the values with "|" and puts the tag
// mark last.
std::string M(const Card& c) { return Members(c); }

// The first three are sent with Key, the other three with Ext, which is for the keys without a
// character of their own.
constexpr std::uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kDown = 208, kEnd = 207, kRightButton = 132;

// The scheme of a colour screen, to set against the attributes on the fixture's terminal. The
// monochrome test asks for its own scheme.
const ColourScheme kColours = SchemeFor(true);

// Three cards: record 1 ADAMS (tagged), 2 CLARK, 3 BAKER (tagged).
const std::vector<CardRecord> kThree{
    Card{.last = "ADAMS", .first = "ANN", .company = "ACME, INC.", .addr1 = "1 MAIN ST", .city = "ZURICH",
         .state = "NY", .zip = "123456789", .phone = "2125551234", .note1 = "SAYS \"HI\"", .code = "A", .tagged = true},
    Card{.last = "CLARK", .first = "CAL", .city = "BOSTON", .state = "MA", .zip = "02110"},
    Card{.last = "BAKER", .first = "BEA", .company = "BOLT CO", .addr1 = "9 ELM", .addr2 = "SUITE 2", .city = "MIAMI",
         .state = "FL", .zip = "33101", .phone = "305", .note1 = "N1", .note2 = "N2", .note3 = "N3", .code = "B",
         .tagged = true},
};
// What the export makes of record 1. Nine zip digits get a dash after the fifth, ten phone digits
// become (212)555-1234, and an empty member is still written as a pair of quotes. The quotes
// inside the note are not doubled, and the tag is not written at all.
const std::string kAdamsLine =
    R"("ADAMS","ANN","ACME, INC.","1 MAIN ST","","ZURICH","NY","12345-6789","(212)555-1234","SAYS "HI"","","","A")"
    "\r\n";
// A zip code of five digits gets no dash, and an empty phone stays empty instead of turning into
// bare punctuation.
const std::string kClarkLine = R"("CLARK","CAL","","","","BOSTON","MA","02110","","","","","")" "\r\n";
// A phone that holds only "305" still gets its punctuation, which gives "(305)-".
const std::string kBakerLine = R"("BAKER","BEA","BOLT CO","9 ELM","SUITE 2","MIAMI","FL","33101","(305)-","N1","N2","N3","B")" "\r\n";

// Drives the exchange part directly instead of through a whole run, so one test can export or
// import several times. A test first scripts the keys, then calls Export() or Import(), which use
// them up, and then looks at the files and at the kept screens. Keeping every presented screen
// makes it possible to check notices that have gone again by the time the call returns.
class ExchangeTest : public testing::Test {
 public:
  ExchangeTest() : kit_(term_), app_(kit_) {
    // Four is far fewer than the thirteen files of a card file, so the exchange has to work with
    // few files open at a time.
    app_.cardfile.SetMaxOpenFiles(4);
    app_.ChooseColourScheme();
    app_.cards.SetInputOptions();  // as at start-up
    // Line y of the screen is stored at index y - 1. A test may set also_ to see colours as well,
    // since only the text is kept here; it is tested first because calling an empty std::function
    // throws.
    term_.SetPresentHook([this](const CellBuffer& cells) {
      std::vector<std::string> lines;
      for (int y = 1; y <= 25; ++y) lines.push_back(HeadlessTerminal::LineOf(cells, y));
      screens_.push_back(std::move(lines));
      if (also_) also_(cells);
    });
  }

  // As the Utilities menu runs them: the call, then the buffers written and every file closed.
  void Export() {
    app_.exchange.ExportCards();
    Close();
  }
  bool Import() {
    // The answer is whether the indexes have to be rebuilt. It is true once at least one card was
    // stored, even when the import stopped halfway, and it is taken before the files are closed.
    const bool rebuild = app_.exchange.ImportCards();
    Close();
    return rebuild;
  }
  // The tests read card.dat from the disk straight after a run, so changed buffers must be written
  // before the files are closed. Tests that expect ProgramAbort call the exchange directly and do
  // not pass through here.
  void Close() {
    app_.cardfile.FlushAll();
    app_.cardfile.CloseAll();
  }

  // Export keys: scope key, order (entries down from Last Name), the file name as preset.
  void ExportKeys(char scope, int order_downs) {
    // The scope key is A for all or T for tagged, in either case. The order list opens on Last
    // Name, so order_downs 0 takes that and 2 takes the city.
    term_.Key(static_cast<std::uint8_t>(scope));
    for (int i = 0; i < order_downs; ++i) term_.Ext(kDown);
    term_.Key(kEnter);
  }
  // Enter takes the name as it stands, and the blank ends the notice that comes before the
  // writing. If the file exists, the overwrite question comes after these two keys, so a test adds
  // its answer behind them.
  void AcceptNameAndNotice() { term_.Key(kEnter).Key(' '); }

  // Import keys. Each question starts by emptying the type-ahead, so a pause stands before each.
  void ImportName(const std::string& name) { term_.Wait(1).Text(name).Key(kEnter); }
  // Entries count from 1: 1 to 13 are the card's fields, 14 is "Not found" and 15 is "Start
  // Conversion". The list opens on entry 1 for each position, so entry 6, the city, takes five
  // Downs and Enter.
  void Choose(int entry) {
    term_.Wait(1);
    for (int i = 1; i < entry; ++i) term_.Ext(kDown);
    term_.Key(kEnter);
  }
  // End jumps to the last entry, so this does the same as Choose(15).
  void StartConversion() { term_.Wait(1).Ext(kEnd).Key(kEnter); }
  void MapAllThirteen() {
    // Position e of the line gets field e, the order in which the export writes them. After the
    // thirteenth position the conversion starts without being asked, so no StartConversion()
    // follows.
    for (int e = 1; e <= 13; ++e) Choose(e);
  }

  // True when some presented screen held the text at (x, y).
  bool Shown(int x, int y, std::string_view text) const {
    // Screen columns and lines count from 1, strings from 0. The comparison covers just the length
    // of the text, so whatever follows it on the line does not matter.
    for (const auto& s : screens_)
      if (s[static_cast<std::size_t>(y - 1)].compare(static_cast<std::size_t>(x - 1), text.size(), text) == 0)
        return true;
    return false;
  }
  // Half the length is rounded down: "Please Wait" has 11 letters and starts in column 40 - 5 =
  // 35. Blanks at the start of a text count in its length, as in " 3 records were processed."
  bool ShownCentred(int y, std::string_view text) const { return Shown(40 - static_cast<int>(text.size()) / 2, y, text); }
  bool ShownAnywhere(std::string_view text) const {
    // Looks at every line of every kept screen, which makes it the stronger check for a text that
    // must not have appeared at all.
    for (const auto& s : screens_)
      for (const auto& l : s)
        if (l.find(text) != std::string::npos) return true;
    return false;
  }

  // The card files written anew between runs: the pages the store keeps of the old ones go.
  void NewCardFile(const std::vector<CardRecord>& cards) {
    StoreOf(app_.cardfile).DropFileBuffers("card.dat");
    for (const CardIndexInfo& info : kCardIndexes) StoreOf(app_.cardfile).DropFileBuffers(info.file);
    test::WriteCardFile(dir_.path(), cards);
  }

  std::vector<std::string> StoredMembers() const {
    std::vector<std::string> v;
    // The texts come in the order of the records, so a test can tell the cards that were there
    // before from those an import appended.
    for (auto& [r, c] : Stored()) v.push_back(Members(c));
    return v;
  }
  static std::vector<std::pair<RecordNumber, CardRecord>> Stored() { return test::StoredCards(); }
  // The names in the folder other than the thirteen files of the card file, sorted.
  static std::vector<std::string> NamesBesideTheCardFiles() {
    // The data file, the notepad file and eleven indexes make the thirteen names. What is left
    // over shows exported files and also any list file that was not cleaned up.
    std::set<std::string> card_files{std::string(kCardDataFile), std::string(kNotePadFile)};
    for (const CardIndexInfo& info : kCardIndexes) card_files.emplace(info.file);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (!card_files.count(e.path().filename().string())) names.push_back(e.path().filename().string());
    // A directory is read in no particular order, so the names are sorted before a test compares
    // them.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The order of these members matters. The kit is built on the terminal and the application on
  // the kit, and they are destroyed in reverse, so the folder outlives the application that has
  // files in it.
  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  Application app_;
  std::vector<std::vector<std::string>> screens_;  // every screen presented, as lines
  std::function<void(const CellBuffer&)> also_;    // a test's own look at each screen
};

// ---- Export ----

TEST_F(ExchangeTest, ExportsAllCardsInLastNameOrderToTheDefaultName) {
  // The records are stored as ADAMS, CLARK, BAKER, while the file is expected as ADAMS, BAKER,
  // CLARK, so the order can only come from sorting.
  test::WriteCardFile(dir_.path(), kThree);
  ExportKeys('A', 0);
  AcceptNameAndNotice();
  term_.Key(' ');  // Export Complete
  Export();
  EXPECT_EQ(FileBytes("QDRDATA.TXT"), kAdamsLine + kBakerLine + kClarkLine);
  EXPECT_TRUE(term_.ScriptDone());
  // The buffer keeps the last card exported, as written.
  EXPECT_EQ(app_.exchange.ExchangeCard().LastName.str(), "CLARK");
  // The card on display is never touched.
  EXPECT_EQ(Members(app_.state.CurrentCard), Members(CardRecord{}));
}

TEST_F(ExchangeTest, ExportsTheTaggedCardsOrAllInEachOfTheSevenOrders) {
  // Each card leads in another order: every member that an order sorts by differs.
  const std::vector<CardRecord> cards{
      Card{.last = "A", .company = "C3", .city = "CITY2", .state = "S3", .zip = "Z1", .note1 = "N2", .code = "3",
           .tagged = true},
      Card{.last = "B", .company = "C1", .city = "CITY3", .state = "S2", .zip = "Z3", .note1 = "N1", .code = "2"},
      Card{.last = "C", .company = "C2", .city = "CITY1", .state = "S1", .zip = "Z2", .note1 = "N3", .code = "1",
           .tagged = true},
  };
  // The number of Downs picks the order: 0 last name, 1 company, 2 city, 3 state, 4 zip, 5 code, 6
  // note. With 1 the companies C1, C2, C3 belong to B, C and A, which gives "BCA". With scope T
  // and 2 the untagged B drops out of "CAB" and "CA" is left.
  struct Case {
    char scope;
    int downs;
    std::string lasts;
  } cases[] = {
      {'A', 0, "ABC"}, {'A', 1, "BCA"}, {'A', 2, "CAB"}, {'A', 3, "CBA"}, {'A', 4, "ACB"},
      {'A', 5, "CBA"}, {'A', 6, "BAC"}, {'t', 0, "AC"},  {'T', 2, "CA"},  {'a', 6, "BAC"},
  };
  test::WriteCardFile(dir_.path(), cards);
  for (const Case& c : cases) {
    ExportKeys(c.scope, c.downs);
    term_.Key(kEnter).Key(' ');
    // The first case finds no file and gets no question. Each later case finds the file of the
    // case before, and without this key its closing blank would go to the question.
    if (fs::exists("QDRDATA.TXT")) term_.Key('Y');  // the overwrite question
    term_.Key(' ');
    Export();
    std::string lasts;
    const std::string bytes = FileBytes("QDRDATA.TXT");
    // Takes the letter after the opening quote of each line, which is the whole last name here.
    // The step to the next line relies on a line feed ending every line; after the last one the
    // position equals the size and the loop stops.
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) lasts += bytes[at + 1];
    EXPECT_EQ(lasts, c.lasts) << c.scope << " " << c.downs;
  }
  EXPECT_TRUE(term_.ScriptDone());
}

// The other way to answer the scope question: the highlight is moved and Enter takes it, where the
// other tests type the letter. CLARK is missing from the result, which shows that Tagged was
// taken.
TEST_F(ExchangeTest, EnterOnTheScopeBarTakesTheHighlightedWord) {
  test::WriteCardFile(dir_.path(), kThree);
  term_.Ext(205).Key(kEnter).Key(kEnter);  // Right to Tagged, Enter; Last Name order
  AcceptNameAndNotice();
  term_.Key(' ');
  Export();
  EXPECT_EQ(FileBytes("QDRDATA.TXT"), kAdamsLine + kBakerLine);
}

TEST_F(ExchangeTest, NoTaggedCardShowsTheNoticeAfterTheOrderAndAsksForNoFile) {
  std::vector<CardRecord> untagged = kThree;
  // The cards stay in the file and only their marks go, so it is the scope that comes up empty and
  // not the card file.
  for (CardRecord& c : untagged) c.TagMark = 0;
  test::WriteCardFile(dir_.path(), untagged);
  ExportKeys('T', 2);
  term_.Key(' ');  // ends the notice
  Export();
  // Scope, order and one key for the notice use up the whole script, so nothing else was asked.
  EXPECT_TRUE(term_.ScriptDone());
  EXPECT_TRUE(Shown(28, 10, "Sort in Order by :"));
  EXPECT_TRUE(ShownCentred(11, "There are no Cards to Export!"));
  EXPECT_TRUE(ShownCentred(13, "Press any key to continue."));
  EXPECT_FALSE(ShownAnywhere("Enter the File Name"));
  EXPECT_FALSE(fs::exists("QDRDATA.TXT"));
  EXPECT_EQ(app_.exchange.ExchangeCard(), CardRecord{});  // zeros, not the last card read
}

TEST_F(ExchangeTest, TheNoCardsNoticeGoesAfterTenSecondsWithoutAKey) {
  test::WriteCardFile(dir_.path(), {});
  ExportKeys('A', 0);
  // Time alone has to end the notice. The X left in the script is the proof: had the notice taken
  // it, the script would be done.
  term_.Wait(10000).Key('X');  // the key is left for whoever reads next
  Export();
  EXPECT_TRUE(ShownCentred(11, "There are no Cards to Export!"));
  EXPECT_FALSE(term_.ScriptDone());
}

TEST_F(ExchangeTest, ExportShowsItsPromptsAndNoticesInTheirColours) {
  test::WriteCardFile(dir_.path(), kThree);
  std::vector<std::pair<std::string, std::uint8_t>> seen;  // text of interest, attribute under it
  // Looks for each text at its exact place on every screen and notes the attribute under its first
  // letter. The probes stand in the order in which the texts appear, because the expected list is
  // compared as a sequence.
  also_ = [&](const CellBuffer& cells) {
    struct Probe {
      int x, y;
      std::string text;
    };
    for (const Probe& p : {Probe{40 - 10, 12, "Please Wait a Moment."}, Probe{23, 12, "Export : "},
                           Probe{40 - 7, 12, "Locating Cards"}, Probe{23, 15, "* Press ESC to Abort *"},
                           Probe{28, 10, "Sort in Order by :   "}, Probe{40 - 6, 12, "Sorting Cards"},
                           Probe{12, 12, "Enter the File Name: "}, Probe{40 - 7, 11, "Writing to File"},
                           Probe{40 - 5, 13, "Please Wait"}, Probe{40 - 7, 11, "Export Complete"}}) {
      // A text is noted only when it differs from the one noted last, so a screen presented
      // several times over gives one entry and not several.
      if (HeadlessTerminal::LineOf(cells, p.y).compare(static_cast<std::size_t>(p.x - 1), p.text.size(), p.text) == 0)
        if (seen.empty() || seen.back().first != p.text) seen.emplace_back(p.text, cells.at(p.x, p.y).attr);
    }
  };
  ExportKeys('A', 0);
  AcceptNameAndNotice();
  term_.Key(' ');
  Export();
  // Passing notices are shown in the message colours, while questions and the hint about Esc are
  // in the prompt colours.
  const std::uint8_t message = MakeAttr(kColours.MessageText, kColours.MessageBack);
  const std::uint8_t prompt = MakeAttr(kColours.PromptText, kColours.PromptBack);
  const std::vector<std::pair<std::string, std::uint8_t>> expected{
      {"Please Wait a Moment.", message}, {"Export : ", prompt},           {"Locating Cards", message},
      {"* Press ESC to Abort *", prompt}, {"Sorting Cards", message},      {"Enter the File Name: ", prompt},
      {"Writing to File", message},       {"Export Complete", message},
  };
  // "Please Wait" under "Writing to File" is seen with it; keep the sequence of first sightings.
  std::vector<std::pair<std::string, std::uint8_t>> firsts;
  for (auto& s : seen)
    if (s.first != "Please Wait" && s.first != "Sort in Order by :   ") firsts.push_back(s);
  EXPECT_EQ(firsts, expected);
  EXPECT_TRUE(ShownAnywhere("QDRDATA.TXT"));  // the preset shows in capitals
  EXPECT_TRUE(Shown(12, 12, "Enter the File Name: QDRDATA.TXT"));
}

TEST_F(ExchangeTest, SpacesAreRemovedFromTheTypedName) {
  test::WriteCardFile(dir_.path(), kThree);
  ExportKeys('A', 0);
  // The preset QDRDATA.TXT has eleven characters, so eleven backspaces leave the field empty.
  for (int i = 0; i < 11; ++i) term_.Key(kBackspace);
  // The typed name comes out as MYLIST.TXT, in capitals and without its blank. The two blanks sent
  // after Enter end the notice and then "Export Complete".
  term_.Text("my list.txt").Key(kEnter).Key(' ').Key(' ');
  Export();
  EXPECT_EQ(FileBytes("MYLIST.TXT"), kAdamsLine + kBakerLine + kClarkLine);
  EXPECT_FALSE(fs::exists("MY LIST.TXT"));
}

TEST_F(ExchangeTest, EveryCancelEndsTheExportWithoutWriting) {
  test::WriteCardFile(dir_.path(), kThree);
  // With the file already there the overwrite question can be reached, and its old text shows
  // whether any of the cancelled exports wrote to it.
  WriteBytes("QDRDATA.TXT", "old");
  // Goes through the questions in the order they are asked and cancels at each. The overwrite
  // question starts on No, which is why a plain Enter there counts as a refusal.
  struct Case {
    const char* what;
    std::function<void(HeadlessTerminal&)> keys;
  } cases[] = {
      {"Esc at the scope", [](HeadlessTerminal& t) { t.Key(kEsc); }},
      {"right button at the scope", [](HeadlessTerminal& t) { t.Ext(kRightButton); }},
      {"Esc at the order", [](HeadlessTerminal& t) { t.Key('A').Ext(kDown).Key(kEsc); }},
      {"right button at the order", [](HeadlessTerminal& t) { t.Key('A').Ext(kRightButton); }},
      {"Esc at the name", [](HeadlessTerminal& t) { t.Key('A').Key(kEnter).Key(kEsc); }},
      {"Esc at the notice", [](HeadlessTerminal& t) { t.Key('A').Key(kEnter).Key(kEnter).Key(kEsc); }},
      {"No to overwrite", [](HeadlessTerminal& t) { t.Key('A').Key(kEnter).Key(kEnter).Key(' ').Key('n'); }},
      {"Enter on No", [](HeadlessTerminal& t) { t.Key('A').Key(kEnter).Key(kEnter).Key(' ').Key(kEnter); }},
      {"Esc at overwrite", [](HeadlessTerminal& t) { t.Key('A').Key(kEnter).Key(kEnter).Key(' ').Key(kEsc); }},
  };
  for (const Case& c : cases) {
    c.keys(term_);
    Export();
    // A key left over would be read by the next case and throw off its script, so each case must
    // use up its own.
    EXPECT_TRUE(term_.ScriptDone()) << c.what;
    EXPECT_EQ(FileBytes("QDRDATA.TXT"), "old") << c.what;
    // Each way out has to close the windows it opened, whichever question it left from.
    EXPECT_EQ(kit_.OpenWindowCount(), 0) << c.what;
  }
  // No list was left with an overflow file: beside the card files only the old export is there.
  EXPECT_EQ(NamesBesideTheCardFiles(), std::vector<std::string>{"QDRDATA.TXT"});
}

TEST_F(ExchangeTest, OverwritesAnExistingFileWhenTheAnswerIsYes) {
  test::WriteCardFile(dir_.path(), kThree);
  // The old file is far longer than the two lines that replace it, so anything left of its end
  // would show in the comparison.
  WriteBytes("QDRDATA.TXT", std::string(1000, 'x'));
  ExportKeys('T', 0);
  AcceptNameAndNotice();
  term_.Key('y').Key(' ');
  Export();
  EXPECT_EQ(FileBytes("QDRDATA.TXT"), kAdamsLine + kBakerLine);
}

TEST_F(ExchangeTest, AnExistingFileTypedInSmallLettersIsAskedAboutAndReplaced) {
  test::WriteCardFile(dir_.path(), kThree);
  WriteBytes("exist2.txt", "old");
  ExportKeys('T', 0);
  for (int i = 0; i < 11; ++i) term_.Key(kBackspace);
  // The name is put into capitals, yet it has to lead to the file with the small letters. On a
  // file system that tells the two apart, a plain open would make a second file, which the count
  // below looks for.
  term_.Text("exist2.txt").Key(kEnter).Key(' ');
  term_.Key('y').Key(' ');
  Export();
  EXPECT_TRUE(term_.ScriptDone());
  EXPECT_EQ(FileBytes("exist2.txt"), kAdamsLine + kBakerLine);
  std::size_t named = 0;
  for (const auto& e : fs::directory_iterator(".")) named += e.path().filename() == "EXIST2.TXT";
  EXPECT_EQ(named, 0u) << "a second file beside the first";
}

TEST_F(ExchangeTest, ExportsMoreCardsThanAListPageHoldsInOrder) {
  std::vector<CardRecord> many;
  // The cards are stored from N0599 down to N0000, the reverse of the order expected. Every third
  // is tagged, so 200 of the 600 are exported: N0000, N0003 and so on up to N0597.
  for (int i = 599; i >= 0; --i) {
    char name[8];
    std::snprintf(name, sizeof name, "N%04d", i);
    // City runs from 0 to 6, which ties the rest of each line to its own card and not just the
    // name.
    many.push_back(Card{.last = name, .city = std::to_string(i % 7), .tagged = i % 3 == 0});
  }
  test::WriteCardFile(dir_.path(), many);
  ExportKeys('T', 0);
  AcceptNameAndNotice();
  term_.Key(' ');
  Export();
  std::string expected;
  for (int i = 0; i < 600; i += 3) {
    char line[80];
    std::snprintf(line, sizeof line, "\"N%04d\",\"\",\"\",\"\",\"\",\"%d\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n", i,
                  i % 7);
    expected += line;
  }
  EXPECT_EQ(FileBytes("QDRDATA.TXT"), expected);
  EXPECT_EQ(NamesBesideTheCardFiles(), std::vector<std::string>{"QDRDATA.TXT"});  // no list file left
}

// With one page buffer every list and card page goes to and from its file while the lines are
// written: the export file must stay open in the open-file table all the same.
TEST_F(ExchangeTest, ExportsInFullWithTheSmallestPagePool) {
  std::vector<CardRecord> many;
  for (int i = 599; i >= 0; --i) {
    char name[8];
    std::snprintf(name, sizeof name, "N%04d", i);
    many.push_back(Card{.last = name, .tagged = i % 3 == 0});
  }
  test::WriteCardFile(dir_.path(), many);
  // Must come before the export, which is the part that has to manage with a single page.
  StoreOf(app_.cardfile).SetMaxBufferPages(1);
  ExportKeys('T', 0);
  AcceptNameAndNotice();
  term_.Key(' ');
  Export();
  const std::string bytes = FileBytes("QDRDATA.TXT");
  // Each line has 7 characters for the quoted name, 12 times 3 for a comma and an empty pair of
  // quotes, and 2 for the line end, which makes 45.
  ASSERT_EQ(bytes.size(), 200u * 45);
  EXPECT_EQ(bytes.substr(0, 7), "\"N0000\"");
  // The last of the 200 lines starts at byte 199 * 45, and its card is number 199 * 3 = 597.
  EXPECT_EQ(bytes.substr(199 * 45, 7), "\"N0597\"");
}

TEST_F(ExchangeTest, AFailedWriteEndsTheProgram) {
  test::WriteCardFile(dir_.path(), std::vector<CardRecord>(40, kThree[0]));  // more than the file's buffer holds
  ExportKeys('A', 0);
  for (int i = 0; i < 11; ++i) term_.Key(kBackspace);
  // The name leads to /dev/full, which answers every write with ENOSPC. The device exists, so the
  // overwrite question comes up and takes the Y.
  term_.Text("\\DEV\\FULL").Key(kEnter).Key(' ').Key('Y');  // a device is written in place
  try {
    // Called directly because the failed write leaves by an exception. FAIL() is reached only if
    // the call returns as if nothing had happened.
    app_.exchange.ExportCards();
    FAIL() << "the export went on after a failed write";
  } catch (const ProgramAbort& abort) {
    EXPECT_EQ(abort.code, ENOSPC);
  }
  EXPECT_FALSE(ShownAnywhere("Export Complete"));
}

// A disk that fills up (a file size limit stands in for it) ends the program as before, but
// the file exported earlier is left whole and no partial file stays beside it.
TEST_F(ExchangeTest, AFailedExportLeavesTheOldFileAsItWas) {
  // The line of this card is 108 bytes long, so 400 of them come to 43,200 bytes, far more than
  // the limit of 4096 set below. The card files are written before the limit is in force.
  test::WriteCardFile(dir_.path(), std::vector<CardRecord>(400, kThree[0]));
  WriteBytes("QDRDATA.TXT", "the export of yesterday");
  ExportKeys('A', 0);
  AcceptNameAndNotice();
  term_.Key('Y');
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the limit raises SIGXFSZ, whose default action kills the process. With the signal
  // ignored the write fails with an error instead, as it would on a full disk.
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. A process without privileges can raise that again up to the
  // hard limit, but cannot raise a hard limit it has lowered.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool ended = false;
  try {
    app_.exchange.ExportCards();
  } catch (const ProgramAbort&) {
    ended = true;
  }
  // The limit and the signal setting hold for the whole process, so both are put back before
  // anything is checked, or later tests would fail to write their files.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, was);
  EXPECT_TRUE(ended);
  EXPECT_EQ(FileBytes("QDRDATA.TXT"), "the export of yesterday");
  std::vector<std::string> named;  // nothing partial beside it
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().find("QDRDATA") != std::string::npos) named.push_back(e.path().filename());
  EXPECT_EQ(named, std::vector<std::string>{"QDRDATA.TXT"});
}

// ---- Import ----

const std::string kFile3 =
    R"("Smith, Jr.","John","Acme","1 Main","Apt 2","Springfield","IL","62701-1234","(217)555-1234","n1","n2","n3","x")"
    "\r\n"
    R"("Doe","Jane","","","","Boston","MA","02110","","","","","")"
    "\r\n"
    R"("Roe","Rick","Roe Co","","","Miami","FL","33101","305","","","","y")"
    "\r\n";

TEST_F(ExchangeTest, ImportsEveryLineIntoCardDatAndAsksForTheRebuild) {
  test::WriteCardFile(dir_.path(), {kThree[1]});
  // Taken before the import so that card.bak can be compared with the card file as it was, byte
  // for byte.
  const std::string before = FileBytes("card.dat");
  WriteBytes("in.csv", kFile3);
  ImportName("in.csv");
  MapAllThirteen();
  term_.Wait(1).Key(' ');  // the summary
  EXPECT_TRUE(Import());
  EXPECT_TRUE(term_.ScriptDone());
  EXPECT_EQ(FileBytes("card.bak"), before);
  // The values arrive in capitals, and 62701-1234 and (217)555-1234 lose their punctuation. The
  // comma in "Smith, Jr." lies inside quotes and does not split the value. The new cards come
  // after the one already stored and have no tag.
  const std::vector<std::string> expected{
      Members(kThree[1]),
      "SMITH, JR.|JOHN|ACME|1 MAIN|APT 2|SPRINGFIELD|IL|627011234|2175551234|N1|N2|N3|X|0",
      "DOE|JANE||||BOSTON|MA|02110||||||0",
      "ROE|RICK|ROE CO|||MIAMI|FL|33101|305||||Y|0",
  };
  EXPECT_EQ(StoredMembers(), expected);
  EXPECT_TRUE(ShownCentred(9, "Your data has been converted."));
  EXPECT_TRUE(ShownCentred(10, " 3 records were processed."));
  // One card was there and three came in, so the summary speaks of 3 processed and 4 in the file.
  EXPECT_TRUE(ShownCentred(11, " There are 4 records in your data file"));
  EXPECT_TRUE(ShownCentred(13, "press any key to continue"));
  EXPECT_TRUE(ShownCentred(11, "Please Wait"));
  EXPECT_TRUE(ShownCentred(13, "Writing Data to File"));
  EXPECT_TRUE(ShownCentred(12, "Creating Backup file"));
  EXPECT_EQ(kit_.OpenWindowCount(), 0);
  EXPECT_EQ(app_.exchange.FieldMap()[13], 13);
  // Only card.dat took the cards; the indexes wait for the rebuild.
  CardFile file;
  // Read through a CardFile of its own, the last-name index still holds just the key of CLARK. The
  // three new cards have no key until the caller acts on the returned true.
  CardList keyed = file.NewList();
  file.ListInOrder(CardIndex::LName, keyed);
  EXPECT_EQ(keyed.Size(), 1);
}

TEST_F(ExchangeTest, StoredRecordsHoldTheFieldsOnlyAndNoTag) {
  test::WriteCardFile(dir_.path(), {});
  WriteBytes("in.csv", "\"Ann\",\"x\"\r\n\"Bo\",\"y\"\r\n");
  ImportName("in.csv");
  Choose(2);   // position 1: first name
  Choose(13);  // position 2: code
  StartConversion();
  term_.Wait(1).Key(' ');
  EXPECT_TRUE(Import());
  // card.dat bytes of record 2: the emptied members keep what the line before left past
  // their lengths; nothing else was written.
  const auto cards = Stored();
  ASSERT_EQ(cards.size(), 2u);
  CardRecord expected;
  expected.FirstName.assign("BO");
  // One card buffer serves all the lines. "ANN" put its letters at 1 to 3, and "BO" overwrites
  // only the first two, so the N at 3 remains beyond the new length. The comparison of all bytes
  // would fail without it.
  expected.FirstName.bytes[3] = 'N';  // "ANN" was there before
  expected.Code.assign("Y");
  EXPECT_EQ(cards[1].second.ToBytes(), expected.ToBytes());
  EXPECT_EQ(cards[0].second.TagMark, 0);
}

TEST_F(ExchangeTest, MappingChoosesWhatEachPositionHolds) {
  WriteBytes("in.csv", R"("Smith, Jr.","skip me","Boston","extra")" "\r\n");
  // Each entry answers for the next position of the line. With {1, 14, 6, 15} the first value
  // becomes the last name, the second is passed over, the third becomes the city, and the
  // conversion starts with "extra" unread. With {15} nothing is mapped and the line is still
  // stored as an empty card.
  struct Case {
    const char* what;
    std::vector<int> entries;  // chosen per position; 15 ends the mapping
    std::string members;
  } cases[] = {
      {"Not found skips a position", {1, 14, 6, 15}, M({.last = "SMITH, JR.", .city = "BOSTON"})},
      {"Start Conversion at once", {15}, M({})},
      {"Later fields stay unread", {2, 15}, M({.first = "SMITH, JR."})},
      {"Choices in any order", {3, 10, 12, 14, 15},
       M({.company = "SMITH, JR.", .note1 = "SKIP ME", .note3 = "BOSTON"})},
  };
  for (const Case& c : cases) {
    // Each case needs an empty card file, as the check expects exactly one stored card.
    NewCardFile({});
    ImportName("in.csv");
    for (int e : c.entries) Choose(e);
    term_.Wait(1).Key(' ');
    EXPECT_TRUE(Import()) << c.what;
    EXPECT_EQ(StoredMembers(), std::vector<std::string>{c.members}) << c.what;
    EXPECT_TRUE(term_.ScriptDone()) << c.what;
  }
}

TEST_F(ExchangeTest, TheMappingScreenAsksForEachPosition) {
  test::WriteCardFile(dir_.path(), {});
  WriteBytes("in.csv", "\"a\"\r\n");
  std::vector<CellBuffer> questions;
  // Keeps whole screens and not only their text, because colours and frame characters are checked
  // too. The first and the last kept are those of positions 1 and 13.
  also_ = [&](const CellBuffer& cells) {
    if (HeadlessTerminal::LineOf(cells, 9).find("What is Field #") != std::string::npos) questions.push_back(cells);
  };
  ImportName("in.csv");
  // "Not found" is taken for all thirteen positions, so every question gets asked. The conversion
  // then starts by itself and the last key ends the summary.
  for (int k = 1; k <= 13; ++k) Choose(14);
  term_.Wait(1).Key(' ');
  Import();
  ASSERT_FALSE(questions.empty());
  const CellBuffer& first = questions.front();
  const CellBuffer& last = questions.back();
  // Position 6 in the string is column 7 on the screen. The text for position 13 is one character
  // longer because of the second digit.
  EXPECT_EQ(HeadlessTerminal::LineOf(first, 9).substr(6, 18), "What is Field # 1 ");
  EXPECT_EQ(HeadlessTerminal::LineOf(last, 9).substr(6, 19), "What is Field # 13 ");
  EXPECT_EQ(HeadlessTerminal::LineOf(first, 10).substr(6, 19), "of the Import File?");
  EXPECT_EQ(first.at(7, 9).attr, MakeAttr(kColours.PromptText, kColours.PromptBack));
  EXPECT_EQ(HeadlessTerminal::LineOf(first, 4).substr(40 - 5 - 1, 11), "Data Import");
  EXPECT_EQ(first.at(35, 4).attr, MakeAttr(kColours.ListingText, kColours.ListingBack));
  const std::string l9 = HeadlessTerminal::LineOf(first, 9), l12 = HeadlessTerminal::LineOf(first, 12);
  EXPECT_NE(l9.find("highlight your selection"), std::string::npos);
  EXPECT_NE(HeadlessTerminal::LineOf(first, 10).find("and press enter"), std::string::npos);
  EXPECT_NE(l12.find("press \"Esc\" to cancel"), std::string::npos);
  EXPECT_NE(HeadlessTerminal::LineOf(first, 13).find("program"), std::string::npos);
  // The pick list: 15 rows from line 5, the import's highlight, entry 1 current.
  EXPECT_EQ(first.at(28, 5).ch, 218);  // single frame, box of 23 columns centred
  EXPECT_EQ(first.at(50, 21).ch, 217);
  EXPECT_NE(HeadlessTerminal::LineOf(first, 6).find("Last Name"), std::string::npos);
  EXPECT_NE(HeadlessTerminal::LineOf(first, 20).find("Start Conversion"), std::string::npos);
  // Bits 4 to 6 of an attribute are the background colour. The mask leaves out bit 7, so the check
  // looks at the background alone.
  EXPECT_EQ((first.at(30, 6).attr >> 4) & 7, 5);
  // The background window in listing colours.
  EXPECT_EQ(first.at(4, 3).attr, MakeAttr(kColours.ListingText, kColours.ListingBack));
}

TEST_F(ExchangeTest, ConversionShowsEachStoredCard) {
  test::WriteCardFile(dir_.path(), {});
  WriteBytes("in.csv", kFile3);
  CellBuffer last_shown;
  int cards_shown = 0;
  also_ = [&](const CellBuffer& cells) {
    // The window is known by two opposite corners of its frame, so screens from before it opens or
    // after it closes are not counted.
    if (cells.at(15, 4).ch == 201 && cells.at(65, 23).ch == 188) {  // the conversion window is up
      last_shown = cells;
      ++cards_shown;
    }
  };
  ImportName("in.csv");
  MapAllThirteen();
  term_.Wait(1).Key(' ');
  Import();
  // Opened, then one screen per card.
  EXPECT_EQ(cards_shown, 4);
  // Three cards of eight lines: the sixteen lines of the region scrolled to show the last 15
  // written, then the empty line the last line end made.
  auto region = [&](int y) {
    std::string l = HeadlessTerminal::LineOf(last_shown, y).substr(16, 47);
    // For a line of blanks the search gives npos, and adding 1 wraps that to 0, so the result is
    // an empty text.
    return l.substr(0, l.find_last_not_of(' ') + 1);
  };
  const std::vector<std::string> expected{
      "Address :",  "City,St.:BOSTON, MA  02110", "Notes 1 :", "Notes 2 :", "Notes 3 :", "Phone   :   Code:", "",
      "Name    :ROE, RICK ROE CO", "Address :", "City,St.:MIAMI, FL  33101", "Notes 1 :", "Notes 2 :", "Notes 3 :",
      "Phone   :(305)-   Code: Y", "", ""};
  // Each card takes eight lines, an empty one among them, so three cards make 24. The sixteen
  // lines of the region can hold only the end of these: the last seven of DOE, all eight of ROE
  // and the empty line.
  for (int y = 5; y <= 20; ++y) EXPECT_EQ(region(y), expected[static_cast<std::size_t>(y - 5)]) << "line " << y;
  // Columns 16 and 64 inside the frame are left alone.
  EXPECT_EQ(last_shown.at(16, 5).ch, ' ');
  EXPECT_EQ(last_shown.at(17, 5).attr, MakeAttr(kColours.ListingText, kColours.ListingBack));
  EXPECT_EQ(last_shown.at(15, 4).ch, 201);  // the conversion window's frame
}

// A long import is not shown card by card, but its last picture is the one a picture per card
// would end on, and every card is stored.
TEST_F(ExchangeTest, AManyCardConversionEndsOnTheLastCardStored) {
  test::WriteCardFile(dir_.path(), {});
  std::string lines;
  for (int i = 1; i <= 3000; ++i)
    lines += "\"L" + std::to_string(i) + "\",\"F\",\"\",\"\",\"\",\"Rome\",\"NY\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
  // The 3000 lines hold the same city and state but a different last name each, so the name on the
  // final screen tells which card it belongs to.
  WriteBytes("in.csv", lines);
  CellBuffer last_shown;
  int pictures = 0;
  also_ = [&](const CellBuffer& cells) {
    if (cells.at(15, 4).ch == 201 && cells.at(65, 23).ch == 188) {
      last_shown = cells;
      ++pictures;
    }
  };
  ImportName("in.csv");
  MapAllThirteen();
  term_.Wait(1).Key(' ');
  const auto start = std::chrono::steady_clock::now();
  Import();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Allows about twenty pictures a second, with room for rounding and for the first and last. A
  // run of under a second may show 20 * 2 + 2 = 42 of them, where one for each card would need
  // over 3000.
  EXPECT_LE(pictures, 20 * (int(seconds) + 2) + 2);
  auto region = [&](int y) {
    std::string l = HeadlessTerminal::LineOf(last_shown, y).substr(16, 47);
    return l.substr(0, l.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(region(4 + 8), "Name    :L3000, F");
  EXPECT_EQ(region(4 + 10), "City,St.:ROME, NY");
  EXPECT_EQ(region(5), "Address :");  // the card before, its last lines above
  EXPECT_EQ(test::StoredCards().size(), 3000u);
}

TEST_F(ExchangeTest, ALineShortOfTheMappedFieldsStopsTheImport) {
  test::WriteCardFile(dir_.path(), {kThree[1]});
  // Two positions get mapped and the third line has only one value. The import stops there, so the
  // good fourth line is not stored either.
  WriteBytes("in.csv", "\"a\",\"b\"\r\n\"c\",\"d\"\r\n\"e\"\r\n\"f\",\"g\"\r\n");
  ImportName("in.csv");
  Choose(1);
  Choose(2);
  StartConversion();
  term_.Key(' ');  // ends the notice
  // Two cards were stored before the stop: the rebuild puts them in the indexes.
  EXPECT_TRUE(Import());
  EXPECT_TRUE(term_.ScriptDone());
  // The card that was there before and the two from the lines ahead of the short one. What was
  // stored before the stop is not taken back.
  EXPECT_EQ(StoredMembers().size(), 3u);
  EXPECT_EQ(StoredMembers()[2], M({.last = "C", .first = "D"}));
  EXPECT_TRUE(ShownCentred(11, "You chose more fields than are in the import file!"));
  EXPECT_TRUE(ShownCentred(13, "Aborting Import Procedure"));
  EXPECT_FALSE(ShownAnywhere("Your data has been converted."));
  EXPECT_EQ(kit_.OpenWindowCount(), 0);
  // One beep is two tones, 800 Hz for 150 ms and 600 Hz for 100 ms, so the notice beeps twice.
  const std::vector<HeadlessTerminal::ToneRecord> two_beeps{{800, 150}, {600, 100}, {800, 150}, {600, 100}};
  EXPECT_EQ(term_.tones(), two_beeps);
  EXPECT_EQ(term_.sounds(), 2);
}

TEST_F(ExchangeTest, AShortFirstLineOrAnEmptyLineStoresNothing) {
  // The first file has one value for two mapped positions. The second has an empty line after a
  // good one, which stops the import although only one position is mapped. The third has a single
  // value of 300 characters, and nothing is stored from it.
  struct Case {
    std::string file;
    int mapped;
  } cases[] = {{"\"a\"\r\n", 2}, {"\"a\",\"b\"\r\n\r\n\"c\",\"d\"\r\n", 1}, {"\"" + std::string(300, 'x') + "\"\r\n", 1}};
  for (const Case& c : cases) {
    NewCardFile({});
    WriteBytes("in.csv", c.file);
    ImportName("in.csv");
    for (int e = 1; e <= c.mapped; ++e) Choose(e);
    StartConversion();
    term_.Wait(10000);  // the notice goes by itself
    const bool rebuild = Import();
    EXPECT_TRUE(term_.ScriptDone());
    // Only the second file has two line ends in a row. It is the one case that stores a card
    // before it stops, and so the one that asks for a rebuild.
    if (c.file.find("\r\n\r\n") != std::string::npos) {
      EXPECT_EQ(StoredMembers().size(), 1u);  // the line before the empty one
      EXPECT_TRUE(rebuild);
    } else {
      EXPECT_TRUE(StoredMembers().empty()) << c.file.substr(0, 20);
      EXPECT_FALSE(rebuild);
    }
  }
}

TEST_F(ExchangeTest, ImportsThatEndEarlyStoreNothingAndAskForNoRebuild) {
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    std::function<void(ExchangeTest&)> keys;
    int x, y;
    std::string text;  // shown
    // Whether card.bak is expected. The copy is made after the import file has passed its check
    // and before the first mapping question, so only the two cases that cancel at the pick list
    // leave one.
    bool backup;
  } cases[] = {
      {"Esc at the name", "", [](ExchangeTest& t) { t.term_.Wait(1).Text("in.csv").Key(kEsc); }, 12, 12,
       "Enter file to Import: in.csv", false},
      {"right button at the name", "", [](ExchangeTest& t) { t.term_.Wait(1).Ext(kRightButton); }, 12, 12,
       "Enter file to Import: ", false},
      {"missing file", "", [](ExchangeTest& t) { t.ImportName("none.csv"); t.term_.Key(' '); }, 40 - 11, 11,
       "That file is not found!", false},
      {"empty file", "\x1A", [](ExchangeTest& t) { t.ImportName("in.csv"); t.term_.Key(' '); }, 40 - 23, 11,
       "The import file is not a Comma Delimited file!", false},
      {"no quotes", "a,b,c\r\n", [](ExchangeTest& t) { t.ImportName("in.csv"); t.term_.Wait(10000); }, 40 - 12, 13,
       "Aborting Import procedure", false},
      {"Program Canceled", "\"a\"\r\n", [](ExchangeTest& t) { t.ImportName("in.csv"); t.Choose(1); t.term_.Wait(1).Key(kEsc).Key(' '); },
       40 - 8, 11, "Program Canceled", true},
      {"right button at the pick list", "\"a\"\r\n", [](ExchangeTest& t) { t.ImportName("in.csv"); t.term_.Wait(1).Ext(kRightButton).Key(' '); },
       40 - 11, 13, "press any key to return", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one folder. A card.bak or in.csv left from the case before would give a
    // false result in the next.
    fs::remove("card.bak");
    fs::remove("in.csv");
    NewCardFile({kThree[0]});
    const std::string before = FileBytes("card.dat");
    // An empty text in the table means that no file is made, so "\x1A" stands for a file that
    // exists with no bytes in it.
    if (!c.file.empty()) WriteBytes("in.csv", c.file == "\x1A" ? "" : c.file);
    // The screens of earlier cases are dropped, or a text shown by one of them could satisfy the
    // check of this one.
    screens_.clear();
    c.keys(*this);
    EXPECT_FALSE(Import());
    EXPECT_TRUE(term_.ScriptDone());
    EXPECT_TRUE(Shown(c.x, c.y, c.text));
    EXPECT_EQ(FileBytes("card.dat"), before);
    EXPECT_EQ(fs::exists("card.bak"), c.backup);
    EXPECT_EQ(kit_.OpenWindowCount(), 0);
  }
}

TEST_F(ExchangeTest, AFirstLineThatEndsWithAQuotePasses) {
  test::WriteCardFile(dir_.path(), {});
  // The line does not begin with a quote, but its last value ends with one, and that is enough.
  // The line "a,b,c" in the test before has no quotes and is turned away.
  WriteBytes("in.csv", "Name,\"x\"\r\n");
  ImportName("in.csv");
  StartConversion();
  term_.Wait(1).Key(' ');
  EXPECT_TRUE(Import());
  EXPECT_EQ(StoredMembers(), std::vector<std::string>{M({})});
}

TEST_F(ExchangeTest, AFailedBackupHaltsTheProgram) {
  test::WriteCardFile(dir_.path(), {kThree[0]});
  // A directory of that name stands where the backup has to go, so the copy cannot be put in
  // place.
  fs::create_directory("card.bak");
  WriteBytes("in.csv", kFile3);
  ImportName("in.csv");
  try {
    // The halt comes as ProgramAbort, so the call is made directly and any return from it is a
    // failure. The card file must still hold its one card.
    app_.exchange.ImportCards();
    FAIL() << "the import went on without its backup";
  } catch (const ProgramAbort&) {
  }
  EXPECT_TRUE(ShownCentred(11, "*** Backup failed ***"));
  EXPECT_TRUE(ShownCentred(13, "Halting program!"));
  EXPECT_EQ(term_.tones().size(), 6u);  // three beeps of two tones
  EXPECT_EQ(term_.sounds(), 3);
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(ExchangeTest, AMissingCardFileIsCreatedWithoutABackup) {
  // No card file is written first. With no card.dat there is nothing to back up, and all the cards
  // counted in the summary come from the import.
  WriteBytes("in.csv", kFile3);
  ImportName("in.csv");
  Choose(1);
  StartConversion();
  term_.Wait(1).Key(' ');
  EXPECT_TRUE(Import());
  EXPECT_FALSE(fs::exists("card.bak"));
  EXPECT_EQ(StoredMembers(), (std::vector<std::string>{M({.last = "SMITH, JR."}), M({.last = "DOE"}), M({.last = "ROE"})}));
  EXPECT_TRUE(ShownCentred(11, " There are 3 records in your data file"));
}

std::string Repeated(std::string_view text, int times) {
  std::string out;
  // Repeats a text of several bytes, such as a two-byte "é", which the fill constructor of
  // std::string cannot do because it repeats a single char.
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The text of a file: a byte-order mark is skipped; a file that is well-formed UTF-8 with
// characters beyond ASCII is read as UTF-8 in the PC character set; any other file byte for byte.
TEST_F(ExchangeTest, AnImportFileIsReadInItsOwnEncoding) {
  struct Case {
    const char* what;
    std::string file;
    std::string last, first;
  };
  // Some literals are split before an "e", as in "\xA9" "e", because a hex escape would take that
  // letter as another digit. In UTF-8, C3 9C is Ü and becomes 9A in the PC character set. In the
  // case that is not quite UTF-8, a lone 81 makes the whole file count as plain bytes, so C3 9C
  // stays two characters. In the long line the first "é" of the third value starts at byte 15, so
  // one of them has its two bytes at 65535 and 65536, on either side of the 64 KiB edge.
  const Case cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF\"Doe\",\"Jane\"\r\n", "DOE", "JANE"},
      {"UTF-8 with a mark", "\xEF\xBB\xBF\"M\xC3\x9CLLER\",\"J\xC3\xBCrgen\"\r\n", "M\x9ALLER", "J\x81RGEN"},
      {"UTF-8 without a mark", "\"Doe\",\"Jane\"\r\n\"M\xC3\x9CLLER\",\"Ren\xC3\xA9" "e\"\r\n", "M\x9ALLER", "REN\x82" "E"},
      {"the PC character set", "\"M\x9ALLER\",\"J\x81rgen\"\r\n", "M\x9ALLER", "J\x81RGEN"},
      {"not quite UTF-8", "\"M\xC3\x9CLLER\",\"\x81\"\r\n", "M\xC3\x9CLLER", "\x81"},
      // A long line is looked at in pieces of 64 KiB: the first piece ends inside an "é".
      {"UTF-8 across the pieces of a long line",
       "\"Doe\",\"Jane\"\r\n\"Ren\xC3\xA9" "e\",\"Jo\",\"" + Repeated("\xC3\xA9", 40000) + "\"\r\n", "REN\x82" "E",
       "JO"},
      // Of a line longer than 4 MiB the rest is read over: the next line is a line of its own.
      {"a line longer than is kept",
       "\"Doe\",\"Jane\"\r\n\"Zed\",\"Al\",\"" + std::string(5 << 20, 'x') + "\"\r\n\"Roe\",\"Bo\"\r\n", "ROE", "BO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteCardFile(dir_.path(), {});
    WriteBytes("in.csv", c.file);
    ImportName("in.csv");
    Choose(1);
    Choose(2);
    Choose(15);
    term_.Wait(1).Key(' ');  // the summary
    EXPECT_TRUE(Import());
    std::vector<std::pair<RecordNumber, CardRecord>> stored = Stored();
    ASSERT_FALSE(stored.empty());
    // The last record is looked at because the line of interest comes last in each file. After the
    // overlong line this shows that ROE was read from the start of its own line.
    EXPECT_EQ(stored.back().second.LastName.str(), c.last);
    EXPECT_EQ(stored.back().second.FirstName.str(), c.first);
  }
}

TEST_F(ExchangeTest, TheSummaryCountsTheCardsNotTheRecordNumbers) {
  test::WriteCardFile(dir_.path(), {kThree[0], kThree[1], kThree[2]});
  // Leaves two cards of the three. With three more from the import the file holds 5, and the
  // deleted record must not be counted.
  app_.cardfile.DeleteCard(2, app_.cardfile.GetCard(2));
  WriteBytes("in.csv", "\"Doe\"\r\n\"Roe\"\r\n\"Poe\"\r\n");
  ImportName("in.csv");
  Choose(1);
  Choose(15);
  term_.Wait(1).Key(' ');
  EXPECT_TRUE(Import());
  EXPECT_EQ(Stored().size(), 5u);
  EXPECT_TRUE(ShownCentred(10, " 3 records were processed."));
  EXPECT_TRUE(ShownCentred(11, " There are 5 records in your data file"));
}

TEST_F(ExchangeTest, ExportedCardsComeBackInCapitalsWithoutTheirPunctuation) {
  const std::vector<CardRecord> cards{
      Card{.last = "o'neil", .first = "ann", .company = "a, b & c", .addr1 = "1 main", .city = "rome", .state = "ny",
           .zip = "123456789", .phone = "2125551234", .note1 = "x", .note2 = "y", .note3 = "z", .code = "q",
           .tagged = true},
      Card{.last = "EMPTY"},
  };
  test::WriteCardFile(dir_.path(), cards);
  ExportKeys('A', 0);
  AcceptNameAndNotice();
  term_.Key(' ');
  Export();
  // The import reads the very file the export has just written, under its preset name and with the
  // fields in the same order.
  ImportName("QDRDATA.TXT");
  MapAllThirteen();
  term_.Wait(1).Key(' ');
  EXPECT_TRUE(Import());
  const auto stored = StoredMembers();
  ASSERT_EQ(stored.size(), 4u);
  // Records 1 and 2 are the cards that were there before. The file was written in last name order,
  // so EMPTY comes back ahead of O'NEIL.
  EXPECT_EQ(stored[2], M({.last = "EMPTY"}));
  // The zip code and phone were written with punctuation and come back as bare digits. The card
  // was tagged, but the tag is not in the file, so the copy has 0.
  EXPECT_EQ(stored[3], "O'NEIL|ANN|A, B & C|1 MAIN||ROME|NY|123456789|2125551234|X|Y|Z|Q|0");
  EXPECT_TRUE(ShownCentred(10, " 2 records were processed."));
}

TEST_F(ExchangeTest, MonochromeScreenUsesPromptColoursBehindTheImport) {
  term_.SetColour(false);
  // The fixture's application chose its colours when it was built. A second terminal, kit and
  // application are made so that the choice falls on a monochrome screen.
  HeadlessTerminal mono(false);
  ScreenKit kit(mono);
  Application app(kit);
  app.cardfile.SetMaxOpenFiles(4);
  app.ChooseColourScheme();
  test::WriteCardFile(dir_.path(), {});
  mono.Wait(1).Key(kEsc);
  CellBuffer behind;
  bool seen = false;
  mono.SetPresentHook([&](const CellBuffer& cells) {
    // Only the first screen with the question is kept. The cell checked later lies well above the
    // question, in the window behind it.
    if (!seen && HeadlessTerminal::LineOf(cells, 12).find("Enter file to Import") != std::string::npos) {
      behind = cells;
      seen = true;
    }
  });
  EXPECT_FALSE(app.exchange.ImportCards());
  ASSERT_TRUE(seen);
  const ColourScheme m = SchemeFor(false);
  EXPECT_EQ(behind.at(5, 4).attr, MakeAttr(m.PromptText, m.PromptBack));
  // The fixture's Close() works on its own application, so this one has to close its files itself.
  app.cardfile.CloseAll();
}

}  // namespace
}  // namespace qb
