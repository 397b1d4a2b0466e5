/*
 * Runs the line editor, the number input and the choice list against a terminal in memory and
 * compares what they return and draw with fixed expectations. An input call blocks until some key
 * ends it, so a test first sets the options, then queues its keys on the terminal, and then makes
 * the call. Callbacks queued with Then run between keys and copy the screen or cursor as it stands
 * at that moment. Afterwards the test checks the returned value, the last key, the beeps and
 * whether the queue was used up. Table-driven tests share one fixture and take their keys from
 * functions held in the case tables.
 */
#include "ui/line_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "screen/strings.h"

namespace qb {
namespace {

constexpr char kDot = '\xFA';  // the default pad character
// n must not be negative: the cast would turn it into a huge size and the string constructor would
// throw.
std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), kDot); }

using Script = std::function<void(HeadlessTerminal&)>;

// Names parameterised cases after their name member.
struct CaseName {
  // A template, so one functor serves every case table whose struct has a name member. GoogleTest
  // builds the test name from the result, so names may hold letters, digits and underscores and
  // must not repeat within one instantiation.
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
    return param_info.param.name;
  }
};

class LineInputTest : public ::testing::Test {
 protected:
  // Counts the tones that match a beep exactly, each comparison adding 0 or 1. The check on the
  // total makes a tone of another pitch or length fail the test as well, instead of just being
  // left out of the count.
  int Beeps() const {
    int n = 0;
    for (const auto& t : term.tones()) n += t == HeadlessTerminal::ToneRecord{500, 50};
    EXPECT_EQ(term.sounds(), n);  // each beep a sound (a bell) of its own
    return n;
  }
  // What the screen shows now (the kit presents on every key read; this shows the rest).
  std::string Shown(int x, int y, int n) {
    // Without the refresh, whatever was drawn after the last key read would be missing from the
    // text returned.
    kit.Refresh();
    return term.TextAt(x, y, n);
  }

  // Members are built in the order they are declared, and kit needs term while input needs kit, so
  // this order has to stay.
  HeadlessTerminal term;
  ScreenKit kit{term};
  LineInput input{kit};
};

// ---- the line editor

struct EditCase {
  const char* name;
  std::string preset;
  int max_length;
  bool upper;
  // Changes the options of the input before it is called; cases that need no change pass an empty
  // lambda rather than an empty std::function, which would throw when called.
  std::function<void(LineInput&)> setup;
  Script keys;
  std::string expected;
  std::uint8_t last_key;
  int beeps;
};

