/*
 * Checks the conversion between UTF-8 text and the one-byte PC characters that card members hold.
 * Two tables of Case rows run through ToMember, first with a default converter and then with one
 * for imported text, and each row expects both the stored bytes and the reported changes. The
 * later tests cover text spread over three notes, the way back to UTF-8 with zip code and phone as
 * printed, and the handling of other encodings.
 */
#include <gtest/gtest.h>

#include "formats/member_text.h"
#include "formats/printed_forms.h"

namespace qb {
namespace {

using K = TextChangeKind;
using M = CardMember;

struct Case {
  M member;
  std::string value;   // UTF-8 as given
  std::string stored;  // PC bytes
  // The order counts, because the whole list is compared: the row for "♥ 東京" expects
  // Transliterated before Replaced although ♥ comes first in the text.
  std::vector<std::pair<K, std::string>> changes;  // kind and detail
};

// Builds a string from character codes. A hex escape in a literal takes in every hex digit after
// it, so \xE1 written directly before the E of STRASSE's short form would swallow that E.
std::string Pc(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}

class MemberText : public testing::TestWithParam<Case> {};

// Every reported change has to name the member and carry the whole value as given, not just the
// affected part, which stands in the detail.
TEST_P(MemberText, StoresWhatTheFormWouldAndReportsEveryChange) {
  const Case& c = GetParam();
  CardTextConverter conv;
  std::vector<TextChange> changes;
  EXPECT_EQ(conv.ToMember(c.member, c.value, changes), c.stored);
  std::vector<std::pair<K, std::string>> got;
  for (const TextChange& ch : changes) {
    EXPECT_EQ(ch.member, c.member);
    EXPECT_EQ(ch.original, c.value);
    got.emplace_back(ch.kind, ch.detail);
  }
  EXPECT_EQ(got, c.changes);
}

// One letter more than FirstName takes: its row expects A to Y stored, 25 characters, and the cut
// "z" reported in lower case as typed.
const std::string k26 = "abcdefghijklmnopqrstuvwxyz";

// ZipCode names each dropped letter once: "SW1A 1AA" keeps 11 and reports S, W, A. Text is cut
// after its conversion, so € in the one-character Code becomes EUR, then E, with UR reported. "+44
// 20 7946 0958" has twelve digits, of which the first ten are stored and 58 is reported, while a
// leading +1 is taken off first so that all of 212 555 0000 fits.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberText,
    testing::Values(
        Case{M::FirstName, "john", "JOHN", {}},
        Case{M::LastName, "O'Brien-Smith", "O'BRIEN-SMITH", {}},
        Case{M::LastName, "Müller", "M" + Pc({129}) + "LLER", {}},  // the form capitalises a-z only
        Case{M::City, "São Paulo", "SAO PAULO", {{K::Transliterated, "ã -> A"}}},
        Case{M::City, "Zürich", "Z" + Pc({129}) + "RICH", {}},
        Case{M::Company, "Øresund Æble", "ORESUND " + Pc({146}) + "BLE", {{K::Transliterated, "Ø -> O"}}},
        Case{M::Company, "Cœur € Co", "COEUR EUR CO", {{K::Transliterated, "œ -> OE, € -> EUR"}}},
        Case{M::FirstName, "Łukasz", "LUKASZ", {{K::Transliterated, "Ł -> L"}}},
        Case{M::LastName, "Иванов", "IVANOV", {{K::Transliterated, "И -> I, в -> V, а -> A, н -> N, о -> O"}}},
        Case{M::City, "Αθήνα", "ATHEN" + Pc({224}), {{K::Transliterated, "Α -> A, θ -> TH, ή -> E, ν -> N"}}},  // α is a PC character
        Case{M::City, "Cafe\u0301 Zu\u0308rich", "CAF" + Pc({130}) + " Z" + Pc({129}) + "RICH", {}},
        Case{M::Address1, "Straße 5", "STRA" + Pc({225}) + "E 5", {}},
        Case{M::Note1, "♥ 東京", "? DONGJING", {{K::Transliterated, "東 -> DONG, 京 -> JING"}, {K::Replaced, "♥ -> ?"}}},
        Case{M::Note1, "\u2318\U0001F600", "??", {{K::Replaced, "\u2318 -> ?, \U0001F600 -> ?"}}},
        Case{M::Note1, "hi ☺", "HI :)", {{K::Transliterated, "☺ -> :)"}}},
        Case{M::Note1, "a\tb\r\nc", "A B C", {{K::Replaced, "tab -> blank, line break -> blank"}}},
        Case{M::Company, "bad\xE9here", "BAD?HERE", {{K::Replaced, "byte E9 -> ?"}}},
        Case{M::Company, "soft\xC2\xADhyphen", "SOFTHYPHEN", {{K::LeftOut, "\xC2\xAD"}}},
        Case{M::FirstName, k26, "ABCDEFGHIJKLMNOPQRSTUVWXY", {{K::Shortened, "z"}}},
        Case{M::State, "New York", "NE", {{K::Shortened, "w York"}}},
        Case{M::State, "ny", "NY", {}},
        Case{M::Code, "x", "X", {}},
        Case{M::Code, "€", "E", {{K::Transliterated, "€ -> EUR"}, {K::Shortened, "UR"}}},
        Case{M::ZipCode, "12345", "12345", {}},
        Case{M::ZipCode, "12345-6789", "123456789", {}},
        Case{M::ZipCode, " 123456789 ", "123456789", {}},
        Case{M::ZipCode, "1234567890", "123456789", {{K::Shortened, "0"}}},
        Case{M::ZipCode, "SW1A 1AA", "11", {{K::LeftOut, "S, W, A"}}},
        Case{M::Phone, "(212) 555-0000", "2125550000", {}},
        Case{M::Phone, "(212)555-0000", "2125550000", {}},
        Case{M::Phone, "212.555.0000", "2125550000", {}},
        Case{M::Phone, "+1 212 555 0000", "2125550000", {{K::Shortened, "country code 1"}}},
        Case{M::Phone, "555-1234", "   5551234", {}},
        Case{M::Phone, "(   )555-1234", "   5551234", {}},
        Case{M::Phone, "(abc)555-1234", "abc5551234", {}},  // the area code is stored as typed
        Case{M::Phone, "212-555-0000 x12", "2125550000", {{K::LeftOut, "x"}, {K::Shortened, "12"}}},
        Case{M::Phone, "+44 20 7946 0958", "4420794609", {{K::Shortened, "58"}}}));

// Imported text: whole words of other scripts, the PC set's capitals, and values the card
// cannot hold as given left off it rather than made into other values.
class ImportedText : public testing::TestWithParam<Case> {};

// Only the constructor argument differs from the MemberText check, so a value in both tables shows
// what kImported changes: "Αθήνα" gives ATHEN and code 224 there, ATHINA here.
TEST_P(ImportedText, StoresWhatATypistInCapitalsWouldAndLeavesOutWhatIsNoCardValue) {
  const Case& c = GetParam();
  CardTextConverter conv(TextSource::kImported);
  std::vector<TextChange> changes;
  EXPECT_EQ(conv.ToMember(c.member, c.value, changes), c.stored) << c.value;
  std::vector<std::pair<K, std::string>> got;
  for (const TextChange& ch : changes) {
    EXPECT_EQ(ch.member, c.member);
    EXPECT_EQ(ch.original, c.value);
    got.emplace_back(ch.kind, ch.detail);
  }
  EXPECT_EQ(got, c.changes) << c.value;
}

// Greek and Cyrillic words are reported whole, Latin letters one by one. A small accented letter
// takes the PC set's capital where there is one, so ü becomes 154 and not 129. A state, zip code
// or phone that does not fit its pattern is stored empty with a reason: "1234567890" is refused
// here, where the first table cuts it to nine digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportedText,
    testing::Values(
        Case{M::LastName, "Παπαδόπουλος", "PAPADOPOULOS", {{K::Transliterated, "Παπαδόπουλος -> PAPADOPOULOS"}}},
        Case{M::City, "Αθήνα", "ATHINA", {{K::Transliterated, "Αθήνα -> ATHINA"}}},  // no α of the PC set kept
        Case{M::Note1, "π", "P", {{K::Transliterated, "π -> P"}}},
        Case{M::LastName, "Шостакович", "SHOSTAKOVICH", {{K::Transliterated, "Шостакович -> SHOSTAKOVICH"}}},
        Case{M::Company, "Σωκράτης & Müller",
             "SOKRATIS & M" + Pc({154}) + "LLER", {{K::Transliterated, "Σωκράτης -> SOKRATIS"}}},
        Case{M::LastName, "Müller", "M" + Pc({154}) + "LLER", {}},
        Case{M::FirstName, "José", "JOS" + Pc({144}), {}},
        Case{M::City, "Zürich", "Z" + Pc({154}) + "RICH", {}},
        Case{M::Address1, "ñandú 12", Pc({165}) + "ANDU 12", {{K::Transliterated, "ú -> U"}}},
        Case{M::Company, "Ærøskøbing", Pc({146}) + "ROSKOBING", {{K::Transliterated, "ø -> O"}}},
        Case{M::Address1, "Straße 5", "STRASSE 5", {{K::Transliterated, "ß -> SS"}}},
        Case{M::Company, "Ça va", Pc({128}) + "A VA", {}},
        Case{M::Note1, "5 µm", "5 " + Pc({230}) + "M", {}},  // the micro sign is no letter to raise
        Case{M::LastName, "ÉCOLE", Pc({144}) + "COLE", {}},
        Case{M::State, "Texas", "TX", {{K::Abbreviated, "Texas -> TX"}}},
        Case{M::State, "  new york ", "NY", {{K::Abbreviated, "  new york  -> NY"}}},
        Case{M::State, "N.Y.", "NY", {{K::Abbreviated, "N.Y. -> NY"}}},
        Case{M::State, "ny", "NY", {}},
        Case{M::State, "Greater London", "", {{K::LeftOut, "not a state code"}}},
        Case{M::ZipCode, "12345", "12345", {}},
        Case{M::ZipCode, "12345-6789", "123456789", {}},
        Case{M::ZipCode, "SW1A 2AA", "", {{K::LeftOut, "not a US zip code"}}},
        Case{M::ZipCode, "NW1 6XE", "", {{K::LeftOut, "not a US zip code"}}},
        Case{M::ZipCode, "1234567890", "", {{K::LeftOut, "not a US zip code"}}},
        Case{M::Phone, "+44 20 7946 0958", "", {{K::LeftOut, "not a North American number"}}},
        Case{M::Phone, "+7 495 123-45-67", "", {{K::LeftOut, "not a North American number"}}},
        Case{M::Phone, "0049 30 1234567", "", {{K::LeftOut, "not a North American number"}}},
        Case{M::Phone, "(212) 555-0000", "2125550000", {}},
        Case{M::Phone, "+1 212 555 0000", "2125550000", {{K::Shortened, "country code 1"}}},
        Case{M::Phone, "555-1234", "   5551234", {}},
        Case{M::Phone, "212-555-0000 x12", "2125550000", {{K::LeftOut, "x"}, {K::Shortened, "12"}}}));

