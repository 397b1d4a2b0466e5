/*
 * Plays scripted keys into a form engine on a headless terminal and checks the variables, the
 * screen, the beeps and the key that ended the edit. A test queues a script on the terminal, then
 * calls Process_Input, which reads it until a key, a link or the hook ends the edit; callbacks
 * queued with Then look at the screen between keys. One fixture holds terminal, kit, engine and
 * variables, and Define() must come before an edit of the six-field form. Tables of cases drive
 * the parameterised tests, and misuse of the engine is expected to end in a ProgramAbort.
 */
#include "ui/form_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "screen/strings.h"

namespace qb {
namespace {

constexpr char kDot = '\xFA';  // the default pad character
std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), kDot); }

constexpr std::uint8_t kF10 = 196, kAltD = 160, kAltE = 146, kShiftTab = 143;

using Script = std::function<void(HeadlessTerminal&)>;

// Names each case after its name member. GoogleTest wants these names unique within a suite and
// made of letters and digits, so a new case needs a name of that kind.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param_info) const {
    return param_info.param.name;
  }
};

// The variables of the test form.
struct Record {
  // The sizes leave room for every input position of the pictures in Define(): the phone picture
  // has ten such positions and the zip nine, so a full field always fits.
  CountedString<25> name;
  CountedString<14> phone;
  CountedString<10> zip;
  CountedString<2> state;
  CountedString<1> code;
  CountedString<8> word;
};

// Fields and where they stand: a ring 1 > 2 > ... > 6 > 1 by Tab and Down.
struct Place {
  int x, y;
};
constexpr Place kName{10, 5}, kPhone{10, 6}, kZip{10, 7}, kState{10, 8}, kCode{10, 9}, kWord{10, 10};

class FormTest : public ::testing::Test {
 protected:
  // Builds the form in table 1. The options add up: 1 lets a field be left empty and 16 moves on
  // when a field is full, so the default 17 is both.
  void Define(int options = 17) {
    form.Create_Tables(2);
    form.Activate_Table(1);
    form.Create_Fields(6);
    form.Set_Field_Options(options);
    // Three pairs of text and background colour: 0 on 7 for the current field, 15 on 1 for the
    // others, 15 on 2 for the erase prompt.
    form.Set_Field_Colours(0, 7, 15, 1, 15, 2);
    form.Allow_Escape(true);
    // Of the four links after the id, the second is Down and the fourth Tab; the first and third
    // lead back. Field 1 goes back to 6, which closes the ring.
    form.Add_Field(1, 6, 2, 6, 2, kName.x, kName.y);
    form.String_Field(1, rec.name, std::string(25, '!'));
    form.Add_Field(2, 1, 3, 1, 3, kPhone.x, kPhone.y);
    // Brackets, blank and hyphen are literals: shown and stepped over, but not stored, so (212)
    // 555-1234 is kept as 2125551234.
    form.String_Field(2, rec.phone, "(***) ###-####");
    form.Add_Field(3, 2, 4, 2, 4, kZip.x, kZip.y);
    form.String_Field(3, rec.zip, "#####-####");
    form.Add_Field(4, 3, 5, 3, 5, kState.x, kState.y);
    form.String_Field(4, rec.state, "!!");
    form.Add_Field(5, 4, 6, 4, 6, kCode.x, kCode.y);
    form.String_Field(5, rec.code, "!");
    form.Add_Field(6, 5, 1, 5, 1, kWord.x, kWord.y);
    form.String_Field(6, rec.word, "@@@@@@@@");
  }
  int Beeps() const {
    int n = 0;
    for (const auto& t : term.tones()) n += t == HeadlessTerminal::ToneRecord{750, 150};
    EXPECT_EQ(term.sounds(), n);  // each beep a sound (a bell) of its own
    return n;
  }
  // Refreshes first, so that the terminal holds what the kit has drawn since the last key.
  std::string Shown(Place p, int n) {
    kit.Refresh();
    return term.TextAt(p.x, p.y, n);
  }

  // The order matters: the kit is built on the terminal and the engine on the kit, and they are
  // destroyed in reverse.
  HeadlessTerminal term;
  ScreenKit kit{term};
  FormEngine form{kit};
  Record rec;
};

// ---- pictures