const std::vector<EditCase>& EditCases() {
  auto none = [](LineInput&) {};
  // Being in this list changes what a key does. With preset "ab" and a typed "c", extended key 132
  // stores "abc" when listed and gives back "ab" when not. Esc returns the old text either way.
  auto system_terminators = [](LineInput& in) { in.InputTerminators = {13, 27, 132, 133}; };
  // Starts in insert mode, as if key 210 had already been pressed. With "ac" the cursor begins
  // after the c, key 203 moves it onto the c, and "b" then pushes the c right to give "abc".
  auto insert = [](LineInput& in) { in.InsertMode = true; };
  // The cursor starts after the preset but can't leave the field. In a field of 3 holding "abc" it
  // stands on the c, so x replaces c, y replaces x, and the result is "aby". With "abc" in a field
  // of 5 it starts on position 4; 130 twice takes it to 2, 131 to 3, and X gives "abX". Upper
  // casing is applied to the preset before editing, which is why Esc returns "ABC" for "abc".
  static const std::vector<EditCase> cases = {
      {"UpperPresetReturnsCapitalsOnEnter", "report.txt", 20, true, none,
       [](HeadlessTerminal& k) { k.Key(13); }, "REPORT.TXT", 13, 0},
      {"UpperTakesTypedLettersAsCapitals", "", 20, true, none,
       [](HeadlessTerminal& k) { k.Text("ab1z").Key(13); }, "AB1Z", 13, 0},
      {"PlainKeepsLowerCase", "", 20, false, none, [](HeadlessTerminal& k) { k.Text("abc").Key(13); }, "abc", 13, 0},
      {"EscKeepsOldValueAsTerminator", "abc", 20, false, system_terminators,
       [](HeadlessTerminal& k) { k.Text("xyz").Key(27); }, "abc", 27, 0},
      {"EscKeepsOldValueWhenAllowed", "abc", 20, false, none,
       [](HeadlessTerminal& k) { k.Text("xyz").Key(27); }, "abc", 27, 0},
      {"EscAfterUpperKeepsOnlyTheUpperCasing", "abc", 20, true, system_terminators,
       [](HeadlessTerminal& k) { k.Text("x").Key(27); }, "ABC", 27, 0},
      {"EscNotAllowedBeepsAndGoesOn", "abc", 20, false, [](LineInput& in) { in.EscAllowed = false; },
       [](HeadlessTerminal& k) { k.Key(27).Text("d").Key(13); }, "abcd", 13, 1},
      {"RightButtonTerminatorStores", "ab", 20, false, system_terminators,
       [](HeadlessTerminal& k) { k.Text("c").Ext(132); }, "abc", 132, 0},
      {"RightButtonCancelsWhenNotATerminator", "ab", 20, false, none,
       [](HeadlessTerminal& k) { k.Text("c").Ext(132); }, "ab", 132, 0},
      {"LeftButtonStores", "ab", 20, false, none, [](HeadlessTerminal& k) { k.Text("c").Ext(133); }, "abc", 133, 0},
      {"TypedCharacter132IsTextNotTheButton", "", 20, false, system_terminators,
       [](HeadlessTerminal& k) { k.Text("M\x84").Key(13); }, "M\x84", 13, 0},
      {"OvertypeAtLastPositionReplacesLastCharacter", "abc", 3, false, none,
       [](HeadlessTerminal& k) { k.Text("xy").Key(13); }, "aby", 13, 0},
      {"OvertypeFromStart", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(199).Text("XY").Key(13); }, "XYc", 13, 0},
      {"InsertInTheMiddle", "ac", 5, false, insert,
       [](HeadlessTerminal& k) { k.Ext(203).Text("b").Key(13); }, "abc", 13, 0},
      {"InsertIntoFullBufferDoesNothingSilently", "abc", 3, false, insert,
       [](HeadlessTerminal& k) { k.Ext(199).Text("x").Key(13); }, "abc", 13, 0},
      {"InsToggleSwitchesToInsert", "ac", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(203).Ext(210).Text("b").Key(13); }, "abc", 13, 0},
      {"BackspaceDeletesLeftOfCursor", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Key(8).Key(13); }, "ab", 13, 0},
      {"BackspaceAtPositionOneDoesNothing", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(199).Key(8).Key(13); }, "abc", 13, 0},
      {"DelDeletesAtCursor", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(199).Ext(211).Key(13); }, "bc", 13, 0},
      {"DelPastTheEndDoesNothing", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(211).Key(13); }, "abc", 13, 0},
      {"AltDEmptiesTheBuffer", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(160).Text("z").Key(13); }, "z", 13, 0},
      {"RightStopsAfterTheText", "ab", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(199).Ext(205).Ext(205).Ext(205).Text("x").Key(13); }, "abx", 13, 0},
      {"MouseLeftRightMoveTheCursor", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(130).Ext(130).Ext(131).Text("X").Key(13); }, "abX", 13, 0},
      {"EndAfterHome", "abc", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(199).Ext(207).Text("d").Key(13); }, "abcd", 13, 0},
      {"TabAndControlCodesDoNothing", "ab", 5, false, none,
       [](HeadlessTerminal& k) { k.Key(9).Key(1).Key(31).Key(13); }, "ab", 13, 0},
      {"UnknownExtendedKeyBeeps", "ab", 5, false, none,
       [](HeadlessTerminal& k) { k.Ext(187).Ext(200).Key(13); }, "ab", 13, 2},
      {"PresetLongerThanFieldIsCut", "abcdef", 4, false, none,
       [](HeadlessTerminal& k) { k.Key(13); }, "abcd", 13, 0},
  };
  return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Each case runs on a new fixture object, so options, queued keys and tones from one case can't