// The whole text gives one change, not one for each note: the details from both lines stand in a
// single list.
TEST(Notes, ImportedNotesTakeThePcCapitalsAndWholeWords) {
  CardTextConverter conv(TextSource::kImported);
  std::vector<TextChange> changes;
  auto notes = conv.ToNotes("Grüße an Γιώργο\nсестра Анна", changes);
  EXPECT_EQ(notes[0], "GR" + Pc({154}) + "SSE AN GIORGO");
  EXPECT_EQ(notes[1], "SESTRA ANNA");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].detail, "ß -> SS, Γιώργο -> GIORGO, сестра -> SESTRA, Анна -> ANNA");
}

TEST(Notes, FlowOverThreeLinesAtBlanksAndLineBreaks) {
  CardTextConverter conv;
  std::vector<TextChange> changes;
  // The words up to AND are exactly 47 characters, the length of a note, so the break falls at the
  // blank after it and that blank is dropped.
  std::string long_line = "the quick brown fox jumps over the lazy dog and keeps running";
  auto notes = conv.ToNotes(long_line + "\nsecond", changes);
  EXPECT_EQ(notes[0], "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND");
  EXPECT_EQ(notes[1], "KEEPS RUNNING");
  EXPECT_EQ(notes[2], "SECOND");
  EXPECT_TRUE(changes.empty());

  changes.clear();
  // The empty line takes up no note, so TWO lands in the second. What is left after the third is
  // reported against Note3, already in capitals.
  notes = conv.ToNotes("one\n\ntwo\nthree\nfour five", changes);
  EXPECT_EQ(notes, (std::array<std::string, 3>{"ONE", "TWO", "THREE"}));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].member, M::Note3);
  EXPECT_EQ(changes[0].kind, K::Shortened);
  EXPECT_EQ(changes[0].detail, "FOUR FIVE");

  changes.clear();
  // Without a blank to break at, the text is cut at full width: 47 + 47 + 6 = 100. Nothing is
  // lost, so nothing is reported.
  notes = conv.ToNotes(std::string(100, 'x'), changes);
  EXPECT_EQ(notes[0], std::string(47, 'X'));
  EXPECT_EQ(notes[1], std::string(47, 'X'));
  EXPECT_EQ(notes[2], std::string(6, 'X'));
  EXPECT_TRUE(changes.empty());

  changes.clear();
  notes = conv.ToNotes("tab\there ø", changes);
  EXPECT_EQ(notes[0], "TAB HERE O");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].kind, K::Transliterated);
  EXPECT_EQ(changes[1].kind, K::Replaced);
  EXPECT_EQ(changes[1].detail, "tab -> blank");
}

