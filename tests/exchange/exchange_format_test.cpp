/*
 * Checks the text side of the card exchange without a file or a real terminal. A card goes out as
 * one quoted line, a quoted line comes back as fields, a pick-list choice puts a field into a
 * card's member, and the stored card is shown as lines in a scrolling region. Many tests are
 * tables of cases run through one function, with the input added to the failure message so that
 * the failing row can be told. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/scrolling_text.h"
#include "formats/export_line.h"
#include "formats/import_fields.h"
#include "formats/quoted_line.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/card.h"

namespace qb {
namespace {

using test::Card;

TEST(ExportLine, QuotesEveryMemberInExportOrderWithoutEscapingOrTrimming) {
  // Members not named here stay empty. The comma, the outer blanks and the inner quotes are there
  // to show that the export changes none of them.
  Card c{.last = "SMITH, JR.", .first = "JOHN", .company = "ACME", .addr1 = " 1 MAIN ", .city = "SPRINGFIELD",
         .state = "IL", .note1 = "SAYS \"HI\""};
  EXPECT_EQ(ExportLine(c),
            R"("SMITH, JR.","JOHN","ACME"," 1 MAIN ","","SPRINGFIELD","IL","","","SAYS "HI"","","","")");
  // An empty card still gives thirteen pairs of quotes, since a field is known by its place in the
  // line. The tag mark is not written.
  EXPECT_EQ(ExportLine(CardRecord{}), R"("","","","","","","","","","","","","")");
}

// The dash goes in when there is a sixth character and it is not a dash yet. "1234567890" becomes
// "12345-67890", eleven characters, and loses the last one.
TEST(ExportLine, ZipCodeGetsADashBeforeItsSixthCharacter) {
  struct Case {
    std::string stored, exported;
  } cases[] = {
      {"", ""},
      {"12345", "12345"},
      {"123456", "12345-6"},
      {"123456789", "12345-6789"},
      {"12345-6789", "12345-6789"},  // already there
      {"1234567890", "12345-6789"},  // cut at the capacity of 10
  };
  for (const Case& c : cases) {
    // The text is formatted in place, so the string needs the member's own capacity for the cut to
    // show.
    CountedString<10> zip;
    zip.assign(c.stored);
    FormatZipForExport(zip);
    EXPECT_EQ(zip.str(), c.exported) << c.stored;
  }
}

// The brackets go to positions 1 and 5 and the dash to position 9, one after the other:
// "5551234567" becomes "(5551234567", "(555)1234567" and "(555)123-4567". With "555" the last two
// positions lie past the end, which gives "(555)-". Two blanks compare greater than one, so they
// are punctuated.
TEST(ExportLine, PhoneGetsItsBracketsAndDashWhenAboveABlank) {
  struct Case {
    std::string stored, exported;
  } cases[] = {
      {"", ""},
      {" ", " "},  // not greater than a blank
      {"5551234567", "(555)123-4567"},
      {"555", "(555)-"},
      {"55", "(55)-"},  // positions past the end append
      {"5551234567890", "(555)123-45678"},  // cut at 14 after each insertion
      {"  ", "(  )-"},
  };
  for (const Case& c : cases) {
    CountedString<14> phone;
    phone.assign(c.stored);
    FormatPhoneForExport(phone);
    EXPECT_EQ(phone.str(), c.exported) << "'" << c.stored << "'";
  }
}

TEST(QuotedLine, ReadsFieldsByPositionUpperCased) {
  // The first field holds a comma, and an x stands where the third separator would be.
  QuotedLine line(R"("Smith, Jr.","","john"x"rest")");
  std::string f;
  ASSERT_TRUE(line.NextField(f));
  EXPECT_EQ(f, "SMITH, JR.");  // the comma belongs to the field
  ASSERT_TRUE(line.NextField(f));
  EXPECT_EQ(f, "");
  ASSERT_TRUE(line.NextField(f));
  EXPECT_EQ(f, "JOHN");  // a double quote always ends a field
  // The next field starts three characters past that quote, whatever lies between.
  ASSERT_TRUE(line.NextField(f));
  EXPECT_EQ(f, "REST");
  // No closing quote is left after the last field, so the reader reports the end.
  EXPECT_FALSE(line.NextField(f));
}

// A field counts only when its closing quote is found: "a without one gives none, while three
// empty pairs give three fields.
TEST(QuotedLine, RunsOutOnShortAndEmptyLines) {
  struct Case {
    std::string line;
    int fields;  // how many fields can be read
  } cases[] = {
      {"", 0}, {"\"", 0}, {"\"a", 0}, {"\"a\"", 1}, {"\"a\",", 1}, {"\"a\",\"", 1}, {"\"a\",\"b\"", 2},
      {"\"\",\"\",\"\"", 3},
  };
  for (const Case& c : cases) {
    QuotedLine line(c.line);
    std::string f;
    // The count stops at 20, so a reader that never ran out would fail the test instead of hanging
    // it.
    int n = 0;
    while (n < 20 && line.NextField(f)) ++n;
    EXPECT_EQ(n, c.fields) << c.line;
  }
}

TEST(QuotedLine, CutsTheLineAt255Characters) {
  const std::string long_field(253, 'a');
  QuotedLine fits("\"" + long_field + "\"");  // 255 characters with its quotes
  std::string f;
  EXPECT_TRUE(fits.NextField(f));
  EXPECT_EQ(f, std::string(253, 'A'));
  // The opening quote and 254 letters fill the 255 characters, so the field has lost its end and
  // cannot be read.
  QuotedLine cut("\"" + long_field + "b\"");  // its closing quote is character 256
  EXPECT_FALSE(cut.NextField(f));
  EXPECT_EQ(cut.text().size(), 255u);
}

// The first and last characters are looked at as they stand: a blank before and after the quotes
// makes the line not delimited, and a lone quote is enough.
TEST(QuotedLine, CommaDelimitedWhenTheFirstLineBeginsOrEndsWithAQuote) {
  struct Case {
    std::string line;
    bool delimited;
  } cases[] = {
      {"\"a\",\"b\"", true},  {"Name,\"b\"", true},  {"\"a\",b", true},     {"a,b,c", false},
      {"", false},            {" \"a\" ", false},    {"\"", true},
      {std::string(255, 'x') + "\"", false},  // the quote lies past the cut
  };
  for (const Case& c : cases) EXPECT_EQ(IsCommaDelimited(c.line), c.delimited) << c.line;
}

TEST(QuotedLine, NamesLoseEverySpace) {
  EXPECT_EQ(WithoutSpaces(" MY  FILE.TXT "), "MYFILE.TXT");
  EXPECT_EQ(WithoutSpaces("   "), "");
}

TEST(ImportFields, TheFifteenChoicesOfThePickList) {
  const std::vector<std::string> expected{"Last Name", "First Name", "Company", "Address 1", "Address 2",
                                          "City",      "State",      "Zip code", "Phone #",  "Note 1",
                                          "Note 2",    "Note 3",     "Code",     "Not found", "Start Conversion"};
  // The order matters: entry i of the list is choice i + 1 of StoreImportField, so "Last Name" is
  // choice 1 and "Start Conversion" choice 15.
  const ImportChoiceTexts list = ImportChoiceList();
  ASSERT_EQ(list.size(), expected.size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].str(), expected[i]);
}

TEST(ImportFields, EachChoiceFillsItsMemberCutToItsCapacity) {
  // Longer than the largest capacity it is tried on, 47, so the length that remains is the
  // member's capacity.
  const std::string x50(50, 'X');
  struct Case {
    std::uint8_t choice;
    std::string text;
    Card expected;
  } cases[] = {
      {1, x50, {.last = std::string(25, 'X')}},
      {2, x50, {.first = std::string(25, 'X')}},
      {3, x50, {.company = std::string(35, 'X')}},
      {4, x50, {.addr1 = std::string(35, 'X')}},
      {5, x50, {.addr2 = std::string(35, 'X')}},
      {6, x50, {.city = std::string(20, 'X')}},
      {7, "ILL", {.state = "IL"}},
      {8, "62701-1234", {.zip = "627011234"}},
      {8, "1-2-3", {.zip = "123"}},
      {8, "12345-67890", {.zip = "123456789"}},  // cut to 10 first, then the dash goes
      {9, "(217)555-1234", {.phone = "2175551234"}},
      {9, "(217) 555-1234", {.phone = "2175551234"}},  // a written number keeps its ten digits
      {9, "+1 (123) 456-7890", {.phone = "1234567890"}},
      {9, "1-800-555-0100", {.phone = "8005550100"}},
      {9, "617.555.0199", {.phone = "6175550199"}},
      {9, "555-1234", {.phone = "5551234"}},            // not ten digits: as before
      {9, "(217) 555-1234 X5", {.phone = "217 5551234"}},  // cut to 14 first
      {9, "+44 20 7946 0958", {.phone = "+44 20 7946 09"}},
      {9, "-(-)-", {.phone = ""}},
      {10, x50, {.note1 = std::string(47, 'X')}},
      {11, x50, {.note2 = std::string(47, 'X')}},
      {12, x50, {.note3 = std::string(47, 'X')}},
      {13, "AB", {.code = "A"}},
      {14, "SKIPPED", {}},
      {15, "SKIPPED", {}},
      {0, "SKIPPED", {}},
  };
  for (const Case& c : cases) {
    // A fresh card for each case, so a member filled by mistake shows up in the comparison.
    // Choices 0, 14 and 15 must leave it empty.
    CardRecord card;
    StoreImportField(c.choice, c.text, card);
    // The choice is a one-byte integer, which a stream would print as a character without the
    // cast.
    EXPECT_EQ(test::Members(card), test::Members(c.expected)) << int(c.choice) << " " << c.text;
  }
}

TEST(ImportFields, EmptyingKeepsTheCharactersPastTheLength) {
  CardRecord card = Card{.last = "SMITH", .code = "A", .tagged = true};
  EmptyMembers(card);
  EXPECT_TRUE(card.LastName.empty());
  EXPECT_TRUE(card.Code.empty());
  EXPECT_EQ(card.TagMark, 0);
  // Emptying resets the length alone; bytes[1] is the first character of the old text.
  EXPECT_EQ(card.LastName.bytes[1], 'S');
}

TEST(ImportFields, StoredCardIsShownInEightLines) {
  const CardRecord card = Card{.last = "SMITH", .first = "JOHN", .company = "ACME", .addr1 = "1 MAIN ST",
                               .addr2 = "APT 2", .city = "SPRINGFIELD", .state = "IL", .zip = "627011234",
                               .phone = "2175551234", .note1 = "N1", .note2 = "N2", .note3 = "N3", .code = "A"};
  const auto lines = ImportedCardLines(card);
  EXPECT_EQ(lines[0], "Name    :SMITH, JOHN ACME");
  EXPECT_EQ(lines[1], "Address :1 MAIN ST APT 2");
  EXPECT_EQ(lines[2], "City,St.:SPRINGFIELD, IL  62701-1234");
  EXPECT_EQ(lines[3], "Notes 1 :N1");
  EXPECT_EQ(lines[4], "Notes 2 :N2");
  EXPECT_EQ(lines[5], "Notes 3 :N3");
  EXPECT_EQ(lines[6], "Phone   :(217)555-1234   Code: A");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(card.Phone.str(), "2175551234");  // the card is left as stored

  // Unlike the export, a phone of one character stays bare and a blank one is punctuated.
  EXPECT_EQ(ImportedCardLines(Card{.phone = "5"})[6], "Phone   :5   Code: ");
  EXPECT_EQ(ImportedCardLines(Card{.phone = "  "})[6], "Phone   :(  )-   Code: ");
  // The separators stay when the members are empty: a comma and blank after the last name, then a
  // blank before the company.
  EXPECT_EQ(ImportedCardLines(CardRecord{})[0], "Name    :,  ");
}

TEST(ScrollingText, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  HeadlessTerminal term;
  ScreenKit kit(term);
  kit.ClearScreen();
  // Row 2 is filled on both sides of the region and inside it, so a write or scroll that strays
  // shows.
  kit.PutText(1, 2, 7, 0, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");  // outside the region: never touched
  // Columns 3 to 8 and rows 2 to 5, in colour 15 on 1: six characters wide and four lines high.
  ScrollingText text(kit, 3, 2, 8, 5, 15, 1);
  text.WriteLine("ab");
  text.WriteLine("cdefghij");  // six fit, the rest wraps
  kit.Refresh();
  EXPECT_EQ(term.TextAt(1, 2, 10), "XXabXXXXXX");  // only the characters written change
  EXPECT_EQ(term.TextAt(3, 3, 6), "cdefgh");
  EXPECT_EQ(term.TextAt(3, 4, 6), "ij    ");
  EXPECT_EQ(term.Fg(3, 2), 15);
  EXPECT_EQ(term.Bg(3, 2), 1);
  // "ab" took row 2 and the wrapped line rows 3 and 4, so the cursor waits on the bottom row.
  EXPECT_EQ(text.cursor_y(), 5);
  text.WriteLine("kl");  // on the last line: its line end moves everything up one line
  kit.Refresh();
  // The scroll moves columns 3 to 8 and leaves the X on either side in place.
  EXPECT_EQ(term.TextAt(1, 2, 10), "XXcdefghXX");
  EXPECT_EQ(term.TextAt(3, 3, 6), "ij    ");
  EXPECT_EQ(term.TextAt(3, 4, 6), "kl    ");
  EXPECT_EQ(term.TextAt(3, 5, 6), "      ");
  // The row that comes free at the bottom is blank in the region's own colours.
  EXPECT_EQ(term.Fg(3, 5), 15);
  EXPECT_EQ(term.Bg(3, 5), 1);
  EXPECT_EQ(text.cursor_y(), 5);
  EXPECT_EQ(text.cursor_x(), 3);

  // A line exactly as wide as the region leaves an empty line after it.
  ScrollingText full(kit, 10, 6, 13, 9, 15, 1);
  // Four characters fill columns 10 to 13 and wrap to row 7; the line end then moves on to row 8.
  full.WriteLine("1234");
  EXPECT_EQ(full.cursor_y(), 8);
}

}  // namespace
}  // namespace qb