// reach the next.
class LineEditorCase : public LineInputTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(LineEditorCase, EndsWithTheRightTextAndKey) {
  const EditCase& c = GetParam();
  c.setup(input);
  c.keys(term);
  // Holds 40 characters, more than the longest max_length in the table, so the field length under
  // test comes from max_length and not from the string.
  CountedString<40> text;
  text.assign(c.preset);
  if (c.upper) input.ReadLineUpper(10, 5, c.max_length, "", 0, text);
  else input.ReadLine(10, 5, c.max_length, "", 0, text);
  EXPECT_EQ(text.str(), c.expected);
  EXPECT_EQ(input.InputLastKey, c.last_key);
  EXPECT_EQ(Beeps(), c.beeps);
  // Fails if the editor returned before reading every queued key, which the text alone might not
  // show.
  EXPECT_TRUE(term.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Keys, LineEditorCase, ::testing::ValuesIn(EditCases()),
                         CaseName());

TEST_F(LineInputTest, UpperPresetShowsInCapitalsAtOnce) {
  CountedString<20> text;
  text.assign("report.txt");
  std::string shown;
  // The callback runs when the editor first waits for a key, so it sees the preset before any key
  // has been handled. The prompt has 21 characters, which puts the field at 17 + 21 = 38.
  term.Then([&] { shown = term.TextAt(38, 12, 20); }).Key(13);
  input.ReadLineUpper(17, 12, 20, "Enter the File Name: ", 0, text);
  EXPECT_EQ(shown, "REPORT.TXT" + Dots(10));
  EXPECT_EQ(term.TextAt(17, 12, 21), "Enter the File Name: ");
  EXPECT_EQ(term.Fg(17, 12), 15);
  EXPECT_EQ(term.Bg(17, 12), 0);
  EXPECT_EQ(term.Fg(38, 12), 0);
  EXPECT_EQ(term.Bg(38, 12), 7);
}

TEST_F(LineInputTest, EscRedrawsTheOldValue) {
  CountedString<10> text;
  text.assign("old");
  // The field reads "oldnew!" when Esc arrives, so the redraw has to put pad characters back over
  // the four typed cells as well as restore the text.
  term.Text("new!").Key(27);
  input.ReadLine(5, 3, 8, "", 0, text);
  EXPECT_EQ(Shown(5, 3, 8), "old" + Dots(5));
}

TEST_F(LineInputTest, CursorShapesFollowInsertModeAndAreGivenBack) {
  // A hidden cursor at 1,1 differs from the one the editor shows, so the checks at the end can
  // tell a restored cursor from one left behind.
  kit.PlaceCursor(1, 1);
  kit.CursorHidden();
  std::vector<CursorState> seen;
  auto look = [&] { seen.push_back(term.cursor()); };
  term.Then(look).Ext(210).Then(look).Key(13);
  CountedString<10> text;
  text.assign("ab");
  input.ReadLine(5, 3, 8, "", 0, text);
  // An assertion that stops the test, because the lines below index into the vector.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].start, 6);  // overtype: underline
  EXPECT_EQ(seen[0].end, 7);
  EXPECT_EQ(seen[0].x, 7);      // after the text
  EXPECT_EQ(seen[0].y, 3);
  EXPECT_FALSE(seen[0].hidden);
  EXPECT_EQ(seen[1].start, 4);  // insert: half block
  EXPECT_EQ(kit.cursor().x, 1);
  EXPECT_EQ(kit.cursor().y, 1);
  EXPECT_TRUE(kit.cursor().hidden);
}

TEST_F(LineInputTest, CursorAtStartBeginsOnTheFirstPosition) {
  // X then lands on the a and overtypes it, giving "Xbc"; with the cursor after the text the
  // result would be "abcX".
  input.CursorAtStart = true;
  int x = 0;
  term.Then([&] { x = term.cursor().x; }).Text("X").Key(13);
  CountedString<10> text;
  text.assign("abc");
  input.ReadLine(5, 3, 8, "", 0, text);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(text.str(), "Xbc");
}

TEST_F(LineInputTest, NeverWritesMoreThanTheStringHolds) {
  // guard lies behind the string in memory, so a write past its end would change these bytes. The
  // string holds 3 characters while 10 are allowed by the call, so the smaller number has to win:
  // d, e and f in turn replace the third character.
  struct {
    CountedString<3> text;
    std::uint8_t guard[4] = {1, 2, 3, 4};
  } s;
  term.Text("abcdef").Key(13);
  input.ReadLine(5, 3, 10, "", 0, s.text);
  EXPECT_EQ(s.text.str(), "abf");  // overtyping on the last position
  EXPECT_EQ(s.guard[0], 1);
  EXPECT_EQ(s.guard[3], 4);
  EXPECT_EQ(Shown(5, 3, 4), "abf ");  // the field is as wide as the string
}

struct PlaceCase {
  const char* name;
  int x, y;
  const char* prompt;
  int max_length;
  // Where the prompt and the field are expected after correction. prompt_x is not looked at when
  // the prompt is empty.
  int prompt_x, field_x, line;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PositionCase : public LineInputTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PositionCase, CorrectsWrongPositions) {
  const PlaceCase& c = GetParam();
  term.Key(13);
  CountedString<80> text;
  input.ReadLine(c.x, c.y, c.max_length, c.prompt, 0, text);
  std::string prompt = c.prompt;
  if (!prompt.empty()) {
    EXPECT_EQ(Shown(c.prompt_x, c.line, static_cast<int>(prompt.size())), prompt);
  }
  // The text is empty, so the whole field shows pad characters. The next two checks look at the
  // cells on either side to prove the field is no wider than this, and are skipped where such a
  // cell would be off the screen.
  EXPECT_EQ(Shown(c.field_x, c.line, c.max_length), Dots(c.max_length));
  if (c.field_x > 1) {
    EXPECT_NE(Shown(c.field_x - 1, c.line, 1), std::string(1, kDot));
  }
  if (c.field_x + c.max_length <= 80) {
    EXPECT_NE(Shown(c.field_x + c.max_length, c.line, 1), std::string(1, kDot));
  }
}

// A field may reach column 79 but not 80, unless it is 80 wide. A field of 20 therefore starts at
// 60 at the latest, and its 4-character prompt at 56. A field of 10 at column 71 would end on 80,
// so it moves to 70. A column or line off the screen becomes 2, and the prompt "Name: " then puts
// the field at 2 + 6 = 8.
INSTANTIATE_TEST_SUITE_P(
    Corrections, PositionCase,
    ::testing::Values(PlaceCase{"AsGiven", 10, 5, "Name: ", 10, 10, 16, 5},
                      PlaceCase{"ColumnZeroBecomesTwo", 0, 5, "Name: ", 10, 2, 8, 5},
                      PlaceCase{"LineZeroBecomesTwo", 5, 0, "", 10, 5, 5, 2},
                      PlaceCase{"LineBelowScreenBecomesTwo", 5, 26, "", 10, 5, 5, 2},
                      PlaceCase{"TooLongMovesLeft", 70, 3, "Ab: ", 20, 56, 60, 3},
                      PlaceCase{"EndingOnColumn80MovesLeft", 71, 3, "", 10, 70, 70, 3},
                      PlaceCase{"WholeLineFieldGoesToColumnOne", 1, 4, "", 80, 0, 1, 4}),
    CaseName());

// ---- numbers

struct NumberCase {
  const char* name;
  int start;
  // The range is applied when minimum is below maximum. With 5 and 5 the value -100 is accepted,
  // and with 0 and 0 the value 32768 is refused as an invalid number, not as out of range.
  int minimum, maximum, max_length;
  // Either typed (the field is emptied, this is typed and entered, the message is looked at and
  // dismissed, and the input cancelled) or a script of keys.
  const char* typed;
  // Must be set when typed is null, as calling an empty std::function throws.
  Script keys;
  int expected;
  std::uint8_t last_key;
  // An empty string also skips the checks on the message text and the beep.
  std::string message;  // shown on the line below the input; "" for none
};

const std::vector<NumberCase>& NumberCases() {
  // After a message the key that dismisses it matters. A space leaves the refused "0" in the
  // field, so the case deletes it and types 7. Esc puts the starting "1" back with the cursor
  // behind it, so typing 5 gives 15. A sign or letter typed after the first position is dropped,
  // and a start of 0 with range 3 to 9 is replaced by 3.
  static const std::vector<NumberCase> cases = {
      {"ZeroIsBelowTheRange", 1, 1, 999, 3, "0", nullptr, 1, 27,
       "Error value must be in the range 1 to 999 - press any key to resume"},
      {"ThousandIsAboveTheRange", 1, 1, 999, 4, "1000", nullptr, 1, 27,
       "Error value must be in the range 1 to 999 - press any key to resume"},
      {"LoneMinusIsInvalid", 1, 1, 999, 3, "-", nullptr, 1, 27, "Invalid number - press any key to resume"},
      {"AboveSixteenBitsIsInvalid", 0, 0, 0, 5, "32768", nullptr, 0, 27, "Invalid number - press any key to resume"},
      {"EmptyFieldLeavesTheNumber", 1, 1, 999, 3, nullptr, [](HeadlessTerminal& k) { k.Key(8).Key(13); }, 1, 13, ""},
      {"ValidNumberIsStored", 1, 1, 999, 3, nullptr, [](HeadlessTerminal& k) { k.Key(8).Text("250").Key(13); }, 250,
       13, ""},
      {"CorrectedAfterTheMessage", 1, 1, 999, 3, nullptr,
       [](HeadlessTerminal& k) { k.Key(8).Text("0").Key(13).Key(' ').Key(8).Text("7").Key(13); }, 7, 13, ""},
      {"EscAtTheMessageResetsTheField", 1, 1, 999, 3, nullptr,
       [](HeadlessTerminal& k) { k.Key(8).Text("0").Key(13).Key(27).Text("5").Key(13); }, 15, 13, ""},
      {"EscCancelsWithTheNumberUnchanged", 12, 1, 999, 3, nullptr,
       [](HeadlessTerminal& k) { k.Key(8).Text("9").Key(27); }, 12, 27, ""},
      {"SignOnlyAtTheFirstPosition", 1, 1, 999, 3, nullptr, [](HeadlessTerminal& k) { k.Text("+x").Key(13); }, 1, 13,
       ""},
      {"SignedNumberWithMinimumNotBelowMaximum", 5, 5, 5, 6, nullptr,
       [](HeadlessTerminal& k) { k.Key(8).Text("-100").Key(13); }, -100, 13, ""},
      {"StartOutsideTheRangeStartsOnTheMinimum", 0, 3, 9, 3, nullptr, [](HeadlessTerminal& k) { k.Key(13); }, 3, 13,
       ""},
  };
  return cases;
}

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class NumberInput : public LineInputTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberInput, ReadsANumberInRange) {
  const NumberCase& c = GetParam();
  std::string message;
  if (c.typed) term.Key(8).Text(c.typed).Key(13).Then([&] { message = term.Line(13); }).Key(' ').Key(27);
  else c.keys(term);
  std::int16_t number = static_cast<std::int16_t>(c.start);
  input.ReadInteger(20, 12, c.max_length, "How many? ", 0, number, c.minimum, c.maximum);
  EXPECT_EQ(number, c.expected);
  EXPECT_EQ(input.InputLastKey, c.last_key);
  if (!c.message.empty()) {
    // The message is centred over the full 80 columns, so the comparison covers the blanks around
    // it too.
    EXPECT_EQ(message, CentreText(c.message, 80));
    EXPECT_GE(Beeps(), 1);
  }
  EXPECT_TRUE(term.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Copies, NumberInput, ::testing::ValuesIn(NumberCases()),
                         CaseName());

TEST_F(LineInputTest, NumberMessageUsesItsColoursAndLineAndIsTakenAway) {
  // Gives the message line known contents, so that the test can see them covered and then put
  // back.
  kit.FillArea(1, 24, 80, 24, 7, 1, 'o');
  std::string during, after;
  int fg = -1, bg = -1;
  term.Key(8).Text("0").Key(13).Then([&] {
    during = term.Line(24);
    // Column 1 holds a blank of the centred message, so this shows that the whole line takes the
    // message colours, not just its words.
    fg = term.Fg(1, 24);
    bg = term.Bg(1, 24);
  });
  // Continues the same queue: the space dismisses the message, and the callback reads the line
  // before Esc ends the input.
  term.Key(' ').Then([&] { after = term.Line(24); }).Key(27);
  std::int16_t number = 1;
  input.ReadInteger(10, 25, 3, "", 0, number, 1, 999);  // on the last line: message above it
  EXPECT_EQ(during, CentreText("Error value must be in the range 1 to 999 - press any key to resume", 80));
  EXPECT_EQ(fg, 12);
  EXPECT_EQ(bg, 0);
  EXPECT_EQ(after, std::string(80, 'o'));
  EXPECT_EQ(number, 1);
}

TEST_F(LineInputTest, MessageLineSettingIsUsed) {
  input.MessageLine = 3;
  std::string during;
  term.Key(8).Text("-").Key(13).Then([&] { during = term.Line(3); }).Key(' ').Key(27);
  std::int16_t number = 1;
  input.ReadInteger(10, 12, 3, "", 0, number, 1, 999);
  EXPECT_EQ(during, CentreText("Invalid number - press any key to resume", 80));
}

TEST_F(LineInputTest, ZeroStartsBlankAndNumbersCanBeRightAligned) {
  input.NumbersRightAligned = true;
  std::string at_start;
  // The field starts empty for 0, so "15" needs no backspace first. Right alignment is checked
  // after the call, when the two digits take the last two of three cells.
  term.Then([&] { at_start = term.TextAt(10, 12, 3); }).Text("15").Key(13);
  std::int16_t number = 0;
  input.ReadInteger(10, 12, 3, "", 0, number, 0, 999);
  EXPECT_EQ(at_start, Dots(3));
  EXPECT_EQ(number, 15);
  EXPECT_EQ(Shown(10, 12, 3), Dots(1) + "15");
}

// ---- choices

struct YesNoCase {
  const char* name;
  Script keys;
  std::uint8_t last_key;
  // Number of the highlighted word on return, counted from 1.
  int choice;
};

void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.name; }