TEST(Output, MembersAsUtf8WithZipAndPhoneAsPrinted) {
  CardRecord c;
  c.LastName = "M" + Pc({129}) + "LLER";
  c.ZipCode = "123456789";
  c.Phone = "2125550000";
  // Codes below 32 have symbols too, so 1 comes out as ☺, and 255 as a no-break space rather than
  // a plain blank.
  c.City = Pc({1, 0xB0, 0xE1, 0xFF});
  EXPECT_EQ(MemberToUtf8(c, M::LastName), "MüLLER");
  EXPECT_EQ(MemberToUtf8(c, M::ZipCode), "12345-6789");
  EXPECT_EQ(MemberToUtf8(c, M::Phone), "(212)555-0000");
  EXPECT_EQ(MemberToUtf8(c, M::City), "☺░ß\u00A0");
  c.ZipCode = "12345";
  // The blank area code keeps its brackets, while the empty phone further down stays empty instead
  // of turning into bare punctuation.
  c.Phone = "   5551234";
  EXPECT_EQ(MemberToUtf8(c, M::ZipCode), "12345");
  EXPECT_EQ(MemberToUtf8(c, M::Phone), "(   )555-1234");
  c.Phone = "";
  EXPECT_EQ(MemberToUtf8(c, M::Phone), "");
}

