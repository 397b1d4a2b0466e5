/*
 * Checks how CSV text becomes cards and what is reported about each change or skipped record.
 * ImportCsv takes the whole text and returns either an error, with no cards, or a CsvImport
 * holding cards, separator and encoding, from which Summary() gives totals and Report() gives one
 * line per event. CsvImporter does the same work over a stream in two steps: Check has to succeed
 * before Read hands records to the callbacks, and CsvImportSummary collects the totals there. The
 * size wording and the state lookup are tested on their own at the end.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "formats/csv_import.h"
#include "formats/state_names.h"

namespace qb {
namespace {

// Gives the last names in card order as UTF-8, so a single comparison checks the number of cards,
// their order and their names. A skipped record shows up as a missing entry.
std::vector<std::string> LastNames(const CsvImport& import) {
  std::vector<std::string> names;
  for (const CsvImportedCard& c : import.cards) names.push_back(MemberToUtf8(c.card, CardMember::LastName));
  return names;
}

TEST(ImportCsv, AGoogleFileWithItsSummaryAndReport) {
  // The byte-order mark is a separate literal because a hex escape takes every hex digit that
  // follows: joined to "First", \xBF would swallow the F.
  const std::string file =
      "\xEF\xBB\xBF" "First Name,Last Name,E-mail 1 - Value,Address 1 - Region,Notes\r\n"
      "Ann,Abcdefghijklmnopqrstuvwxyz,a@example.org,New York,\r\n"
      ",,b@example.org,,\r\n"
      "Bo,\"Ø\",,TX,\"two\r\nlines\"\r\n";
  Result<CsvImport> imported = ImportCsv(file, {});
  ASSERT_TRUE(imported.ok()) << imported.status().message();
  const CsvImport& r = *imported;
  EXPECT_FALSE(r.windows1252);
  // The row with only an e-mail address is a card named by the address.
  EXPECT_EQ(LastNames(r), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXY", "B", "O"}));
  ASSERT_EQ(r.cards.size(), 3u);
  EXPECT_EQ(r.cards[0].line, 2);
  EXPECT_EQ(r.cards[1].line, 3);
  EXPECT_EQ(r.cards[2].line, 4);
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::State), "NY");
  // The break inside the quoted note splits it, so "lines" lands in the second note field, in
  // capitals.
  EXPECT_EQ(MemberToUtf8(r.cards[2].card, CardMember::Note2), "LINES");
  EXPECT_EQ(r.Summary(), (std::vector<std::string>{"1 field shortened", "1 field with characters transliterated",
                                                   "1 state named in full abbreviated",
                                                   "columns not imported: E-mail 1 - Value"}));
  // The report gives the text as it stood in the file, then what was lost or swapped. The alphabet
  // has 26 letters and 25 fit, so the z is what was cut.
  EXPECT_EQ(r.Report(), (std::vector<std::string>{
                            "line 2: LastName: shortened \"Abcdefghijklmnopqrstuvwxyz\" (z)",
                            "line 2: State: abbreviated \"New York\" (New York -> NY)",
                            "line 4: LastName: transliterated \"Ø\" (Ø -> O)",
                        }));
  // A row with nothing a column gives is still skipped.
  Result<CsvImport> blank = ImportCsv("First Name,E-mail 1 - Value\r\nAl,\r\n,\r\n", {});
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(blank->Summary(), (std::vector<std::string>{"line 3 skipped: no value in the columns imported",
                                                        "columns not imported: E-mail 1 - Value"}));
}

TEST(ImportCsv, WindowsAnsiAndSemicolons) {
  // The German header is not known: it takes a map.
  const Result<CsvImport> unknown = ImportCsv("Vorname;Nachname;Ort\nJ\xFCrgen;M\xFCller;K\xF6ln \x80\n", {});
  // The error lists three separate columns, so the semicolon was already recognised as the
  // separator before the header was judged.
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.status().kind(), Status::Kind::kBadData);
  EXPECT_EQ(unknown.status().message(),
            "line 1: no column of the header is known (columns found: \"Vorname\", \"Nachname\", \"Ort\")");
  Result<CsvImport> mapped = ImportCsv("Vorname;Nachname;Ort\nJ\xFCrgen;M\xFCller;K\xF6ln \x80\n",
                                       {{"FirstName", "Vorname", 1}, {"LastName", "Nachname", 2}, {"City", "Ort", 3}});
  ASSERT_TRUE(mapped.ok()) << mapped.status().message();
  const CsvImport& r = *mapped;
  // \xFC followed by an ASCII letter is not valid UTF-8, and that makes the importer fall back to
  // Windows-1252 for the file.
  EXPECT_TRUE(r.windows1252);
  EXPECT_EQ(r.separator, ';');
  ASSERT_EQ(r.cards.size(), 1u);
  // Another program's texts, raised to the PC set's capitals.
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::FirstName), "JÜRGEN");
  // Byte 0x80 is the euro sign in Windows-1252. It has no single character on the card and becomes
  // "EUR", while ö keeps its umlaut as Ö.
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::City), "KÖLN EUR");
  EXPECT_EQ(r.Summary().front(), "the file is not UTF-8: read as Windows-1252");
}

TEST(ImportCsv, ErrorsGiveNoCards) {
  struct Case {
    std::string file, error;
  };
  const Case cases[] = {
      {"", "the file is empty: no header line"},
      {"\n\n", "the file is empty: no header line"},
      {"Vorname,Ort\nA,B\n", "line 1: no column of the header is known (columns found: \"Vorname\", \"Ort\")"},
      {"\n\nLast Name\nAl\n\"Bo\nCy\n", "line 5: a quoted field is not closed before the end of the file"},
      // No CSV at all: the names are cut at 40 characters, the list at 20 names.
      {std::string(50, 'x') + ",1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\n",
       "line 1: no column of the header is known (columns found: \"" + std::string(40, 'x') +
           "...\", \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"11\", \"12\", \"13\", \"14\", "
           "\"15\", \"16\", \"17\", \"18\", \"19\", ...)"},
      {"Last Name\nAl\n\"Bo\"x\n", "line 3: field 1 has text after its closing quote"},
  };
  for (const Case& c : cases) {
    const Result<CsvImport> r = ImportCsv(c.file, {});
    ASSERT_FALSE(r.ok()) << c.file;
    EXPECT_EQ(r.status().kind(), Status::Kind::kBadData) << c.file;
    EXPECT_EQ(r.status().message(), c.error) << c.file;
  }
}

// With a limit of 30 bytes and 3 fields: a record over it is skipped and said like any other,
// and the records after it are imported.
TEST(ImportCsv, ARecordOverTheLimitIsSkippedWithItsLine) {
  const RecordLimits limits{.longest = 30, .most_fields = 3};
  // Against the limit of 30 bytes, the header takes 18. The third line is 30 letters plus two
  // quotes and ",BO", 35 bytes in all. The fifth has three commas, so four fields.
  const std::string file = "LastName,FirstName\n"
                           "AL,ANN\n"
                           "\"" + std::string(30, 'x') + "\",BO\n"
                           "CY,DI\n"
                           ",,,\n"
                           "ED,EVE\n";
  Result<CsvImport> read = ImportCsv(file, {}, limits);
  ASSERT_TRUE(read.ok()) << read.status().message();
  const CsvImport& r = *read;
  EXPECT_EQ(LastNames(r), (std::vector<std::string>{"AL", "CY", "ED"}));
  // The record of bare commas is also empty, but the limit is the reason given, not the missing
  // values.
  EXPECT_EQ(r.Summary(), (std::vector<std::string>{"line 3 skipped: the record is longer than 30 bytes",
                                                   "line 5 skipped: the record has more than 3 fields"}));
  EXPECT_EQ(r.Report(), (std::vector<std::string>{"line 3: skipped: the record is longer than 30 bytes",
                                                  "line 5: skipped: the record has more than 3 fields"}));
  // The limit counts the file's bytes; Windows-1252 text is read as such all the same.
  Result<CsvImport> ansi = ImportCsv("LastName\nM\xFCller\n" + std::string(31, '\xE9') + "\n", {}, limits);
  // The second record is 31 bytes of \xE9, one over the limit, so it is skipped while Müller is
  // kept.
  ASSERT_TRUE(ansi.ok());
  EXPECT_TRUE(ansi->windows1252);
  EXPECT_EQ(LastNames(*ansi), (std::vector<std::string>{"MüLLER"}));  // this program's own columns: as typed
  EXPECT_EQ(ansi->skipped.size(), 1u);
  // A header over the limit leaves nothing to import.
  EXPECT_EQ(ImportCsv(std::string(31, 'x') + "\nAL\n", {}, limits).status().message(),
            "line 1: the header is longer than 30 bytes");
  EXPECT_EQ(ImportCsv("\nLastName,FirstName,City,Phone\nAL\n", {}, limits).status().message(),
            "line 2: the header has more than 3 fields");
}

// The import read in two passes over a stream: Check through to the end, then Read from the
// start, handing over cards and skipped records in file order.
TEST(CsvImporter, ChecksTheWholeFileThenHandsOverItsRecordsInOrder) {
  std::istringstream in("Last Name;City\r\nAl;Rome\r\n;\r\nBo;\"Paris\r\n\"\r\nCy;Oslo\r\n");
  CsvImporter importer({}, {});
  ASSERT_TRUE(importer.Check(in).ok());
  EXPECT_EQ(importer.separator(), ';');
  EXPECT_FALSE(importer.windows1252());
  // The count includes the empty record that Read will skip, but not the header.
  EXPECT_EQ(importer.records(), 4);
  std::vector<std::string> seen;
  CsvImportSummary summary;
  // The same stream is passed again after Check has read it to the end, so Read has to go back to
  // the start itself.
  EXPECT_TRUE(importer.Read(
                in,
                [&](CsvImportedCard& c) {
                  seen.push_back(std::to_string(c.line) + " " + MemberToUtf8(c.card, CardMember::LastName));
                  summary.Add(c);
                },
                [&](const CsvSkippedRecord& s) {
                  seen.push_back(ReportLine(s));
                  summary.Add(s);
                })
                  .ok());
  // Both callbacks append to one list, so this comparison proves that cards and skipped records
  // arrive interleaved as in the file.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"2 AL", "line 3: skipped: no value in the columns imported", "4 BO", "6 CY"}));
  std::vector<std::string> lines;
  // Both columns are known, so no line about columns not imported appears. The one replaced field
  // is the city with the break in it.
  summary.ForEachLine(false, importer.ignored_columns(), [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"1 field with characters replaced",
                                             "line 3 skipped: no value in the columns imported"}));
  // An error anywhere in the file is found before anything is handed over.
  std::istringstream broken("Last Name\nAl\n\"Bo\n");
  EXPECT_EQ(CsvImporter({}, {}).Check(broken).message(),
            "line 3: a quoted field is not closed before the end of the file");
}

TEST(SizeText, LimitsAreNamedInTheirLargestWholeUnit) {
  EXPECT_EQ(SizeText(RecordLimits::kLongest), "4 MiB");
  EXPECT_EQ(SizeText(65536), "64 KiB");
  // 1536 is one and a half KiB, not a whole number of them, so it stays in bytes; 65536 is exactly
  // 64 times 1024.
  EXPECT_EQ(SizeText(1536), "1536 bytes");
  EXPECT_EQ(SizeText(30), "30 bytes");
  EXPECT_EQ(SizeText(1), "1 byte");
}

TEST(StateNames, FullNamesGiveTheirAbbreviation) {
  EXPECT_EQ(StateAbbreviation("New York"), "NY");
  // Letter case, outer blanks and runs of inner blanks make no difference to the lookup.
  EXPECT_EQ(StateAbbreviation("  new   HAMPSHIRE "), "NH");
  EXPECT_EQ(StateAbbreviation("Québec"), "QC");
  EXPECT_EQ(StateAbbreviation("QUÉBEC"), "QC");
  EXPECT_EQ(StateAbbreviation("Quebec"), "QC");
  EXPECT_EQ(StateAbbreviation("U.S. Virgin Islands"), "VI");
  EXPECT_EQ(StateAbbreviation("District of Columbia"), "DC");
  // An abbreviation is not a full name, so it gives no result, just like an unknown name or an
  // empty one.
  EXPECT_FALSE(StateAbbreviation("NY"));
  EXPECT_FALSE(StateAbbreviation("Bavaria"));
  EXPECT_FALSE(StateAbbreviation(""));
}

}  // namespace
}  // namespace qb