class YesNo : public LineInputTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNo, HotKeysEndAtOnce) {
  const YesNoCase& c = GetParam();
  // Includes Y and N in both cases. Such a key ends the input at once and is reported as a
  // capital, but the highlight does not move: pressing y gives 'Y' with choice still 2. A caller
  // must therefore look at InputLastKey before it uses choice.
  input.InputTerminators = {13, 27, 89, 78, 121, 110, 132, 133};
  c.keys(term);
  int choice = 2;
  input.ChooseOption(26, 21, "DELETE THIS CARD ? ", "(Y)es (N)o", choice);
  EXPECT_EQ(input.InputLastKey, c.last_key);
  EXPECT_EQ(choice, c.choice);
  EXPECT_TRUE(term.ScriptDone());
}

// With two words and a start on the second, a space or key 203 wraps round at the ends, while the
// mouse key 130 stops at the first word. Esc reports the word highlighted at that moment and does
// not go back to the starting one, unlike Esc in the line editor.
INSTANTIATE_TEST_SUITE_P(
    Keys, YesNo,
    ::testing::Values(YesNoCase{"SmallY", [](HeadlessTerminal& k) { k.Key('y'); }, 'Y', 2},
                      YesNoCase{"CapitalY", [](HeadlessTerminal& k) { k.Key('Y'); }, 'Y', 2},
                      YesNoCase{"SmallN", [](HeadlessTerminal& k) { k.Key('n'); }, 'N', 2},
                      YesNoCase{"CapitalN", [](HeadlessTerminal& k) { k.Key('N'); }, 'N', 2},
                      YesNoCase{"SpaceWrapsToFirstThenEnter", [](HeadlessTerminal& k) { k.Key(' ').Key(13); }, 13, 1},
                      YesNoCase{"OtherLettersAreIgnored", [](HeadlessTerminal& k) { k.Text("qx").Key(13); }, 13, 2},
                      YesNoCase{"LeftWrapsThenLeftButton", [](HeadlessTerminal& k) { k.Ext(203).Ext(203).Ext(133); }, 133, 2},
                      YesNoCase{"MouseLeftStopsAtTheFirst",
                                [](HeadlessTerminal& k) { k.Ext(130).Ext(130).Key(13); }, 13, 1},
                      YesNoCase{"EscKeepsTheHighlight", [](HeadlessTerminal& k) { k.Key(' ').Key(27); }, 27, 1},
                      YesNoCase{"RightButton", [](HeadlessTerminal& k) { k.Ext(132); }, 132, 2}),
    CaseName());