// A zip code that already has its hyphen gets no second one, and a tenth digit is dropped. A phone
// splits after three and six characters with up to five in the last part, so 14 digits print as 3
// + 3 + 5 and the final 234 is lost.
TEST(Output, PrintedFormsKeepToTheCapacity) {
  EXPECT_EQ(PrintedZipCode("12345-678"), "12345-678");
  EXPECT_EQ(PrintedZipCode("1234567890"), "12345-6789");
  EXPECT_EQ(PrintedPhone(" "), " ");
  EXPECT_EQ(PrintedPhone("12345678901234"), "(123)456-78901");
  EXPECT_EQ(PrintedPhone("12"), "(12)-");
}

TEST(Output, EveryStoredTextReadsBackToTheSameBytes) {
  // Whatever a text member holds (typed through the form: codes 32-255), writing it out and
  // reading it in gives the same bytes.
  CardTextConverter conv;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int code = 32; code < 256; ++code) {
    std::string pc(1, static_cast<char>(code));
    if (code >= 'a' && code <= 'z') continue;  // the form stores them as capitals
    if (code == 127) continue;  // its symbol cannot be typed (the terminal refuses it)
    std::vector<TextChange> changes;
    EXPECT_EQ(conv.ToMember(M::Company, PcToUtf8(pc), changes), pc) << code;
    EXPECT_TRUE(changes.empty()) << code;
  }
}

TEST(Encodings, Utf8CheckAndWindows1252) {
  EXPECT_TRUE(IsUtf8("plain äöü €"));
  EXPECT_FALSE(IsUtf8("M\xFCller"));
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));  // an overlong slash
  // In Windows-1252 the bytes 0x80 and 0x9C are € and œ, where Latin-1 has control characters, so
  // copying bytes to code points would fail here.
  EXPECT_EQ(Windows1252ToUtf8("M\xFCller \x80 \x9C"), "Müller € œ");
}

}  // namespace
}  // namespace qb
