#include <gtest/gtest.h>

#include "formats/csv_import.h"
#include "formats/state_names.h"

namespace qb {
namespace {

std::vector<std::string> LastNames(const CsvImport& import) {
  std::vector<std::string> names;
  for (const CsvImportedCard& c : import.cards) names.push_back(MemberToUtf8(c.card, CardMember::LastName));
  return names;
}

TEST(ImportCsv, AGoogleFileWithItsSummaryAndReport) {
  const std::string file =
      "\xEF\xBB\xBF" "First Name,Last Name,E-mail 1 - Value,Address 1 - Region,Notes\r\n"
      "Ann,Abcdefghijklmnopqrstuvwxyz,a@example.org,New York,\r\n"
      ",,b@example.org,,\r\n"
      "Bo,\"Ø\",,TX,\"two\r\nlines\"\r\n";
  Result<CsvImport> imported = ImportCsv(file, {});
  ASSERT_TRUE(imported.ok()) << imported.status().message();
  const CsvImport& r = *imported;
  EXPECT_FALSE(r.windows1252);
  EXPECT_EQ(LastNames(r), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWXY", "O"}));
  ASSERT_EQ(r.cards.size(), 2u);
  EXPECT_EQ(r.cards[0].line, 2);
  EXPECT_EQ(r.cards[1].line, 4);
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::State), "NY");
  EXPECT_EQ(MemberToUtf8(r.cards[1].card, CardMember::Note2), "LINES");
  EXPECT_EQ(r.Summary(), (std::vector<std::string>{"1 field shortened", "1 field with characters transliterated",
                                                   "1 state named in full abbreviated",
                                                   "line 3 skipped: no value in the columns imported",
                                                   "columns not imported: E-mail 1 - Value"}));
  EXPECT_EQ(r.Report(), (std::vector<std::string>{
                            "line 2: LastName: shortened \"Abcdefghijklmnopqrstuvwxyz\" (z)",
                            "line 2: State: abbreviated \"New York\" (New York -> NY)",
                            "line 3: skipped: no value in the columns imported",
                            "line 4: LastName: transliterated \"Ø\" (Ø -> O)",
                        }));
}

TEST(ImportCsv, WindowsAnsiAndSemicolons) {
  // The German header is not known: it takes a map.
  const Result<CsvImport> unknown = ImportCsv("Vorname;Nachname;Ort\nJ\xFCrgen;M\xFCller;K\xF6ln \x80\n", {});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.status().kind(), Status::Kind::kBadData);
  EXPECT_EQ(unknown.status().message(),
            "line 1: no column of the header is known (columns found: \"Vorname\", \"Nachname\", \"Ort\")");
  Result<CsvImport> mapped = ImportCsv("Vorname;Nachname;Ort\nJ\xFCrgen;M\xFCller;K\xF6ln \x80\n",
                                       {{"FirstName", "Vorname", 1}, {"LastName", "Nachname", 2}, {"City", "Ort", 3}});
  ASSERT_TRUE(mapped.ok()) << mapped.status().message();
  const CsvImport& r = *mapped;
  EXPECT_TRUE(r.windows1252);
  EXPECT_EQ(r.separator, ';');
  ASSERT_EQ(r.cards.size(), 1u);
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::FirstName), "JüRGEN");
  EXPECT_EQ(MemberToUtf8(r.cards[0].card, CardMember::City), "KöLN EUR");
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

TEST(StateNames, FullNamesGiveTheirAbbreviation) {
  EXPECT_EQ(StateAbbreviation("New York"), "NY");
  EXPECT_EQ(StateAbbreviation("  new   HAMPSHIRE "), "NH");
  EXPECT_EQ(StateAbbreviation("Québec"), "QC");
  EXPECT_EQ(StateAbbreviation("District of Columbia"), "DC");
  EXPECT_FALSE(StateAbbreviation("NY"));
  EXPECT_FALSE(StateAbbreviation("Bavaria"));
  EXPECT_FALSE(StateAbbreviation(""));
}

}  // namespace
}  // namespace qb