TEST_F(LineInputTest, YesNoBarLayoutAndHighlight) {
  input.ChoiceHighText = 5;
  input.ChoiceHighBack = 7;
  input.ChoiceText = 15;
  input.ChoiceBack = 5;
  struct Look {
    std::string line;
    int yes_fg, no_fg, no_bg, cursor_x;
  };
  std::vector<Look> looks;
  auto look = [&] {
    // The prompt has 19 characters, so the first word starts at 26 + 19 = 45 and the second, after
    // "(Y)es" and a blank, at 51. The cursor follows the highlighted word.
    looks.push_back({term.TextAt(26, 21, 30), term.Fg(45, 21), term.Fg(51, 21), term.Bg(51, 21), term.cursor().x});
  };
  term.Then(look).Key(' ').Then(look).Key(13);
  int choice = 2;
  input.ChooseOption(26, 21, "DELETE THIS CARD ? ", "(Y)es (N)o", choice);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0].line.substr(0, 30), "DELETE THIS CARD ? (Y)es (N)o ");
  EXPECT_EQ(looks[0].yes_fg, 15);
  EXPECT_EQ(looks[0].no_fg, 5);
  EXPECT_EQ(looks[0].no_bg, 7);
  EXPECT_EQ(looks[0].cursor_x, 51);
  EXPECT_EQ(looks[1].yes_fg, 5);
  EXPECT_EQ(looks[1].no_fg, 15);
  EXPECT_EQ(looks[1].cursor_x, 45);
  EXPECT_EQ(choice, 1);
}

