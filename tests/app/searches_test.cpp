/*
 * Drives the Search menu and search mode through a scripted terminal and checks the screen, the
 * stored cards and the list files left behind. A test first queues keys with the fixture's
 * helpers, mixes in callbacks that read the screen, and then calls RunApp, which plays the script;
 * the results are unset before that call. Parameter tables cover searches that find cards, find
 * none, are cancelled, or meet a menu key, while single tests follow tagging, editing, deleting,
 * saving and quitting. Many expectations rest on one difference: the result list stops at its
 * ends, the browse list wraps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <algorithm>
#include <string>
#include <vector>

#include "app_harness.h"
#include "platform/signals.h"
#include "store/record_store.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

// Esc and the control letters go in through Key; arrows, paging, mouse, function and Alt codes go
// through Ext.
constexpr std::uint8_t kEsc = 27, kRightButton = 132, kUp = 200, kDown = 208, kPgUp = 201, kPgDn = 209;
constexpr std::uint8_t kMouseUp = 128, kMouseDown = 129, kF10 = 196, kAltS = 159;
constexpr std::uint8_t kCtrlD = 4, kCtrlE = 5, kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlT = 20;
// 160 has two meanings here: sent while a card is edited it empties the field, sent in search mode
// it is the Delete menu key of the notice table.
constexpr std::uint8_t kCtrlHome = 247, kCtrlEnd = 245, kClearField = 160;

// The card file of most tests. In last-name order: ZOE ADAMS, BOB ADAMSKI, ANN ADAMSON, CY BAKER,
// DEE CLARK, EVE YOUNG; EVE YOUNG has every other member empty.
const std::vector<Card> kCards = {
    {.last = "ADAMS", .first = "ZOE", .company = "ACME", .addr1 = "12 OAK ST", .city = "SPRINGFIELD", .state = "IL",
     .zip = "627011234", .phone = "2175551234", .note1 = "LIKES CATS", .code = "A"},
    {.last = "ADAMSON", .first = "ANN", .company = "BETA CO", .addr1 = "9 ELM AVE", .city = "CHICAGO", .state = "IL",
     .zip = "60601", .phone = "3125550000", .note1 = "OWES MONEY", .code = "B"},
    {.last = "ADAMSKI", .first = "BOB", .company = "ACME WIDGETS", .addr1 = "400 OAK RD", .city = "WEST SPRINGFIELD",
     .state = "MA", .zip = "01089", .phone = "2175559999", .note1 = "CATS AND DOGS", .code = "A"},
    {.last = "BAKER", .first = "CY", .company = "ZETA", .addr1 = "1 MAIN ST", .city = "SALEM", .state = "OR",
     .zip = "97301", .phone = "5035551111", .note1 = "NOTHING", .code = "C"},
    {.last = "CLARK", .first = "DEE", .company = "ACORN", .addr1 = "77 OAKLAND", .city = "SPRINGFIELD", .state = "IL",
     .zip = "627019999", .phone = "2175550000", .note1 = "BOBCATS", .code = "A"},
    {.last = "YOUNG", .first = "EVE"},
};
// K sorts before O, so ADAMSKI precedes ADAMSON, while kCards is typed the other way round. A list
// left in typing order would therefore fail.
const std::vector<std::string> kLastNameOrder = {"ZOE ADAMS", "BOB ADAMSKI", "ANN ADAMSON",
                                                 "CY BAKER",  "DEE CLARK",   "EVE YOUNG"};

// Mirrors the wrap of the browse list: EVE YOUNG at index 5 gives (5 + 1) % 6 = 0, so ZOE ADAMS. A
// name that isn't in the list yields "?", which equals no card and makes the caller's expectation
// fail.
std::string NextInLastNameOrder(const std::string& card) {
  for (std::size_t i = 0; i < kLastNameOrder.size(); ++i)
    if (kLastNameOrder[i] == card) return kLastNameOrder[(i + 1) % kLastNameOrder.size()];
  return "?";
}

class SearchTest : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  // From the empty-file menu into Add mode, the cards, Esc: browse mode shows the last card added
  // and BrowseList stands on its last entry.
  void StartWithCards(const std::vector<Card>& cards = kCards) {
    term_.Key(13);
    for (const Card& c : cards) test::TypeCard(term_, c);
    term_.Key(kEsc);
  }
  // Browse mode: ZOE ADAMS and ANN ADAMSON tagged, ZOE ADAMS on display.
  void TagZoeAndAnn() {
    // Counts on the list standing on its last entry, as StartWithCards leaves it. Down wraps from
    // EVE YOUNG to ZOE ADAMS, two more pass BOB ADAMSKI and reach ANN ADAMSON, and two Ups return.
    // From another starting entry the same keys would tag other cards.
    term_.Ext(kDown).Key(kCtrlT).Ext(kDown).Ext(kDown).Key(kCtrlT).Ext(kUp).Ext(kUp);
  }
  // Opens the Search menu and picks its line by hot letter.
  void Search(char letter) { term_.Ext(kAltS).Key(static_cast<std::uint8_t>(letter)); }
  // Types each text and ends it with Enter.
  void Texts(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) term_.Text(t).Key(13);
  }
  std::string Shown() const {
    return test::FieldText(term_, 23, 9, 25) + " " + test::FieldText(term_, 23, 10, 25);
  }
  // Records the card on display when the script reaches this point.
  void Look() { term_.Then([this] { seen_.push_back(Shown()); }); }
  // The callback keeps a reference to into and runs inside RunApp, so the variable has to outlive
  // that call.
  void LookAt(std::string& into) { term_.Then([this, &into] { into = Shown(); }); }
  void Quit() { term_.Key(kCtrlQ); }
  // The text centred on line y, as it stands there, and whether it is in error colours.
  bool CentredInErrorColours(int y, const std::string& text) {
    // Half the length is rounded down: the ten characters of "2 Matches." start at column 35.
    // Since the position follows from the full text, the same words with a listing title after
    // them start further left and don't match. Colours are read from the first character's cell.
    int x = 40 - static_cast<int>(text.size()) / 2;
    return term_.TextAt(x, y, static_cast<int>(text.size())) == text && term_.Fg(x, y) == 15 && term_.Bg(x, y) == 4;
  }
  // Long lists are seen to keep one .LRF file each in the current directory while they exist, so
  // tests expect zero after the program ends.
  std::size_t ListFilesLeft() const {
    std::size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(".")) n += e.path().extension() == ".LRF";
    return n;
  }

  TempDir dir_;
  HeadlessTerminal term_;
  std::vector<std::string> seen_;
};

// ---- Each family finds the right cards in the right order ----

struct FindCase {
  const char* label;
  char letter;                     // the Search menu line
  // When empty, the menu line asks nothing, and the test skips the answer, prompt, position and
  // first_shown, which may then hold zeros.
  std::vector<std::string> texts;  // typed, each ended with Enter
  std::uint8_t answer;             // the key at the tagged question
  std::string prompt;              // on line 6 while the texts are read
  int x, y, width;                 // where the first text is typed, and its most characters
  std::string first_shown;         // what that field shows (the text as read)
  std::vector<std::string> found;  // the cards of the result in order
  // Blanks at the end count, as the line is centred by its full length: "3 Matches.  Listing by
  // Name " has 28 characters and starts at column 26; without the last blank it would be looked
  // for at column 27.
  std::string count_line;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one SearchTest already has.
class FindsCards : public SearchTest, public testing::WithParamInterface<FindCase> {};

// Runs one search, walks its result to the end, returns to browse mode and steps once more. ZOE
// ADAMS and ANN ADAMSON are tagged beforehand, so the same data serves 'n', which ignores tags,
// and 'y', which limits the result to those two.
TEST_P(FindsCards, InTheirOrderWithTheCountLine) {
  const FindCase& c = GetParam();
  StartWithCards();
  TagZoeAndAnn();
  Search(c.letter);
  std::string prompt_text, typed;
  int prompt_fg = -1, prompt_bg = -1;
  if (!c.texts.empty()) {
    // Enter is held back until the callback has read the prompt and the field, because it moves
    // the program on to the next question.
    term_.Text(c.texts[0]);
    term_.Then([&] {
      int x = 40 - static_cast<int>(c.prompt.size()) / 2;
      prompt_text = term_.TextAt(x, 6, static_cast<int>(c.prompt.size()));
      prompt_fg = term_.Fg(x, 6);
      prompt_bg = term_.Bg(x, 6);
      typed = test::FieldText(term_, c.x, c.y, c.width);
    });
    term_.Key(13);
    Texts({c.texts.begin() + 1, c.texts.end()});
    term_.Key(c.answer);
  }
  bool count_line_ok = false;
  std::string line6;
  term_.Then([&] {
    count_line_ok = CentredInErrorColours(6, c.count_line);
    line6 = test::Trimmed(term_, 6);
  });
  Look();
  // Takes one Down more than is needed to reach the last card. With three found, four Looks are
  // stored and the fourth repeats the third card, which shows that the list stops instead of
  // wrapping.
  for (std::size_t i = 0; i < c.found.size(); ++i) {
    term_.Ext(kDown);
    Look();
  }
  term_.Key(kEsc);  // back in browse mode on the last card of the result
  std::string title, after;
  term_.Then([&] { title = test::Trimmed(term_, 6); });
  term_.Ext(kDown);
  LookAt(after);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  if (!c.texts.empty()) {
    EXPECT_EQ(prompt_text, c.prompt);
    EXPECT_EQ(prompt_fg, 14);
    EXPECT_EQ(prompt_bg, 1);
    EXPECT_EQ(typed, c.first_shown);
  }
  EXPECT_TRUE(count_line_ok) << line6;
  std::vector<std::string> expected = c.found;
  expected.push_back(c.found.back());  // Down on the last card shows it again
  EXPECT_EQ(seen_, expected);
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  // Down now follows the browse list and not the order of the result: the "adams" name search ends
  // on ZOE ADAMS, and the next card must be BOB ADAMSKI. A case needs at least one found card, as
  // back() is used here.
  EXPECT_EQ(after, NextInLastNameOrder(c.found.back()));
  EXPECT_EQ(ListFilesLeft(), 0u);
  EXPECT_EQ(test::CheckIndexes(), "");
}

const std::vector<std::string> kAllByFirstName = {"ANN ADAMSON", "BOB ADAMSKI", "CY BAKER",
                                                  "DEE CLARK",   "EVE YOUNG",   "ZOE ADAMS"};

// Company, city and name texts match from the start of the field, so SPRINGFIELD leaves out WEST
// SPRINGFIELD. Note and address texts match anywhere: CATS is found in BOBCATS, OAK in OAKLAND. A
// zip compares five digits, so 62701 finds both 627011234 and 627019999. Typed letters come back
// in upper case. Name searches are ordered by first name, and empty texts there find every card,
// as they do in the code and note search. The lambda turns labels into test names, so a label must
// be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Families, FindsCards,
    testing::Values(
        FindCase{"NameByLastNamePrefixInFirstNameOrder", 'a', {"", "adams"}, 'n', "Enter the name to recall: ", 23,
                 9, 25, "", {"ANN ADAMSON", "BOB ADAMSKI", "ZOE ADAMS"}, "3 Matches.  Listing by Name "},
        FindCase{"NameBothEmptyFindsEveryCard", 'a', {"", ""}, 'n', "Enter the name to recall: ", 23, 9, 25, "",
                 kAllByFirstName, "6 Matches.  Listing by Name "},
        FindCase{"NameByFirstNamePrefix", 'a', {"b", ""}, 'n', "Enter the name to recall: ", 23, 9, 25, "B",
                 {"BOB ADAMSKI"}, "1 Matches.  Listing by Name "},
        FindCase{"NameTaggedOnlyKeepsFirstNameOrder", 'a', {"", ""}, 'y', "Enter the name to recall: ", 23, 9, 25, "",
                 {"ANN ADAMSON", "ZOE ADAMS"}, "2 Matches.  Listing by Name "},
        FindCase{"CompanyPrefix", 'b', {"acme"}, 'n', "Enter the Company name to recall: ", 23, 11, 35, "ACME",
                 {"ZOE ADAMS", "BOB ADAMSKI"}, "2 Matches.  Listing by Company "},
        FindCase{"CompanyShortPrefix", 'b', {"AC"}, 'n', "Enter the Company name to recall: ", 23, 11, 35, "AC",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Company "},
        FindCase{"CityPrefixNotInside", 'c', {"springfield"}, 'n', "Enter the City to recall: ", 23, 15, 20,
                 "SPRINGFIELD", {"ZOE ADAMS", "DEE CLARK"}, "2 Matches.  Listing by City of SPRINGFIELD"},
        FindCase{"CityTaggedOnly", 'c', {"SPRING"}, 'Y', "Enter the City to recall: ", 23, 15, 20, "SPRING",
                 {"ZOE ADAMS"}, "1 Matches.  Listing by City of SPRING"},
        FindCase{"CityEnterTakesTheHighlightedNo", 'c', {"SPRING"}, 13, "Enter the City to recall: ", 23, 15, 20,
                 "SPRING", {"ZOE ADAMS", "DEE CLARK"}, "2 Matches.  Listing by City of SPRING"},
        FindCase{"State", 'd', {"il"}, 'n', "Enter the State to recall: ", 50, 15, 2, "IL",
                 {"ZOE ADAMS", "ANN ADAMSON", "DEE CLARK"}, "3 Matches.  Listing by State of IL"},
        FindCase{"ZipFiveDigitsWhateverTheLastFour", 'e', {"62701"}, 'n', "Enter the Zip Code to recall: ", 60, 15, 5,
                 "62701", {"ZOE ADAMS", "DEE CLARK"}, "2 Matches.  Listing by Zip 62701"},
        FindCase{"ZipReadsAtMostFiveCharacters", 'e', {"627011"}, 'n', "Enter the Zip Code to recall: ", 60, 15, 5,
                 "62701", {"ZOE ADAMS", "DEE CLARK"}, "2 Matches.  Listing by Zip 62701"},
        FindCase{"Code", 'f', {"a"}, 'n', "Enter the Code to recall: ", 56, 10, 1, "A",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Code A"},
        FindCase{"NoteAnywhereInTheLine", 'g', {"cats"}, 'n', "Enter Note string to recall: ", 23, 17, 47, "CATS",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Notes"},
        FindCase{"NoteTaggedOnly", 'g', {"CATS"}, 'y', "Enter Note string to recall: ", 23, 17, 47, "CATS",
                 {"ZOE ADAMS"}, "1 Matches.  Listing by Notes"},
        FindCase{"AreaCode", 'h', {"217"}, 'n', "Enter Area Code # to recall: ", 57, 9, 3, "217",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Area Code"},
        FindCase{"AddressAnywhereInTheLine", 'i', {"oak"}, 'n', "Enter Address to recall: ", 23, 13, 35, "OAK",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Address"},
        FindCase{"AllTaggedInLastNameOrder", 'j', {}, 0, "", 0, 0, 0, "", {"ZOE ADAMS", "ANN ADAMSON"},
                 "2 Matches. Listing all Tagged cards"},
        FindCase{"CodeAndNote", 'k', {"a", "cats"}, 'n', "Enter the Search Strings to recall: ", 56, 10, 1, "A",
                 {"ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK"}, "3 Matches.  Listing by Combination Search"},
        FindCase{"CodeAndNoteNarrowed", 'k', {"A", "DOG"}, 'n', "Enter the Search Strings to recall: ", 56, 10, 1, "A",
                 {"BOB ADAMSKI"}, "1 Matches.  Listing by Combination Search"},
        FindCase{"CodeAloneWithAnEmptyNote", 'k', {"B", ""}, 'n', "Enter the Search Strings to recall: ", 56, 10, 1,
                 "B", {"ANN ADAMSON"}, "1 Matches.  Listing by Combination Search"},
        FindCase{"CodeAndNoteBothEmptyFindEveryCard", 'k', {"", ""}, 'n', "Enter the Search Strings to recall: ", 56,
                 10, 1, "", kLastNameOrder, "6 Matches.  Listing by Combination Search"}),
    [](const testing::TestParamInfo<FindCase>& p) { return std::string(p.param.label); });

// ---- Nothing found ----

struct NotFoundCase {
  const char* label;
  char letter;
  std::vector<std::string> texts;
  // False just for the all-tagged line, which goes straight to its message; the other lines put
  // the question before they report that nothing matched.
  bool asks_tagged;
  int window_left;  // the not-found window spans lines 10-14 from this column
  std::string message;
};

void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.label; }

class FindsNothing : public SearchTest, public testing::WithParamInterface<NotFoundCase> {};

// Starts from a card in the middle of the file, so a failed search that jumped to the first or
// last entry would be noticed. Both the display and the place in the browse list must survive:
// Down has to lead from BOB ADAMSKI to ANN ADAMSON.
TEST_P(FindsNothing, ShowsTheMessageAndKeepsTheCardShownBefore) {
  const NotFoundCase& c = GetParam();
  StartWithCards();
  term_.Ext(kDown).Ext(kDown);  // BOB ADAMSKI
  std::string before, after, title;
  LookAt(before);
  Search(c.letter);
  Texts(c.texts);
  bool question = false;
  if (c.asks_tagged) {
    term_.Then([&] { question = test::Trimmed(term_, 12).find("Limit search to Tagged Cards only? ") != std::string::npos; });
    term_.Key('n');
  }
  bool message_ok = false, frame_ok = false;
  std::string line12;
  term_.Then([&] {
    message_ok = CentredInErrorColours(12, c.message);
    // 0xC9 is the upper left double-line corner in code page 437. The colours are taken one cell
    // inside the frame.
    frame_ok = term_.TextAt(c.window_left, 10, 1) == "\xC9" && term_.Fg(c.window_left + 1, 11) == 15 &&
               term_.Bg(c.window_left + 1, 11) == 4;
    line12 = test::Trimmed(term_, 12);
  });
  term_.Key(' ');  // ends the wait
  LookAt(after);
  term_.Then([&] { title = test::Trimmed(term_, 6); });
  term_.Ext(kDown);
  Look();
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(question, c.asks_tagged);
  EXPECT_TRUE(message_ok) << line12;
  EXPECT_TRUE(frame_ok);
  EXPECT_EQ(after, before);
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  EXPECT_EQ(seen_, std::vector<std::string>{"ANN ADAMSON"});  // Down goes on from the card shown before
  EXPECT_EQ(ListFilesLeft(), 0u);
}

// Empty texts find nothing in these families, even for the company, where EVE YOUNG has an empty
// field too. The name search and the code and note search differ: there an empty text matches. C
// with CATS fails because CY BAKER has the code but the note NOTHING, so both conditions must
// hold. The name message joins both texts as AL NOBODY.
INSTANTIATE_TEST_SUITE_P(
    Families, FindsNothing,
    testing::Values(NotFoundCase{"City", 'c', {"boston"}, true, 10, "Sorry, BOSTON was not found!"},
                    NotFoundCase{"EmptyCityAfterTheQuestion", 'c', {""}, true, 10, "Sorry,  was not found!"},
                    NotFoundCase{"EmptyCompanyWithACardWithoutOne", 'b', {""}, true, 10, "Sorry,  was not found!"},
                    NotFoundCase{"State", 'd', {"TX"}, true, 20, "Sorry, TX was not found!"},
                    NotFoundCase{"Zip", 'e', {"99999"}, true, 20, "Sorry, 99999 was not found!"},
                    NotFoundCase{"Code", 'f', {"Z"}, true, 20, "Sorry, Z was not found!"},
                    NotFoundCase{"Note", 'g', {"parrot"}, true, 8, "PARROT not found!"},
                    NotFoundCase{"EmptyNote", 'g', {""}, true, 8, " not found!"},
                    NotFoundCase{"AreaCode", 'h', {"999"}, true, 8, "Area Code # 999 not found!"},
                    NotFoundCase{"EmptyAreaCode", 'h', {""}, true, 8, "Area Code #  not found!"},
                    NotFoundCase{"EmptyAddress", 'i', {""}, true, 8, " not found!"},
                    NotFoundCase{"Name", 'a', {"al", "nobody"}, true, 5, "Sorry, AL NOBODY not found"},
                    NotFoundCase{"NoTaggedCards", 'j', {}, false, 20, "Sorry, but no cards are Tagged!"},
                    NotFoundCase{"CodeAndNote", 'k', {"C", "CATS"}, true, 5,
                                 "Sorry, your search string was not found!"}),
    [](const testing::TestParamInfo<NotFoundCase>& p) { return std::string(p.param.label); });

// SALEM does match a card; the tag filter alone empties the result, and the message is the same as
// for a city that isn't on file.
TEST_F(SearchTest, TaggedOnlyWithNoTaggedMatchIsNotFound) {
  StartWithCards();
  TagZoeAndAnn();
  Search('c');
  Texts({"SALEM"});  // CY BAKER, not tagged
  term_.Key('y');
  std::string line12;
  term_.Then([&] { line12 = test::Trimmed(term_, 12); });
  term_.Key(' ');
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_NE(line12.find("Sorry, SALEM was not found!"), std::string::npos) << line12;
}

// ---- Leaving at a question ----

struct CancelCase {
  const char* label;
  char letter;
  std::vector<std::string> texts;  // typed and ended with Enter before the cancelling key
  std::string partial;             // typed before the cancelling key
  std::uint8_t key;
  bool extended;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.label; }

class Cancels : public SearchTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(Cancels, WithoutAMessageAndTheCardShownBeforeStays) {
  const CancelCase& c = GetParam();
  StartWithCards();
  term_.Ext(kDown).Ext(kDown).Ext(kDown);  // ANN ADAMSON
  std::string before, after, title;
  LookAt(before);
  bool message = false;
  term_.SetPresentHook([&](const CellBuffer& cells) {
    std::string l = HeadlessTerminal::LineOf(cells, 12);
    message = message || l.find("not found") != std::string::npos || l.find("Matches") != std::string::npos ||
              HeadlessTerminal::LineOf(cells, 6).find("Matches") != std::string::npos;
  });
  Search(c.letter);
  Texts(c.texts);
  term_.Text(c.partial);
  if (c.extended) term_.Ext(c.key);
  else term_.Key(c.key);
  LookAt(after);
  term_.Then([&] { title = test::Trimmed(term_, 6); });
  term_.Ext(kDown);
  Look();
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_FALSE(message);
  EXPECT_EQ(after, before);
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  // CY BAKER follows ANN ADAMSON in the browse list, so the cancelled search hasn't moved its
  // position.
  EXPECT_EQ(seen_, std::vector<std::string>{"CY BAKER"});
  EXPECT_EQ(ListFilesLeft(), 0u);
  EXPECT_EQ(test::CheckIndexes(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Questions, Cancels,
    testing::Values(CancelCase{"EscAtTheText", 'c', {}, "SPRING", kEsc, false},
                    CancelCase{"RightButtonAtTheText", 'g', {}, "CATS", kRightButton, true},
                    CancelCase{"EscAtTheTaggedQuestion", 'c', {"SPRINGFIELD"}, "", kEsc, false},
                    CancelCase{"RightButtonAtTheTaggedQuestion", 'h', {"217"}, "", kRightButton, true},
                    CancelCase{"EscAtTheFirstName", 'a', {}, "ZOE", kEsc, false},
                    CancelCase{"EscAtTheLastName", 'a', {"ZOE"}, "AD", kEsc, false},
                    CancelCase{"EscAtTheNote", 'k', {"A"}, "CATS", kEsc, false},
                    CancelCase{"EscAtTheCombinationQuestion", 'k', {"A", "CATS"}, "", kEsc, false}),
    [](const testing::TestParamInfo<CancelCase>& p) { return std::string(p.param.label); });

// ---- Search mode ----

TEST_F(SearchTest, PagingStopsAtBothEndsAndBrowseGoesOnFromTheCardLeft) {
  StartWithCards();
  Search('i');
  Texts({"OAK"});
  term_.Key('n');  // ZOE ADAMS, BOB ADAMSKI, DEE CLARK
  Look();
  // PgDn, PgUp and the mouse codes move by one card just as Down and Up do. The first Up stays on
  // ZOE ADAMS; the walk then goes over BOB to DEE, stays there twice, returns over BOB to ZOE and
  // stays there twice.
  for (std::uint8_t k : {kUp, kDown, kPgDn, kMouseDown, kDown, kPgUp, kMouseUp, kUp, kUp}) {
    term_.Ext(k);
    Look();
  }
  term_.Key('d');  // letters mean nothing in search mode
  Look();
  term_.Key(kEsc);  // on ZOE ADAMS, the first card of the whole file
  term_.Ext(kDown);
  Look();
  // The first Up goes back to ZOE ADAMS, the second wraps to EVE YOUNG, which the result list
  // didn't do with the same key.
  term_.Ext(kUp).Ext(kUp);
  Look();
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(seen_, (std::vector<std::string>{"ZOE ADAMS", "ZOE ADAMS", "BOB ADAMSKI", "DEE CLARK", "DEE CLARK",
                                             "DEE CLARK", "BOB ADAMSKI", "ZOE ADAMS", "ZOE ADAMS", "ZOE ADAMS",
                                             "ZOE ADAMS", "BOB ADAMSKI", "EVE YOUNG"}));
}

TEST_F(SearchTest, TaggingInSearchMode) {
  StartWithCards();
  Search('h');
  Texts({"217"});
  term_.Key('n');  // ZOE ADAMS, BOB ADAMSKI, DEE CLARK
  std::string mark_on, mark_off;
  // Ctrl+T toggles: the first press sets the mark on ZOE ADAMS and the second clears it, so no
  // card is tagged when Ctrl+Home runs and the stored marks come from that command.
  term_.Key(kCtrlT);
  term_.Then([&] { mark_on = term_.TextAt(11, 20, 10); });
  term_.Key(kCtrlT);
  term_.Then([&] { mark_off = term_.TextAt(11, 20, 10); });
  bool tag_window = false, untag_window = false, retag_window = false;
  // A wait window may be gone once the command has finished, so frames are watched instead of the
  // screen afterwards. The other two flags make sure Ctrl+Home doesn't put up the text of the
  // untag or retag command.
  term_.SetPresentHook([&](const CellBuffer& cells) {
    std::string l11 = HeadlessTerminal::LineOf(cells, 11), l13 = HeadlessTerminal::LineOf(cells, 13);
    tag_window = tag_window || (l11.find("Please Wait!") != std::string::npos &&
                                l13.find("Tagging cards in current list!") != std::string::npos);
    untag_window = untag_window || l13.find("Removing tags from cards in current list!") != std::string::npos;
    retag_window = retag_window || (l11.find("Removing Tags from ALL cards") != std::string::npos &&
                                    l13.find("and Re-Tagging current list") != std::string::npos);
  });
  term_.Ext(kCtrlHome);  // all three tagged; SearchList stands on its last entry
  std::string shown_after_all;
  LookAt(shown_after_all);
  // The display still has ZOE ADAMS, but paging starts from the list position: one step up from
  // DEE CLARK, the third entry, is BOB ADAMSKI.
  term_.Ext(kUp);  // the last card but one
  Look();
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(mark_on, "* Tagged *");
  EXPECT_EQ(mark_off, std::string(10, ' '));
  EXPECT_TRUE(tag_window);
  EXPECT_FALSE(untag_window);
  EXPECT_FALSE(retag_window);
  EXPECT_EQ(shown_after_all, "ZOE ADAMS");
  EXPECT_EQ(seen_, std::vector<std::string>{"BOB ADAMSKI"});
  for (auto& [r, c] : test::StoredCards())
    EXPECT_EQ(c.TagMark, c.Phone.str().starts_with("217") ? 1 : 0) << c.LastName.str();
  EXPECT_EQ(test::CheckIndexes(), "");
}

// Starts from six tagged cards so that the ones outside the result have a mark to lose. CATS finds
// three; ANN ADAMSON, CY BAKER and EVE YOUNG must keep theirs after Ctrl+End.
TEST_F(SearchTest, UntagAllTouchesOnlyTheCardsFound) {
  StartWithCards();
  term_.Ext(kCtrlHome);  // browse mode: every card tagged
  Search('g');
  Texts({"CATS"});
  term_.Key('n');
  term_.Ext(kCtrlEnd);
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  for (auto& [r, c] : test::StoredCards())
    EXPECT_EQ(c.TagMark, c.Note1.str().find("CATS") == std::string::npos ? 1 : 0) << c.LastName.str();
  EXPECT_EQ(test::CheckIndexes(), "");
}

// Before Ctrl+R the tags are on ZOE ADAMS, ANN ADAMSON and CY BAKER. The IL result has to take one
// away (CY BAKER) and add one (DEE CLARK), so neither plain tagging nor plain untagging would
// pass. The all-tagged search afterwards reads the new marks within the same run.
TEST_F(SearchTest, RetagLeavesExactlyTheResultTaggedAndAllTaggedListsIt) {
  StartWithCards();
  TagZoeAndAnn();
  term_.Ext(kDown).Ext(kDown).Ext(kDown).Key(kCtrlT);  // CY BAKER tagged too
  Search('d');
  Texts({"IL"});
  term_.Key('n');  // ZOE ADAMS, ANN ADAMSON, DEE CLARK
  term_.Ext(kDown);  // ANN ADAMSON
  term_.Key(kCtrlR);
  std::string shown;
  LookAt(shown);
  term_.Key(kEsc);
  Search('j');
  Look();
  for (int i = 0; i < 3; ++i) {
    term_.Ext(kDown);
    Look();
  }
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(shown, "ANN ADAMSON");
  EXPECT_EQ(seen_, (std::vector<std::string>{"ZOE ADAMS", "ANN ADAMSON", "DEE CLARK", "DEE CLARK"}));
  for (auto& [r, c] : test::StoredCards()) EXPECT_EQ(c.TagMark, c.State.str() == "IL" ? 1 : 0) << c.LastName.str();
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(SearchTest, EditInSearchModeRedrawsTheCountLineAndStaysInSearchMode) {
  StartWithCards();
  Search('c');
  Texts({"SPRINGFIELD"});
  term_.Key('n');  // ZOE ADAMS, DEE CLARK
  term_.Ext(kDown);
  // Ctrl+E: the company changed; F10 stores it.
  term_.Key(kCtrlE).Key(13).Key(13).Ext(kClearField).Text("NEWCO").Ext(kF10);
  bool count_line = false;
  std::string line6, shown_after_edit;
  term_.Then([&] {
    // After the edit the line is drawn without its listing title, so the shorter text is centred
    // by itself.
    count_line = CentredInErrorColours(6, "2 Matches.");
    line6 = test::Trimmed(term_, 6);
  });
  LookAt(shown_after_edit);
  // Ctrl+E left with Esc: the typing is dropped and search mode goes on (Up still pages).
  term_.Key(kCtrlE).Key(13).Text("ZZZ").Key(kEsc);
  Look();
  // Up leads from DEE CLARK to ZOE ADAMS, the other card of the result; the browse list would show
  // CY BAKER.
  term_.Ext(kUp);
  Look();
  term_.Key(kEsc);
  std::string title;
  term_.Then([&] { title = test::Trimmed(term_, 6); });
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(count_line) << line6;
  EXPECT_EQ(shown_after_edit, "DEE CLARK");
  EXPECT_EQ(seen_, (std::vector<std::string>{"DEE CLARK", "ZOE ADAMS"}));
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  for (auto& [r, c] : test::StoredCards()) {
    if (c.FirstName.str() == "DEE") {
      EXPECT_EQ(c.Company.str(), "NEWCO");
      // The dropped ZZZ went into the last-name field, one Enter past the first name, so CLARK
      // shows that Esc stored nothing.
      EXPECT_EQ(c.LastName.str(), "CLARK");
    }
  }
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(SearchTest, DeleteInSearchModeRemovesTheCardFromBothLists) {
  StartWithCards();
  Search('g');
  Texts({"CATS"});
  term_.Key('n');  // ZOE ADAMS, BOB ADAMSKI, DEE CLARK
  term_.Ext(kDown);
  term_.Key(kCtrlD).Key('n');  // answered No: nothing changes, the count line is redrawn
  bool count_after_no = false;
  term_.Then([&] { count_after_no = CentredInErrorColours(6, "3 Matches."); });
  Look();
  term_.Key(kCtrlD).Key('y');  // BOB ADAMSKI deleted: the next card of the result is shown
  bool count_after_yes = false;
  term_.Then([&] { count_after_yes = CentredInErrorColours(6, "2 Matches."); });
  Look();
  term_.Ext(kUp);
  Look();
  term_.Ext(kDown).Ext(kDown);
  Look();
  term_.Key(kEsc);  // on DEE CLARK
  // Six steps round the five remaining cards pass the wrap and come back to EVE YOUNG, so a
  // deleted card still in the browse list would show up.
  for (int i = 0; i < 6; ++i) {
    term_.Ext(kDown);
    Look();
  }
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(count_after_no);
  EXPECT_TRUE(count_after_yes);
  EXPECT_EQ(seen_, (std::vector<std::string>{"BOB ADAMSKI", "DEE CLARK", "ZOE ADAMS", "DEE CLARK", "EVE YOUNG",
                                             "ZOE ADAMS", "ANN ADAMSON", "CY BAKER", "DEE CLARK", "EVE YOUNG"}));
  EXPECT_EQ(test::StoredCards().size(), 5u);
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(SearchTest, DeleteAfterAWholeListCommandDeletesTheCardShown) {
  StartWithCards();
  Search('c');
  Texts({"SPRINGFIELD"});
  term_.Key('n');  // ZOE ADAMS, DEE CLARK
  term_.Ext(kCtrlHome);  // SearchList now stands on DEE CLARK while ZOE ADAMS is shown
  // Deletion has to go by the card on display. Going by the list position would remove DEE CLARK,
  // and the counts of first names at the end tell the two apart.
  term_.Key(kCtrlD).Key('y');
  bool count = false;
  term_.Then([&] { count = CentredInErrorColours(6, "1 Matches."); });
  Look();
  term_.Ext(kUp);  // the deleted card is no longer in the result
  Look();
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(count);
  EXPECT_EQ(seen_, (std::vector<std::string>{"DEE CLARK", "DEE CLARK"}));
  std::vector<std::string> left;
  for (auto& [r, c] : test::StoredCards()) left.push_back(c.FirstName.str());
  EXPECT_EQ(std::count(left.begin(), left.end(), "ZOE"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "DEE"), 1);
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(SearchTest, DeletingTheOnlyCardFoundLeavesNoCurrentCard) {
  StartWithCards();
  Search('f');
  Texts({"C"});
  term_.Key('n');  // CY BAKER
  term_.Key(kCtrlD).Key('y');
  bool count = false;
  term_.Then([&] { count = CentredInErrorColours(6, "0 Matches."); });
  // The y would confirm a deletion and F10 would store an edit if either command had started, so
  // the five cards left and the clear marks show that they didn't.
  term_.Key(kCtrlT).Key(kCtrlD).Key('y').Key(kCtrlE).Ext(kF10);  // no card: nothing happens
  term_.Ext(kCtrlHome);
  term_.Key(kEsc);
  term_.Ext(kDown);  // BrowseList stands on its last entry: the first card
  Look();
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(count);
  EXPECT_EQ(seen_, std::vector<std::string>{"ZOE ADAMS"});
  EXPECT_EQ(test::StoredCards().size(), 5u);
  for (auto& [r, c] : test::StoredCards()) EXPECT_EQ(c.TagMark, 0) << c.LastName.str();
  EXPECT_EQ(test::CheckIndexes(), "");
}

struct NoticeCase {
  const char* label;
  std::uint8_t key;
  int window_left;
  std::string first, second;
};

void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.label; }

class MenuKeyNotice : public SearchTest, public testing::WithParamInterface<NoticeCase> {};

// The notice must leave both the result and the position in it alone: ANN ADAMSON is still shown,
// then DEE CLARK follows and repeats at the end of the list.
TEST_P(MenuKeyNotice, BeepsAndKeepsTheResultAndTheCard) {
  const NoticeCase& c = GetParam();
  StartWithCards();
  Search('d');
  Texts({"IL"});
  term_.Key('n');  // ZOE ADAMS, ANN ADAMSON, DEE CLARK
  term_.Ext(kDown);
  std::size_t tones_before = 0;
  // Counted inside the script, as tones from earlier in the run would otherwise hide a missing
  // beep.
  term_.Then([&] { tones_before = term_.tones().size(); });
  term_.Ext(c.key);
  bool texts = false, frame = false;
  std::size_t tones_after = 0;
  term_.Then([&] {
    texts = CentredInErrorColours(11, c.first) && CentredInErrorColours(13, c.second);
    frame = term_.TextAt(c.window_left, 9, 1) == "\xC9";
    tones_after = term_.tones().size();
  });
  term_.Key(' ');  // ends the notice and is consumed
  Look();
  term_.Ext(kDown);
  Look();
  term_.Ext(kDown);
  Look();
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(texts);
  EXPECT_TRUE(frame);
  EXPECT_GT(tones_after, tones_before);
  EXPECT_EQ(seen_, (std::vector<std::string>{"ANN ADAMSON", "DEE CLARK", "DEE CLARK"}));
}

// In browse mode 159 opens the Search menu, as kAltS does in the helpers; from a search result the
// same code gives just a notice.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, MenuKeyNotice,
    testing::Values(
        NoticeCase{"Print", 153, 15, "You can't PRINT from the Search Mode.", "Return to the Browse Mode to PRINT."},
        NoticeCase{"Utilities", 150, 15, "You can't use the UTILITIES from the Search Mode.",
                   "Return to the Browse Mode to use UTILITIES."},
        NoticeCase{"Add", 158, 15, "You can't ADD a card from the Search Mode.",
                   "Return to the Browse Mode to ADD a Card."},
        NoticeCase{"Edit", 146, 10, "To EDIT a card from the Search Mode",
                   "Press \"Ctrl-E\". This will EDIT the current Card."},
        NoticeCase{"Delete", 160, 10, "To DELETE a card from the Search Mode",
                   "Press \"Ctrl-D\". This will DELETE the current Card."},
        NoticeCase{"Search", 159, 10, "You are already in Search Mode!",
                   "To perform another Search, first return to Browse Mode"}),
    [](const testing::TestParamInfo<NoticeCase>& p) { return std::string(p.param.label); });

TEST_F(SearchTest, SaveInSearchModeShowsItsWindowAndStaysInSearchMode) {
  StartWithCards();
  Search('d');
  Texts({"IL"});
  term_.Key('n');
  bool save_seen = false;
  term_.SetPresentHook([&](const CellBuffer& cells) {
    save_seen = save_seen || (HeadlessTerminal::LineOf(cells, 11).find("Please wait!") != std::string::npos &&
                              HeadlessTerminal::LineOf(cells, 13).find("Copying data from memory to disk") !=
                                  std::string::npos);
  });
  term_.Key(kCtrlS);
  // From ZOE ADAMS the result leads to ANN ADAMSON and the browse list to BOB ADAMSKI, so this one
  // step tells the modes apart.
  term_.Ext(kDown);
  Look();
  term_.Key(kEsc);
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(save_seen);
  EXPECT_EQ(seen_, std::vector<std::string>{"ANN ADAMSON"});
}

// 140 equal cards make both lists long enough to have a file at the moment the callback counts
// them. Quitting from search mode must remove both, though no Esc has closed the result list
// first.
TEST_F(SearchTest, CtrlQInSearchModeEndsTheProgram) {
  StartWithCards(std::vector<Card>(140, Card{.last = "SMITH", .city = "AUSTIN"}));
  Search('c');
  Texts({"AUSTIN"});
  term_.Key('n');
  std::size_t lists = 0;
  term_.Then([&] { lists = ListFilesLeft(); });  // BrowseList and SearchList
  bool farewell = false;
  term_.SetPresentHook([&](const CellBuffer& cells) {
    farewell = farewell || HeadlessTerminal::LineOf(cells, 11).find("Closing files") != std::string::npos;
  });
  term_.Key(kCtrlQ);
  term_.Key('x');  // never read
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(farewell);
  // The unread x keeps the script unfinished, which proves that Ctrl+Q ended the program without
  // asking for another key.
  EXPECT_FALSE(term_.ScriptDone());
  EXPECT_EQ(lists, 2u);
  EXPECT_EQ(ListFilesLeft(), 0u);
}

TEST_F(SearchTest, LongResultsPageThroughTheirOverflowAndLeaveNoListFiles) {
  std::vector<Card> cards;
  // 1000 to 1149 have four digits each, so text order is number order. The X cards are i = 0, 3,
  // ..., 147, which makes 50 and puts M1147 last, 49 steps from the first.
  for (int i = 0; i < 150; ++i)
    cards.push_back(Card{.last = "M" + std::to_string(1000 + i), .code = i % 3 == 0 ? "X" : "Y"});
  StartWithCards(cards);
  Search('f');
  Texts({"X"});
  term_.Key('n');  // 50 cards: M1000, M1003, ...
  bool count = false;
  term_.Then([&] { count = CentredInErrorColours(6, "50 Matches.  Listing by Code X"); });
  for (int i = 0; i < 49; ++i) term_.Ext(kDown);
  std::string last;
  term_.Then([&] { last = test::FieldText(term_, 23, 10, 25); });
  term_.Key(kEsc);
  Search('a');
  Texts({"", "M1"});
  term_.Key('n');  // all 150 in first-name order (all empty: any order of equal keys)
  bool count_all = false;
  term_.Then([&] { count_all = CentredInErrorColours(6, "150 Matches.  Listing by Name "); });
  term_.Key(kEsc);
  // Starts at a count that can't pass, in case the callback isn't reached.
  std::size_t lists = 99;
  term_.Then([&] { lists = ListFilesLeft(); });  // only BrowseList's
  Quit();
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(count);
  EXPECT_TRUE(count_all);
  EXPECT_EQ(last, "M1147");
  EXPECT_EQ(lists, 1u);
  EXPECT_EQ(ListFilesLeft(), 0u);
}

TEST_F(SearchTest, OnAMonochromeScreenThePromptAndCountLineTakeItsColours) {
  // A terminal of its own, built with false, takes the place of term_. Helpers such as Search and
  // Look work on term_, so the keys and callbacks are written out here.
  HeadlessTerminal mono(false);
  mono.Key(13);
  test::TypeCard(mono, kCards[0]);
  mono.Key(kEsc);
  mono.Ext(kAltS).Key('c').Text("SPR");
  const std::string prompt = "Enter the City to recall: ", count = "1 Matches.  Listing by City of SPR";
  // The prompt has 26 characters and starts at column 27; the count line has 34 and starts at
  // column 23.
  const int px = 40 - static_cast<int>(prompt.size()) / 2, cx = 40 - static_cast<int>(count.size()) / 2;
  std::string prompt_shown, count_shown;
  int prompt_fg = -1, prompt_bg = -1, count_fg = -1, count_bg = -1;
  mono.Then([&] {
    prompt_shown = mono.TextAt(px, 6, static_cast<int>(prompt.size()));
    prompt_fg = mono.Fg(px, 6);
    prompt_bg = mono.Bg(px, 6);
  });
  mono.Key(13).Key('n');
  mono.Then([&] {
    count_shown = mono.TextAt(cx, 6, static_cast<int>(count.size()));
    count_fg = mono.Fg(cx, 6);
    count_bg = mono.Bg(cx, 6);
  });
  mono.Key(kEsc).Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(mono), 0);
  EXPECT_EQ(prompt_shown, prompt);
  EXPECT_EQ(count_shown, count);
  // Title colours 15 on 0 for the prompt, error colours 0 on 7 for the count line.
  EXPECT_EQ(prompt_fg, 15);
  EXPECT_EQ(prompt_bg, 0);
  EXPECT_EQ(count_fg, 0);
  EXPECT_EQ(count_bg, 7);
}

}  // namespace
}  // namespace qb