struct PictureCase {
  const char* name;
  int field;
  std::string text;
  std::string shown;
  int cursor_x;  // where the cursor stands when the field is entered
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class Picture : public FormTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(Picture, ShowsTextThroughThePictureWithTheCursorOnAnInputPosition) {
  const PictureCase& c = GetParam();
  Define();
  switch (c.field) {
    case 2: rec.phone.assign(c.text); break;
    case 3: rec.zip.assign(c.text); break;
    default: FAIL();
  }
  Place p = c.field == 2 ? kPhone : kZip;
  int cursor_x = 0, fg = -1, bg = -1;
  // Runs when the edit has come to wait for input, before Esc is read; afterwards the field is no
  // longer being edited.
  term.Then([&] {
    cursor_x = term.cursor().x;
    fg = term.Fg(p.x, p.y);
    bg = term.Bg(p.x, p.y);
  });
  term.Key(27);
  form.Display_All_Fields();
  form.Process_Input(c.field);
  // One column more than the picture is read, so that drawing past its end would show.
  EXPECT_EQ(Shown(p, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
  EXPECT_EQ(cursor_x, c.cursor_x);
  EXPECT_EQ(fg, 0);  // the current field in the highlight colours
  EXPECT_EQ(bg, 7);
}

// The cursor goes to the first free input position. After area code 212 that is column +6, as ") "
// is stepped over; after five zip digits it is +6, past the hyphen at +5. A full field has no free
// position and the cursor rests on its last one, +13 or +9.
INSTANTIATE_TEST_SUITE_P(
    Fields, Picture,
    ::testing::Values(
        PictureCase{"PhoneWithTenDigits", 2, "2125551234", "(212) 555-1234", kPhone.x + 13},
        PictureCase{"PhoneEmpty", 2, "", "(" + Dots(3) + ") " + Dots(3) + "-" + Dots(4), kPhone.x + 1},
        PictureCase{"PhoneAreaCodeOnly", 2, "212", "(212) " + Dots(3) + "-" + Dots(4), kPhone.x + 6},
        PictureCase{"ZipFiveDigits", 3, "12345", "12345-" + Dots(4), kZip.x + 6},
        PictureCase{"ZipNineDigits", 3, "123456789", "12345-6789", kZip.x + 9},
        PictureCase{"ZipEmpty", 3, "", Dots(5) + "-" + Dots(4), kZip.x}),
    CaseName());

TEST_F(FormTest, OtherFieldsAreDrawnInTheNormalColours) {
  Define();
  rec.name.assign("SMITH");
  form.Display_All_Fields();
  kit.Refresh();
  EXPECT_EQ(term.TextAt(kName.x, kName.y, 25), "SMITH" + Dots(20));
  EXPECT_EQ(term.Fg(kName.x, kName.y), 15);
  EXPECT_EQ(term.Bg(kName.x, kName.y), 1);
  EXPECT_EQ(term.Fg(kPhone.x, kPhone.y), 15);
}

// ---- typing

struct TypingCase {
  const char* name;
  int field;
  Script keys;  // F10 ends the edit
  std::function<std::string(const Record&)> value;
  std::string expected;
  int beeps;
};

std::string NameOf(const Record& r) { return r.name.str(); }
std::string PhoneOf(const Record& r) { return r.phone.str(); }
std::string ZipOf(const Record& r) { return r.zip.str(); }
std::string StateOf(const Record& r) { return r.state.str(); }
std::string CodeOf(const Record& r) { return r.code.str(); }
std::string WordOf(const Record& r) { return r.word.str(); }

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class Typing : public FormTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(Typing, StoresWhatThePictureAccepts) {
  const TypingCase& c = GetParam();
  Define();
  c.keys(term);
  term.Ext(kF10);
  // The fields were empty when the script began; F10 stores the current one and ends the edit, so
  // text typed but not yet stored reaches its variable.
  form.Process_Input(c.field);
  EXPECT_EQ(c.value(rec), c.expected);
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_EQ(form.Last_Key, kF10);
}

// Worked keys: after "ac", Left (203) stands on C, and b goes in before it, giving ABC. After
// "abc", Home (199) and Ins (210), x replaces A, giving XBC. In the one-character field, a fills
// it and moves on, Shift+Tab comes back, and b takes the place of A with no beep, unlike a longer
// full field.
INSTANTIATE_TEST_SUITE_P(
    Keys, Typing,
    ::testing::Values(
        TypingCase{"BangUpperCases", 1, [](HeadlessTerminal& k) { k.Text("a"); }, NameOf, "A", 0},
        TypingCase{"LowerCaseStateIsStoredInCapitals", 4, [](HeadlessTerminal& k) { k.Text("ny"); }, StateOf, "NY", 0},
        TypingCase{"HashRefusesLetters", 3, [](HeadlessTerminal& k) { k.Text("x"); }, ZipOf, "", 1},
        TypingCase{"HashTakesCapitalE", 3, [](HeadlessTerminal& k) { k.Text("E-.9e"); }, ZipOf, "E-.9e", 0},
        TypingCase{"StarStoresAsTyped", 2, [](HeadlessTerminal& k) { k.Text("ab*"); }, PhoneOf, "ab*", 0},
        TypingCase{"PhoneDigitsSkipTheLiterals", 2, [](HeadlessTerminal& k) { k.Text("2125551234"); }, PhoneOf,
                   "2125551234", 0},
        TypingCase{"AtTakesLettersAndUmlauts", 6, [](HeadlessTerminal& k) { k.Text("a Z,\x84\xE1"); }, WordOf,
                   "a Z,\x84\xE1", 0},
        TypingCase{"AtRefusesDigits", 6, [](HeadlessTerminal& k) { k.Text("1!"); }, WordOf, "", 2},
        TypingCase{"InsertInTheMiddle", 1, [](HeadlessTerminal& k) { k.Text("ac").Ext(203).Text("b"); },
                   NameOf, "ABC", 0},
        TypingCase{"OvertypeAfterIns", 1, [](HeadlessTerminal& k) { k.Text("abc").Ext(199).Ext(210).Text("x"); },
                   NameOf, "XBC", 0},
        TypingCase{"BackspaceDeletesLeft", 1, [](HeadlessTerminal& k) { k.Text("abc").Key(8); }, NameOf, "AB", 0},
        TypingCase{"BackspaceAtStartDoesNothing", 1, [](HeadlessTerminal& k) { k.Text("ab").Ext(199).Key(8); },
                   NameOf, "AB", 0},
        TypingCase{"DelDeletesAtCursor", 1, [](HeadlessTerminal& k) { k.Text("abc").Ext(199).Ext(211); },
                   NameOf, "BC", 0},
        TypingCase{"RightStopsAtTheEndOfText", 1,
                   [](HeadlessTerminal& k) { k.Text("ab").Ext(199).Ext(205).Ext(205).Ext(205).Text("c"); },
                   NameOf, "ABC", 0},
        TypingCase{"EndAfterHome", 1, [](HeadlessTerminal& k) { k.Text("ab").Ext(199).Ext(207).Text("c"); },
                   NameOf, "ABC", 0},
        TypingCase{"ControlCodesAreIgnoredSilently", 1, [](HeadlessTerminal& k) { k.Key(1).Key(12).Key(31).Text("a"); },
                   NameOf, "A", 0},
        TypingCase{"UnknownExtendedKeyBeeps", 1, [](HeadlessTerminal& k) { k.Ext(187).Text("a"); }, NameOf,
                   "A", 1},
        TypingCase{"FullOneCharacterFieldTakesTheNewCharacter", 5,
                   [](HeadlessTerminal& k) { k.Text("a").Ext(kShiftTab).Text("b"); },
                   CodeOf, "B", 0}),
    CaseName());

// ---- advance when full

struct AdvanceCase {
  const char* name;
  std::string state;  // before the edit
  Script keys;        // typed on the state field (field 4); F10 ends
  std::string state_after, code_after;
  int beeps;
};

void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.name; }

class Advance : public FormTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(Advance, MovesOnOnlyInInsertMode) {
  const AdvanceCase& c = GetParam();
  Define();
  rec.state.assign(c.state);
  c.keys(term);
  term.Ext(kF10);
  form.Display_All_Fields();
  form.Process_Input(4);
  EXPECT_EQ(rec.state.str(), c.state_after);
  EXPECT_EQ(rec.code.str(), c.code_after);
  EXPECT_EQ(Beeps(), c.beeps);
}

// "nyz" fills state with NY and z lands in code; in overtype mode the cursor stays on the second
// position and z replaces Y. With CA already there, x is refused with a beep but still moves on,
// so q lands in code. In the last case Left, Right and End finish on A, and Backspace takes the C
// to its left.
INSTANTIATE_TEST_SUITE_P(
    Keys, Advance,
    ::testing::Values(
        AdvanceCase{"InsertFillingMovesOn", "", [](HeadlessTerminal& k) { k.Text("nyz"); }, "NY", "Z", 0},
        AdvanceCase{"OvertypeStays", "", [](HeadlessTerminal& k) { k.Ext(210).Text("nyz"); }, "NZ", "", 0},
        AdvanceCase{"TypingIntoFullFieldBeepsThenMovesOn", "CA", [](HeadlessTerminal& k) { k.Text("xq"); }, "CA", "Q", 1},
        AdvanceCase{"CursorKeysDoNotMove", "CA",
                    [](HeadlessTerminal& k) { k.Ext(203).Ext(205).Ext(207).Key(8); }, "A", "", 0}),
    CaseName());

TEST_F(FormTest, ARefusedFirstKeyInAFullFieldDoesNotMove) {
  Define();
  rec.zip.assign("123456789");
  // A letter does not fit the # position, so it only beeps; a character the picture accepts would
  // beep and move on, as in the full state field above.
  term.Key(9).Text("x").Ext(kF10);  // from the phone into the full zip
  form.Display_All_Fields();
  form.Process_Input(2);
  EXPECT_EQ(form.CurrentField(), 3);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(FormTest, AdvanceWhenFullIsAnOption) {
  Define(1);  // blank allowed only
  // Without 16 the edit stays in state after y, so z is refused and code stays empty.
  term.Text("nyz").Ext(kF10);
  form.Process_Input(4);
  EXPECT_EQ(rec.state.str(), "NY");
  EXPECT_EQ(rec.code.str(), "");
  EXPECT_EQ(Beeps(), 1);  // the third character finds the field full
}

// ---- ending and leaving fields

TEST_F(FormTest, EscKeepsTheFieldsAlreadyLeft) {
  Define();
  rec.name.assign("OLD");
  rec.phone.assign("999");
  // The cursor starts behind OLD, so x makes OLDX, which Tab stores. The 555 is typed but its
  // field is not left before Esc, so the variable keeps 999.
  term.Text("x").Key(9).Text("555").Key(27);
  form.Display_All_Fields();
  form.Process_Input(1);
  EXPECT_EQ(rec.name.str(), "OLDX");
  EXPECT_EQ(rec.phone.str(), "999");
  EXPECT_EQ(form.Last_Key, 27);
}

struct EndCase {
  const char* name;
  Script keys;
  std::uint8_t last_key;
  bool stored;  // whether the typed "a" reached the variable
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ending : public FormTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(Ending, EndsTheEdit) {
  Define();
  term.Text("a");
  GetParam().keys(term);
  form.Process_Input(1);
  EXPECT_EQ(form.Last_Key, GetParam().last_key);
  EXPECT_EQ(rec.name.str(), GetParam().stored ? "A" : "");
  EXPECT_TRUE(term.ScriptDone());
}

// The right button (132) acts like Esc and drops the text; 196 ends and stores whether it comes as
// an extended key or as a character.
INSTANTIATE_TEST_SUITE_P(
    Keys, Ending,
    ::testing::Values(EndCase{"F10Stores", [](HeadlessTerminal& k) { k.Ext(kF10); }, kF10, true},
                      EndCase{"TypedCharacter196CountsAsF10", [](HeadlessTerminal& k) { k.Key(196); }, 196, true},
                      EndCase{"EscDoesNotStore", [](HeadlessTerminal& k) { k.Key(27); }, 27, false},
                      EndCase{"RightButtonDoesNotStore", [](HeadlessTerminal& k) { k.Ext(132); }, 132, false}),
    CaseName());

TEST_F(FormTest, EscNotAllowedBeeps) {
  Define();
  form.Allow_Escape(false);
  term.Key(27).Ext(132).Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(form.Last_Key, kF10);
}

TEST_F(FormTest, ALinkOfZeroEndsTheEditAndStores) {
  Define();
  // Adding field 1 again replaces its links and keeps the variable and picture set in Define(), so
  // Enter finds no next field and the typed text still arrives in name.
  form.Add_Field(1, 0, 0, 0, 0, kName.x, kName.y);
  term.Text("a").Key(13);
  form.Process_Input(1);
  EXPECT_EQ(form.Last_Key, 13);
  EXPECT_EQ(rec.name.str(), "A");
}

TEST_F(FormTest, LinksAboveTheCountAreNotStored) {
  Define();
  form.Add_Field(1, 7, 9, 40, 3, kName.x, kName.y);  // only next (3) is taken; down stays 2
  // Tab goes from 1 to 3, where 5 is typed; Up twice goes by 2 back to 1; Down goes to 2, where 1
  // is typed.
  term.Key(9).Text("5").Ext(200).Ext(200).Ext(208).Text("1").Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(rec.zip.str(), "5");    // Tab took the new next link
  EXPECT_EQ(rec.phone.str(), "1");  // Down kept the old down link

}

TEST_F(FormTest, LeavingAnEmptyFieldThatNeedsTextBeeps) {
  Define(16);  // advance when full, no blanks
  term.Key(9).Ext(kF10).Text("a").Key(9).Text("1").Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(Beeps(), 3);  // Tab once; F10 twice (the failed check, then as a key of no meaning)
  EXPECT_EQ(rec.name.str(), "A");
  EXPECT_EQ(rec.phone.str(), "1");
}

TEST_F(FormTest, MovesByMouseAndCtrlArrows) {
  Define();
  // Left button and Ctrl+Right: next; Ctrl+Left and mouse left: previous; mouse down and up:
  // the down and up links; mouse right: next.
  term.Ext(133).Text("1").Ext(244).Text("2").Ext(243).Ext(130).Text("x");
  // The keys so far end on field 1. Down goes to 2, up to 1 and next to 2 again, where the cursor
  // is still behind the 1, so 3 makes 13.
  term.Ext(129).Ext(128).Ext(131).Text("3").Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(rec.name.str(), "X");
  EXPECT_EQ(rec.phone.str(), "13");
  EXPECT_EQ(rec.zip.str(), "2");
}

TEST_F(FormTest, ReEnteringAFieldPutsTheCursorBackWhereItWas) {
  Define();
  rec.name.assign("ABCDE");
  int x = 0, y = 0;
  // The text ends at +5; two Lefts put the cursor on D at +3. Tab and Shift+Tab leave and come
  // back, and x then goes in before D.
  term.Ext(203).Ext(203).Key(9).Ext(kShiftTab).Then([&] {
    x = term.cursor().x;
    y = term.cursor().y;
  });
  term.Text("x").Ext(kF10);
  form.Display_All_Fields();
  form.Process_Input(1);
  EXPECT_EQ(x, kName.x + 3);
  EXPECT_EQ(y, kName.y);
  EXPECT_EQ(rec.name.str(), "ABCXDE");
}

TEST_F(FormTest, CursorShapeFollowsInsertModeAcrossEdits) {
  Define();
  std::vector<int> starts;
  auto look = [&] { starts.push_back(term.cursor().start); };
  // Looks before Ins, after it, and, in a second edit queued once the first has returned, without
  // a further Ins: the mode belongs to the table and outlives an edit.
  term.Then(look).Ext(210).Then(look).Ext(kF10);
  form.Process_Input(1);
  term.Then(look).Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(starts, (std::vector<int>{6, 0, 0}));  // underline inserting, full block overtyping
  EXPECT_FALSE(form.TableSettings().InsertMode);
}

// ---- Alt+D and Alt+E

TEST_F(FormTest, AltDEmptiesTheVariableAtOnce) {
  Define();
  rec.name.assign("ABC");
  // Esc stores nothing, so the empty variable can only come from Alt+D itself.
  term.Ext(kAltD).Key(27);
  form.Display_All_Fields();
  form.Process_Input(1);
  EXPECT_EQ(rec.name.str(), "");
  EXPECT_EQ(Shown(kName, 25), Dots(25));
}

class EraseAll : public FormTest {
 protected:
  void SetUp() override {
    Define();
    rec.name.assign("SMITH");
    rec.phone.assign("2125551234");
    rec.state.assign("NY");
    form.Display_All_Fields();
    kit.FillArea(1, 24, 80, 24, 7, 0, 'o');
  }
  std::string prompt_line;
  int prompt_fg = -1, prompt_bg = -1;
  std::string line_after;
  void Answer(char answer) {
    // Tab first moves to the phone, so that starting again on field 1 is a real move. The first
    // look comes while the question waits, the second after the answer, when the edit is waiting
    // for its next key.
    term.Key(9).Ext(kAltE).Then([&] {
      prompt_line = term.Line(24);
      prompt_fg = term.Fg(1, 24);
      prompt_bg = term.Bg(1, 24);
    });
    term.Key(static_cast<std::uint8_t>(answer)).Then([&] { line_after = term.Line(24); });
  }
};

TEST_F(EraseAll, AnsweredNoChangesNothing) {
  Answer('n');
  term.Key(27);
  form.Process_Input(1);
  EXPECT_EQ(prompt_line, CentreText("Erase all entries!  Are you sure? (Y/N)", 80));
  EXPECT_EQ(prompt_fg, 15);
  EXPECT_EQ(prompt_bg, 2);
  EXPECT_EQ(line_after, std::string(80, 'o'));
  EXPECT_EQ(rec.name.str(), "SMITH");
  EXPECT_EQ(rec.phone.str(), "2125551234");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(EraseAll, AnsweredYesEmptiesEveryVariableAndStartsOnFieldOne) {
  int x = 0, y = 0;
  Answer('y');
  // Runs after the answer, so the cursor is the one of the restarted edit; the Esc queued next
  // ends it without storing.
  term.Then([&] {
    x = term.cursor().x;
    y = term.cursor().y;
  });
  term.Key(27);
  form.Process_Input(1);
  EXPECT_EQ(line_after, std::string(80, 'o'));
  EXPECT_EQ(rec.name.str(), "");
  EXPECT_EQ(rec.phone.str(), "");
  EXPECT_EQ(rec.state.str(), "");
  EXPECT_EQ(x, kName.x);
  EXPECT_EQ(y, kName.y);
  EXPECT_EQ(Shown(kPhone, 14), "(" + Dots(3) + ") " + Dots(3) + "-" + Dots(4));
  EXPECT_EQ(Shown(kState, 2), Dots(2));
}

// ---- capacity

TEST_F(FormTest, AFieldNeverWritesPastItsVariable) {
  // The picture has four positions but the variable two characters. The guard bytes come after it
  // in the struct and would change if a third or fourth character were written there.
  struct {
    CountedString<2> text;
    std::uint8_t guard[4] = {9, 9, 9, 9};
  } small;
  form.Create_Fields(1);
  form.Set_Field_Options(1);
  form.Add_Field(1, 0, 0, 0, 0, 5, 5);
  form.String_Field(1, small.text, "!!!!");
  term.Text("abcd").Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(small.text.str(), "AB");
  EXPECT_EQ(small.guard[0], 9);
  EXPECT_EQ(small.guard[3], 9);
  EXPECT_EQ(Shown({5, 5}, 4), "AB" + Dots(2));
  EXPECT_EQ(Beeps(), 2);  // c and d find the field full
}

// ---- key hooks

struct HookAction {
  // 0 consumes the key, so an action with no members set only swallows it.
  std::uint8_t key = 0;  // what the hook turns the key into
  int field = -1;        // -1: leave the field number alone
  int redisplay = 0;
  std::function<void(Record&)> change;  // done to the variables first
};

struct HookCase {
  const char* name;
  std::map<std::uint8_t, HookAction> actions;  // by the key read
  Script keys;
  std::uint8_t last_key;
  std::string name_after, zip_after;
  std::string name_shown;  // the name field on the screen afterwards
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class Hook : public FormTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(Hook, SeesEveryKeyFirst) {
  const HookCase& c = GetParam();
  Define();
  rec.name.assign("OLD");
  std::vector<std::pair<int, int>> seen;  // key, field
  // The hook gets all three by reference and answers by changing them. It sees redisplay as 0 at
  // each call, so a request does not carry over to the next key.
  form.Assign_Key_Hook([&](std::uint8_t& key, int& field, int& redisplay) {
    seen.emplace_back(key, field);
    EXPECT_EQ(redisplay, 0);
    auto it = c.actions.find(key);
    if (it == c.actions.end()) return;
    const HookAction& a = it->second;
    // Variables are changed before the hook returns, as the engine loads them again on a redisplay
    // request.
    if (a.change) a.change(rec);
    key = a.key;
    if (a.field >= 0) field = a.field;
    redisplay = a.redisplay;
  });
  c.keys(term);
  form.Display_All_Fields();
  form.Process_Input(1);
  EXPECT_EQ(form.Last_Key, c.last_key);
  EXPECT_EQ(rec.name.str(), c.name_after);
  EXPECT_EQ(rec.zip.str(), c.zip_after);
  EXPECT_EQ(Shown(kName, 25), c.name_shown);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().second, 1);
  // 187 beeps without a hook, so silence shows that the hook's consuming it took effect.
  EXPECT_EQ(Beeps(), 0);
}

HookAction Consume() { return HookAction{}; }
HookAction ToField(int f) { return HookAction{0, f, 0, nullptr}; }
// Changes name and zip without the engine's doing; r then says what it draws again: 1 the current
// field, 2 all fields, while 99 ends the edit.
HookAction Redisplay(int r) {
  return HookAction{0, -1, r, [](Record& x) {
                      x.name.assign("NEW");
                      x.zip.assign("11111");
                    }};
}

// With 1, x makes OLDX, the hook puts NEW in the variable, and the reloaded field takes y behind
// it: NEWY. Without the reload the old text would be stored over NEW. Ending by field 0 stores
// OLDX, ending by 99 leaves NEW standing; both give Last_Key 0, the key as the hook left it.
INSTANTIATE_TEST_SUITE_P(
    Requests, Hook,
    ::testing::Values(
        HookCase{"ConsumedKeyDoesNothing", {{187, Consume()}}, [](HeadlessTerminal& k) { k.Ext(187).Text("x").Ext(kF10); },
                 kF10, "OLDX", "", "OLDX" + Dots(21)},
        HookCase{"ChangedKeyIsActedOn", {{'q', HookAction{'z', -1, 0, nullptr}}},
                 [](HeadlessTerminal& k) { k.Text("q").Ext(kF10); }, kF10, "OLDZ", "", "OLDZ" + Dots(21)},
        HookCase{"NamedFieldIsMovedTo", {{188, ToField(3)}}, [](HeadlessTerminal& k) { k.Text("x").Ext(188).Text("7").Ext(kF10); },
                 kF10, "OLDX", "7", "OLDX" + Dots(21)},
        HookCase{"FieldZeroEndsTheEdit", {{188, ToField(0)}}, [](HeadlessTerminal& k) { k.Text("x").Ext(188); }, 0,
                 "OLDX", "", "OLDX" + Dots(21)},
        HookCase{"RedisplayOneReloadsTheCurrentField", {{189, Redisplay(1)}},
                 [](HeadlessTerminal& k) { k.Text("x").Ext(189).Text("y").Ext(kF10); }, kF10, "NEWY", "11111",
                 "NEWY" + Dots(21)},
        HookCase{"RedisplayTwoReloadsAllFields", {{189, Redisplay(2)}},
                 [](HeadlessTerminal& k) { k.Text("x").Ext(189).Ext(kF10); }, kF10, "NEW", "11111", "NEW" + Dots(22)},
        HookCase{"RedisplayNinetyNineEnds", {{189, Redisplay(99)}}, [](HeadlessTerminal& k) { k.Text("x").Ext(189); }, 0,
                 "NEW", "11111", "NEW" + Dots(22)}),
    CaseName());

TEST_F(FormTest, NestedEditOfAnotherTableFromTheHook) {
  Define();
  CountedString<30> note;
  form.Activate_Table(2);
  form.Create_Fields(1);
  // All links lead back to the field itself, the only one of the table.
  form.Add_Field(1, 1, 1, 1, 1, 10, 15);
  form.String_Field(1, note, std::string(30, '!'));
  form.Activate_Table(1);
  int inner_y = 0, table_after = 0, outer_x = 0;
  form.Assign_Key_Hook([&](std::uint8_t& key, int&, int&) {
    if (key != 191) return;
    form.Activate_Table(2);
    form.Display_All_Fields();
    form.Process_Input(1);
    // The outer edit goes on when the hook returns, so its table must be current again.
    form.Activate_Table(1);
    table_after = form.CurrentTable();
    key = 0;
  });
  // The first F10 ends the inner edit only. The outer cursor is then still behind "ab" at +2, c
  // makes ABC, and the second F10 ends the outer edit.
  term.Text("ab").Ext(191).Then([&] { inner_y = term.cursor().y; }).Text("note").Ext(kF10);
  term.Then([&] { outer_x = term.cursor().x; }).Text("c").Ext(kF10);
  form.Process_Input(1);
  EXPECT_EQ(inner_y, 15);
  EXPECT_EQ(table_after, 1);
  EXPECT_EQ(outer_x, kName.x + 2);
  EXPECT_EQ(note.str(), "NOTE");
  EXPECT_EQ(rec.name.str(), "ABC");
  EXPECT_EQ(form.CurrentTable(), 1);
  EXPECT_EQ(form.Last_Key, kF10);
}

// ---- programming errors

struct FatalCase {
  const char* name;
  std::function<void(FormEngine&, Record&)> misuse;
  std::string message;
  bool whole = true;  // false: the message begins so (it ends with a size of this build)
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class Fatal : public FormTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(Fatal, ShowsTheNumberedMessageAndEnds) {
  const FatalCase& c = GetParam();
  std::string line12;
  int fg = -1, bg = -1;
  term.Then([&] {
    line12 = term.Line(12);
    fg = term.Fg(1, 12);
    bg = term.Bg(1, 12);
  });
  term.Key(' ');
  try {
    c.misuse(form, rec);
    FAIL() << "no abort";
  } catch (const ProgramAbort& abort) {
    EXPECT_EQ(abort.code, 10);
    if (c.whole) {
      EXPECT_EQ(abort.reason, c.message);
    } else {
      EXPECT_EQ(abort.reason.substr(0, c.message.size()), c.message);
    }
  }
  EXPECT_EQ(line12.substr(0, c.message.size()), c.message);
  EXPECT_EQ(fg, 0);
  EXPECT_EQ(bg, 7);
  EXPECT_TRUE(term.ScriptDone());
}

void Three(FormEngine& f) {
  f.Create_Tables(2);
  f.Create_Fields(3);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Fatal,
    ::testing::Values(
        FatalCase{"AddFieldColumn81",
                  [](FormEngine& f, Record&) {
                    Three(f);
                    f.Add_Field(3, 1, 1, 1, 1, 81, 5);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 3"},
        FatalCase{"AddFieldLine26",
                  [](FormEngine& f, Record&) {
                    Three(f);
                    f.Add_Field(2, 1, 1, 1, 1, 5, 26);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 2"},
        FatalCase{"AddFieldColumn0",
                  [](FormEngine& f, Record&) {
                    Three(f);
                    f.Add_Field(1, 1, 1, 1, 1, 0, 5);
                  },
                  "Error 6 : Invalid X or Y value defined in Add_Field ID: 1"},
        FatalCase{"CreateFields41", [](FormEngine& f, Record&) { f.Create_Fields(41); },
                  "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40"},
        FatalCase{"CreateFields0", [](FormEngine& f, Record&) { f.Create_Fields(0); },
                  "Error 1: Invalid value of 0 in Create_Fields with a MaxInputFields of 40"},
        FatalCase{"StringFieldBeforeCreateFields",
                  [](FormEngine& f, Record& r) {
                    f.Create_Tables(1);
                    f.String_Field(1, r.name, "!!");
                  },
                  "Error 3 : Field operation not allowed before before Create_Fields"},
        FatalCase{"FieldIdZero",
                  [](FormEngine& f, Record&) {
                    Three(f);
                    f.Add_Field(0, 1, 1, 1, 1, 5, 5);
                  },
                  "Error 4 : Field ID: 0 out of range"},
        FatalCase{"FieldIdAboveCount",
                  [](FormEngine& f, Record& r) {
                    Three(f);
                    f.String_Field(4, r.name, "!!");
                  },
                  "Error 4 : Field ID: 4 out of range"},
        FatalCase{"DisposeFieldsWithoutFields",
                  [](FormEngine& f, Record&) {
                    f.Create_Tables(2);
                    f.Dispose_fields();
                  },
                  "Error 10 : Cannot Dispose_fields, no fields exist"},
        FatalCase{"ActivateBeforeCreateTables", [](FormEngine& f, Record&) { f.Activate_Table(1); },
                  "Error 12 : Use Create_Tables before Activate_Table"},
        FatalCase{"ActivateAboveTableCount",
                  [](FormEngine& f, Record&) {
                    f.Create_Tables(2);
                    f.Activate_Table(3);
                  },
                  "Error 13 : Cannot Activate_Table - Table outside range"},
        FatalCase{"CreateFieldsMakesOneTable",
                  [](FormEngine& f, Record&) {
                    f.Create_Fields(3);
                    f.Activate_Table(2);
                  },
                  "Error 13 : Cannot Activate_Table - Table outside range"},
        FatalCase{"DisplayBeforeCreateTables", [](FormEngine& f, Record&) { f.Display_All_Fields(); },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"OptionsBeforeCreateTables", [](FormEngine& f, Record&) { f.Set_Field_Options(17); },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"HookBeforeCreateTables", [](FormEngine& f, Record&) { f.Assign_Key_Hook(nullptr); },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"ProcessInputBeforeCreateTables", [](FormEngine& f, Record&) { f.Process_Input(1); },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"DisposeTablesBeforeCreateTables", [](FormEngine& f, Record&) { f.Dispose_Tables(); },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"UseAfterDisposeTables",
                  [](FormEngine& f, Record&) {
                    Three(f);
                    f.Dispose_fields();
                    f.Dispose_Tables();
                    f.Allow_Escape(true);
                  },
                  "Error 14 : call Create_Tables or Create_Fields first"},
        FatalCase{"NoMemoryForATable",
                  [](FormEngine& f, Record&) {
                    // Pretends that 100 bytes are free, less than a table needs, so the shortage
                    // can be tested without using up memory.
                    f.LargestFreeBlock = [] { return 100L; };
                    f.Create_Tables(1);
                  },
                  "Error 2 : Insufficient Memory on Heap. Available 100. Required ", false}),
    CaseName());

// No key is queued, so the wait after the message finds the input at an end. The abort must still
// carry the engine's own code and message.
TEST_F(FormTest, FatalErrorEndsAlsoWhenTheInputIsGone) {
  try {
    form.Create_Fields(41);
    FAIL() << "no abort";
  } catch (const ProgramAbort& abort) {
    EXPECT_EQ(abort.code, 10);
    EXPECT_EQ(abort.reason, "Error 1: Invalid value of 41 in Create_Fields with a MaxInputFields of 40");
  }
}

TEST_F(FormTest, DisposedFieldsReturnToTheDefaults) {
  Define();
  // Drops the colours and options given in Define() along with the fields; none of the colours or
  // options are set again below, so the edit runs on the engine's defaults.
  form.Dispose_fields();
  form.Create_Fields(1);
  form.Add_Field(1, 0, 0, 0, 0, 5, 5);
  form.String_Field(1, rec.name, "!!!");
  term.Text("a").Ext(kF10);
  form.Process_Input(1);
  kit.Refresh();
  EXPECT_EQ(term.Fg(5, 5), 15);  // highlight white on blue again
  EXPECT_EQ(term.Bg(5, 5), 1);
  EXPECT_EQ(rec.name.str(), "A");
}

}  // namespace
}  // namespace qb