TEST_F(LineInputTest, VerticalSortOrderList) {
  // The leading ^ stacks the words downwards, one to a line, and an underscore is shown as a
  // blank, so that a word can contain one while blanks separate the words.
  const char* words = "^Last_Name Company City State Zip_Code Code Note Phone Address";
  const std::vector<std::string> shown = {"Last Name", "Company", "City", "State", "Zip Code",
                                          "Code",      "Note",    "Phone", "Address"};
  std::vector<std::string> lines;
  int high_line = 0;
  term.Then([&] {
    for (int i = 0; i < 9; ++i) lines.push_back(term.TextAt(49, 10 + i, 9));
  });
  term.Ext(208).Ext(208).Then([&] {
    for (int y = 10; y <= 18; ++y)
      if (term.Bg(49, y) == input.ChoiceHighBack) high_line = y;
  });
  term.Key(13);
  int choice = 1;
  input.ChooseOption(28, 10, "Sort in Order by :   ", words, choice);
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].substr(0, shown[static_cast<std::size_t>(i)].size()),
              shown[static_cast<std::size_t>(i)]);
  EXPECT_EQ(high_line, 12);
  EXPECT_EQ(choice, 3);
}

struct VerticalMove {
  const char* name;
  Script keys;
  int choice;
};

void PrintTo(const VerticalMove& c, std::ostream* os) { *os << c.name; }

