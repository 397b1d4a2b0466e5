/*
 * Checks the CSV reader and writer on their own, below the level of cards. ParseCsv fills a list
 * of records from a text, while CsvReader yields them one at a time from a stream: Next returns
 * false both at the end and on an error, and status() tells the two apart. Each record carries its
 * fields, the line it starts on and whether it went over a limit. The writer tests check the
 * quoting rules and then read the written text back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "formats/csv_reader.h"
#include "formats/csv_writer.h"

namespace qb {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One row of the table: the input, the records expected from it and the expected message, which is
// empty when reading should succeed.
struct Case {
  std::string name;
  std::string text;
  Rows rows;
  std::vector<long> lines;  // the line each record starts on
  std::string error;
};

class CsvReading : public testing::TestWithParam<Case> {};

// Rows and lines are compared even when an error is expected: records completed before the error
// stay in the list, and the faulty one is left out.
TEST_P(CsvReading, RecordsLinesAndErrors) {
  const Case& c = GetParam();
  std::vector<CsvRecord> records;
  const Status read = ParseCsv(c.text, records);
  Rows rows;
  std::vector<long> lines;
  for (const CsvRecord& r : records) {
    rows.push_back(r.fields);
    lines.push_back(r.line);
  }
  EXPECT_EQ(rows, c.rows);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(read.message(), c.error);
  EXPECT_EQ(read.kind(), c.error.empty() ? Status::Kind::kOk : Status::Kind::kBadData);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CsvReading,
    testing::Values(
        Case{"Plain", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}, {1, 2}, ""},
        Case{"CrLfAndNoFinalBreak", "a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}, {1, 2}, ""},
        Case{"LoneCr", "a\r1\r", {{"a"}, {"1"}}, {1, 2}, ""},
        Case{"EmptyFields", ",a,,\n", {{"", "a", "", ""}}, {1}, ""},
        Case{"Quoted", "\"a,b\",\"say \"\"hi\"\"\",\"\"\n", {{"a,b", "say \"hi\"", ""}}, {1}, ""},
        Case{"BreaksInsideQuotes", "\"one\r\ntwo\nthree\",x\nnext,y\n",
             {{"one\r\ntwo\nthree", "x"}, {"next", "y"}}, {1, 4}, ""},
        Case{"Bom", "\xEF\xBB\xBFName,City\nA,B\n", {{"Name", "City"}, {"A", "B"}}, {1, 2}, ""},
        Case{"BomOnly", "\xEF\xBB\xBF", {}, {}, ""},
        Case{"EmptyInput", "", {}, {}, ""},
        Case{"EmptyLinesHoldNoRecord", "a\n\n\r\nb\n\n", {{"a"}, {"b"}}, {1, 4}, ""},
        Case{"QuoteInsideUnquotedField", "5'11\",x\n", {{"5'11\"", "x"}}, {1}, ""},
        Case{"Utf8Untouched", "Müller,Zürich\n", {{"Müller", "Zürich"}}, {1}, ""},
        Case{"SpacesKept", " a , b \n", {{" a ", " b "}}, {1}, ""},
        Case{"UnterminatedQuote", "a,b\n1,\"open\nstill\n", {{"a", "b"}}, {1},
             "line 2: a quoted field is not closed before the end of the file"},
        Case{"TextAfterClosingQuote", "a\n\"x\"y,z\n", {{"a"}}, {1}, "line 2: field 1 has text after its closing quote"},
        Case{"Utf16", "\xFF\xFEN\0a\0", {}, {}, "line 1: the file is in UTF-16; save it as UTF-8"}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });

TEST(CsvReading, OtherSeparatorsAndTheirGuess) {
  std::istringstream in("a;\"b;c\"\n1;2\n");
  CsvReader reader(in, ';');
  CsvRecord r;
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(r.fields, (std::vector<std::string>{"a", "b;c"}));
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(r.fields, (std::vector<std::string>{"1", "2"}));
  // False alone could also mean an error, so the status is checked as well.
  EXPECT_FALSE(reader.Next(r));
  EXPECT_TRUE(reader.status().ok());
  // With one comma and one semicolon the comma wins.
  EXPECT_EQ(GuessSeparator("First Name,Last Name;x"), ',');
  EXPECT_EQ(GuessSeparator("First Name;Last Name"), ';');
  // The comma here is inside quotes and does not count, which leaves the semicolon.
  EXPECT_EQ(GuessSeparator("\"a,b\";c"), ';');
  EXPECT_EQ(GuessSeparator("a\tb\tc"), '\t');
  EXPECT_EQ(GuessSeparator("Name"), ',');
}

// Records over a limit of 10 bytes or 3 fields: read through, given without their fields, the
// lines counted on; the records around them come whole.
TEST(CsvReading, ARecordOverALimitComesWithoutItsFields) {
  using Over = CsvRecord::Over;
  struct Limited {
    std::string name, text;
    std::vector<Over> over;
    Rows rows;
    std::vector<long> lines;
    std::string error;
  };
  // The limit counts the bytes as they stand in the input, quotes and separators included, but not
  // the break that ends the record. "0123""56" is 10 bytes in the file, though its field has 7
  // characters, and fits; nine digits in quotes make 11 and do not. In the last case the quotes
  // come inside an unquoted field, so they are plain text and no error follows.
  const Limited cases[] = {
      {"TooLong", "a,b\n0123456789X\nc,d\n", {Over::kNone, Over::kLength, Over::kNone}, {{"a", "b"}, {}, {"c", "d"}},
       {1, 2, 3}, ""},
      {"TenBytesFit", "0123456789\n\"0123\"\"56\"\n", {Over::kNone, Over::kNone}, {{"0123456789"}, {"0123\"56"}},
       {1, 2}, ""},
      {"QuotesAndSeparatorsCount", "\"012345678\"\n012,456,890\n", {Over::kLength, Over::kLength}, {{}, {}}, {1, 2},
       ""},
      {"LinesInsideCounted", "\"0123\n4567\r\n89X\"\nz\n", {Over::kLength, Over::kNone}, {{}, {"z"}}, {1, 4}, ""},
      {"TooManyFields", "a,b,c\n,,,\nx\n", {Over::kNone, Over::kFields, Over::kNone}, {{"a", "b", "c"}, {}, {"x"}},
       {1, 2, 3}, ""},
      {"ErrorsStillFound", "0123456789X,\"open\n", {}, {}, {},
       "line 1: a quoted field is not closed before the end of the file"},
      {"ErrorsAfterTheLimit", "0123456789X\"y\"z\n", {Over::kLength}, {{}}, {1}, ""},
  };
  for (const Limited& c : cases) {
    std::istringstream in(c.text);
    CsvReader reader(in, CsvReadOptions{.limits = {.longest = 10, .most_fields = 3}});
    std::vector<Over> over;
    Rows rows;
    std::vector<long> lines;
    // The same record is reused for each call, so Next has to clear the fields of the record
    // before it when a limit is exceeded.
    for (CsvRecord r; reader.Next(r);) {
      over.push_back(r.over);
      rows.push_back(r.fields);
      lines.push_back(r.line);
    }
    EXPECT_EQ(over, c.over) << c.name;
    EXPECT_EQ(rows, c.rows) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(reader.status().message(), c.error) << c.name;
  }
}

// The first two bytes are also the UTF-16 mark, but with Windows-1252 set they are the letters ÿ
// and þ. Byte 0x80 comes out as the three UTF-8 bytes of the euro sign.
TEST(CsvReading, Windows1252FieldsComeAsUtf8AndNoUtf16IsSeen) {
  std::istringstream in("\xFF\xFE" "M\xFCller,\x80\n");
  CsvReader reader(in, CsvReadOptions{.windows1252 = true});
  CsvRecord r;
  ASSERT_TRUE(reader.Next(r));
  EXPECT_EQ(r.fields, (std::vector<std::string>{"\xC3\xBF\xC3\xBEM\xC3\xBCller", "\xE2\x82\xAC"}));
  EXPECT_TRUE(reader.status().ok());
}

// The guess uses the first line alone. If that line is empty, or there is no input, the answer is
// a comma, even when a semicolon follows on the second line.
TEST(CsvReading, TheSeparatorOfAStreamsFirstLine) {
  const struct {
    std::string text;
    char separator;
  } cases[] = {{"a;b\nc,d\n", ';'}, {"\xEF\xBB\xBF" "a\tb\n", '\t'}, {"a,b;c\n", ','}, {"\na;b\n", ','}, {"", ','}};
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    EXPECT_EQ(GuessSeparator(in, 100), c.separator) << c.text;
  }
  // Only `longest` bytes of the line are looked at (and a byte-order mark's three).
  std::istringstream cut("abc;defghij,k\n");
  // The first 7 bytes are "abc;def". Read in full, the line would have one separator of each kind
  // and the comma would win.
  EXPECT_EQ(GuessSeparator(cut, 7), ';');
}

// A field is quoted when it contains a comma, a quote or either line-break character, and inner
// quotes are doubled.
TEST(CsvWriting, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField("plain text"), "plain text");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
  EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
  EXPECT_EQ(CsvField(""), "");
  // An empty last field still leaves its comma, so the number of fields survives. Lines end in
  // CRLF.
  EXPECT_EQ(CsvLine({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// The rows hold what is easily lost on the way: an empty last field, blanks at both ends, and a
// CRLF inside a field that must not become a plain line feed.
TEST(CsvWriting, WhatIsWrittenReadsBackTheSame) {
  Rows rows = {{"a", "b,c", "\"q\"", ""}, {"line\r\nbreak", " x ", "ü", "end"}};
  std::string text;
  for (const auto& r : rows) text += CsvLine(r);
  std::vector<CsvRecord> back;
  EXPECT_TRUE(ParseCsv(text, back).ok());
  // The sizes must agree before the loop indexes both lists.
  ASSERT_EQ(back.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(back[i].fields, rows[i]);
}

}  // namespace
}  // namespace qb