class VerticalList : public LineInputTest, public ::testing::WithParamInterface<VerticalMove> {};

TEST_P(VerticalList, MovesTheHighlight) {
  GetParam().keys(term);
  // Enter is added here, so the key scripts in the table hold just the moves.
  term.Key(13);
  int choice = 1;
  input.ChooseOption(28, 10, "", "^Last_Name Company City State Zip_Code Code Note Phone Address", choice);
  EXPECT_EQ(choice, GetParam().choice);
}

// The list has nine words and starts on the first. Keys 200 and 143 wrap from 1 to 9, whereas the
// mouse key 128 stops at 1, and the sideways mouse keys have no effect in a vertical list.
INSTANTIATE_TEST_SUITE_P(
    Keys, VerticalList,
    ::testing::Values(VerticalMove{"UpWrapsToTheLast", [](HeadlessTerminal& k) { k.Ext(200); }, 9},
                      VerticalMove{"ShiftTabWrapsToTheLast", [](HeadlessTerminal& k) { k.Ext(143); }, 9},
                      VerticalMove{"TabMovesOn", [](HeadlessTerminal& k) { k.Key(9).Key(9); }, 3},
                      VerticalMove{"MouseDownMovesOn", [](HeadlessTerminal& k) { k.Ext(129).Ext(129); }, 3},
                      VerticalMove{"MouseUpStopsAtTheFirst", [](HeadlessTerminal& k) { k.Ext(128); }, 1},
                      VerticalMove{"MouseSidewaysIsIgnored", [](HeadlessTerminal& k) { k.Ext(131).Ext(130); }, 1},
                      VerticalMove{"OutOfRangeStartIsTheFirst", [](HeadlessTerminal&) {}, 1}),
    CaseName());

TEST_F(LineInputTest, HorizontalWordsStandWhereTheyAreInTheList) {
  term.Key(13);
  int choice = 1;
  input.ChooseOption(20, 13, "Send to where?  ", "(P)rinter (F)ile (S)creen", choice);
  kit.Refresh();
  EXPECT_EQ(term.TextAt(20, 13, 41), "Send to where?  (P)rinter (F)ile (S)creen");
}

TEST_F(LineInputTest, ExtendedHotKeysAndTypedCharacters) {
  // F1..F3 pick the port; the typed character 187 is no F1.
  input.InputTerminators = {13, 27, 132, 133, '1', '2', '3', 187, 188, 189};
  // Code 187 comes first as a plain character and must be passed over. Had it ended the input, the
  // last key would be 187 and the extended key would still be in the queue.
  term.Key(187).Ext(189);
  int choice = 1;
  input.ChooseOption(20, 12, "Send to which port?  ", "LPT(1) LPT(2) LPT(3)", choice);
  EXPECT_EQ(input.InputLastKey, 189);
  EXPECT_TRUE(term.ScriptDone());
}

TEST_F(LineInputTest, FewerThanTwoWordsReturnAtOnce) {
  // A marker value: finding it unchanged, with the queued Enter still unread, shows that the call
  // returned without waiting for a key. The blank cells show that it did not draw the prompt
  // either.
  input.InputLastKey = 77;
  term.Key(13);
  int choice = 1;
  input.ChooseOption(20, 12, "Prompt ", "Only", choice);
  EXPECT_EQ(input.InputLastKey, 77);
  EXPECT_FALSE(term.ScriptDone());
  kit.Refresh();
  EXPECT_EQ(term.TextAt(20, 12, 7), std::string(7, ' '));
}

TEST_F(LineInputTest, ChoiceGivesTheCursorBack) {
  kit.PlaceCursor(3, 4);
  kit.CursorFullBlock();
  term.Key(13);
  int choice = 1;
  input.ChooseOption(20, 12, "", "(Y)es (N)o", choice);
  EXPECT_EQ(kit.cursor().x, 3);
  EXPECT_EQ(kit.cursor().y, 4);
  EXPECT_EQ(kit.cursor().start, 0);
}

TEST(LineInputColours, FollowTheScreenType) {
  struct Expect {
    bool colour;
    int high_fg, high_bg, fg, bg, message_fg, message_bg;
  };
  // The colours are read straight after construction, so these are the defaults the input picks
  // for the terminal it gets. Each round builds its own terminal, which is why this test does
  // without the fixture; the streamed flag tells in a failure which round it was.
  for (const Expect& e : {Expect{true, 0, 7, 7, 0, 12, 0}, Expect{false, 15, 0, 7, 0, 15, 0}}) {
    HeadlessTerminal term(e.colour);
    ScreenKit kit(term);
    LineInput input(kit);
    EXPECT_EQ(input.ChoiceHighText, e.high_fg) << e.colour;
    EXPECT_EQ(input.ChoiceHighBack, e.high_bg) << e.colour;
    EXPECT_EQ(input.ChoiceText, e.fg) << e.colour;
    EXPECT_EQ(input.ChoiceBack, e.bg) << e.colour;
    EXPECT_EQ(input.MessageText, e.message_fg) << e.colour;
    EXPECT_EQ(input.MessageBack, e.message_bg) << e.colour;
  }
}

}  // namespace
}  // namespace qb
