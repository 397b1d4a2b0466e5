// import, export, find, tag and untag through the real binary: CSV in and out with its text
// conversion, the round trip through a fresh folder, the dos lines, the find formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// Runs the real binary in temporary folders and checks its exit codes, its output and the files it
// leaves behind. Card folders are filled either by an import or by the fixture's card writer; a
// test then exports, imports elsewhere, searches or tags through separate processes, so state
// passes from one step to the next only through files on disk or standard input. Round trips are
// judged by whole card.dat bytes, by sorted records or by a second export, depending on whether
// record order and leftover bytes must match. Paths given to the program are relative to the
// temporary folder it is started in, not to the folder named by --dir.
const std::vector<std::string> kCardFiles = {"addr1.ndx", "card.dat",    "city.ndx",  "code.ndx",  "company.ndx",
                                             "fname.ndx", "lname.ndx",   "notepad.dat", "notes.ndx", "phone.ndx",
                                             "state.ndx", "tag.ndx",     "zipcode.ndx"};

// Google Contacts' header, accents and signs the PC set lacks, a quoted comma and a note of
// two lines; in last-name order as the index orders them (by PC codes: Å after Z).
const std::string kGoogleCsv =
    "\xEF\xBB\xBF" "First Name,Last Name,Organization Name,Address 1 - Street,Address 1 - City,Address 1 - Region,"
    "Address 1 - Postal Code,Phone 1 - Value,Notes\r\n"
    "Jürgen,Müller,Søren € Partner,Hauptstraße 5,Köln,,50667,(221) 555-0100,\"first line\nsecond line\"\r\n"
    "Ann,Smith,,1 Main St,Boston,MA,02110-1234,617 555 1234,\r\n"
    "Zoë,Åberg,\"Lund, Nilsson & Co\",Storgatan 1,Malmö,,211 22,+46 40 555 0000,\r\n";

// The records in use in a folder's card.dat, sorted: the cards regardless of their numbers.
std::vector<std::string> Records(const fs::path& folder) {
  // CardFile is given no path here, so the test process itself has to stand in the folder while
  // the file is in use. The old folder is kept because the current folder belongs to the whole
  // process, and later steps would otherwise run in the wrong place.
  const auto old = fs::current_path();
  fs::current_path(folder);
  std::vector<std::string> out;
  {
    // The inner block ends the list and the card file before the current folder changes back, so
    // nothing of theirs is still alive once relative names mean another folder.
    CardFile file;
    CardList all = file.NewList();
    file.ListRecords(all);
    for (RecordNumber r : all) {
      const CardRecord::Bytes bytes = file.GetCard(r).ToBytes();
      out.emplace_back(bytes.begin(), bytes.end());
    }
    file.CloseAll();
  }
  fs::current_path(old);
  // Sorting drops the record order but not repeats: two equal cards give two equal strings, so
  // comparing two results also compares how many times a card is stored.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Exchange, CsvRoundTripThroughAFreshFolderGivesTheSameCardDat) {
  TempDir dir;
  WriteFile(dir.path() / "in.csv", kGoogleCsv);
  // This first run comes before the folder exists on purpose: exit code 2 is the expected answer,
  // and the same command succeeds once the folder has been made. The create_directory calls below
  // must therefore stay after it.
  ProgramResult r = RunProgram({"--dir", "a", "import", "in.csv"}, dir.path());
  ASSERT_EQ(r.code, 2) << "a missing folder is not created";
  fs::create_directory(dir.path() / "a");
  fs::create_directory(dir.path() / "b");
  r = RunProgram({"--dir", "a", "import", "in.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  // Created, with the contact store; no card.bak without a card.dat before.
  std::vector<std::string> made = kCardFiles;
  made.push_back("contacts.db");
  // The names are compared as an ordered list, so contacts.db, appended at the end, has to move to
  // its place between company.ndx and fname.ndx.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(FilesIn(dir.path() / "a"), made);
  // Just the first line of stderr is compared, which leaves room for further lines about fields
  // that were changed or kept off the cards.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quillonderbrook: 3 cards stored from in.csv; the card file holds 3");

  // Although --dir names a, the output name is taken from the folder the program was started in,
  // so out.csv lands beside a and b, where the next import can name it directly.
  r = RunProgram({"--dir", "a", "export", "--output", "out.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string csv = ReadFile(dir.path() / "out.csv");
  // Today's thirteen columns first, then what the contacts hold.
  EXPECT_TRUE(csv.starts_with("FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,"
                              "Code,UID,"))
      << csv;
  // The names in the capitals the PC set has, a postcode that is no zip and a foreign number
  // kept off the card (and whole with the contact).
  EXPECT_NE(csv.find("ZOE,ÅBERG,\"LUND, NILSSON & CO\",STORGATAN 1,,MALMÖ,,,,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",+46 40 555 0000,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",211 22,"), std::string::npos) << csv;
  // One row shows several conversions: ø becomes O, € becomes EUR and ß becomes SS, while ü and ö
  // have capitals in the PC set and keep their accents. The quoted two-line note is split over
  // Note1 and Note2, and (221) 555-0100 loses its blank.
  EXPECT_NE(csv.find("JÜRGEN,MÜLLER,SOREN EUR PARTNER,HAUPTSTRASSE 5,,KÖLN,,50667,(221)555-0100,FIRST LINE,SECOND LINE"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("ANN,SMITH,,1 MAIN ST,,BOSTON,MA,02110-1234,(617)555-1234"), std::string::npos) << csv;

  r = RunProgram({"--dir", "b", "import", "out.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quillonderbrook: 3 cards stored from out.csv; the card file holds 3");
  // The whole files can be equal because the input already stands in the order the export writes,
  // so both imports store the cards in the same sequence. Comparing inside EXPECT_TRUE keeps a
  // failure from printing two binary files.
  EXPECT_TRUE(ReadFile(dir.path() / "a" / "card.dat") == ReadFile(dir.path() / "b" / "card.dat"));
  EXPECT_EQ(RunProgram({"--dir", "b", "check"}, dir.path()).code, 0);
}

// Cards typed in the program (lower-case accented letters the form keeps, a phone of one digit)
// come back from the program's own CSV, contact columns and all, byte for byte.
TEST(Exchange, TypedCardsRoundTripThroughTheProgramsOwnLayout) {
  TempDir dir;
  WriteFile(dir.path() / "in.csv", "FirstName,LastName,Phone\nJOS\xC3\xA9,M\xC3\xBCLLER,6\n");
  fs::create_directory(dir.path() / "a");
  fs::create_directory(dir.path() / "b");
  ASSERT_EQ(RunProgram({"--dir", "a", "import", "in.csv"}, dir.path()).code, 0);
  ASSERT_EQ(RunProgram({"--dir", "a", "export", "--output", "out.csv"}, dir.path()).code, 0);
  const ProgramResult r = RunProgram({"--dir", "b", "import", "out.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Records(dir.path() / "a"), Records(dir.path() / "b"));
  // The six empty fields from Company to ZipCode account for the seven commas before the phone.
  // With the program's own column names é and ü stay in lower case, where the foreign header of
  // the test above gave capitals, and the single digit 6 is written as (6)-.
  EXPECT_NE(ReadFile(dir.path() / "out.csv").find("\nJOSé,MüLLER,,,,,,,(6)-,"), std::string::npos);
}

TEST(Exchange, CardsInAnyOrderComeBackAsTheSameRecords) {
  TempDir dir;
  test::WriteCardFile(dir.path() / "a", test::ManyCards(40), kSeventhsDeleted);
  // Exporting by city hands the cards to b in another sequence than a stores them in, so the
  // record numbers may differ; that is why this test compares sorted records and not the files.
  ASSERT_EQ(RunProgram({"--dir", "a", "export", "--order", "city", "--output", "out.csv"}, dir.path()).code, 0);
  fs::create_directory(dir.path() / "b");
  ASSERT_EQ(RunProgram({"--dir", "b", "import", "out.csv"}, dir.path()).code, 0);
  // The tag marks stay behind: an import stores untagged cards.
  ASSERT_EQ(RunProgram({"--dir", "a", "untag", "--all"}, dir.path()).code, 0);
  // The untag run has to come before this line: the tag mark is part of the record bytes compared
  // here, and a tagged card in a would differ from its untagged copy in b.
  EXPECT_EQ(Records(dir.path() / "a"), Records(dir.path() / "b"));
}

TEST(Exchange, DosLinesRoundTripAsTheMenuImportsThem) {
  TempDir dir;
  test::WriteCardFile(dir.path() / "a", test::ManyCards(30), kSeventhsDeleted);
  ASSERT_EQ(RunProgram({"--dir", "a", "untag", "--all"}, dir.path()).code, 0);
  ASSERT_EQ(RunProgram({"--dir", "a", "export", "--format", "dos", "--output", "out.txt"}, dir.path()).code, 0);
  fs::create_directory(dir.path() / "b");
  // The dash makes the program read standard input, which is also what the message then names in
  // place of a file. Of the 30 cards written, 26 arrive, as the deleted ones are not exported.
  ProgramResult r = RunProgram({"--dir", "b", "import", "--format", "dos", "-"}, dir.path(),
                               ReadFile(dir.path() / "out.txt"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: 26 cards stored from standard input; the card file holds 26\n");
  // One buffer serves every line, as in the menu's import: the bytes past the members' lengths
  // are what earlier lines left there, so the cards are compared by what they hold.
  EXPECT_EQ(RunProgram({"--dir", "b", "export", "--format", "dos"}, dir.path()).out, ReadFile(dir.path() / "out.txt"));
}

TEST(Exchange, ImportAddsToTheCardsThereAndKeepsCardBak) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {test::Card{.last = "OLD", .first = "ONE"}});
  // Taken before the import, as card.bak must hold the file as it was with one card, not the
  // result with two.
  const std::string before = ReadFile(dir.path() / "card.dat");
  WriteFile(dir.path() / "in.csv", "LastName,FirstName\nNew,Two\n");
  ProgramResult r = RunProgram({"import", "in.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: 1 card stored from in.csv; the card file holds 2\n");
  EXPECT_EQ(ReadFile(dir.path() / "card.bak"), before);
  // The letter o is matched without regard to case and anywhere in the first name, so both TWO and
  // ONE are found. The new card comes first because NEW sorts before OLD, although it was stored
  // later.
  r = RunProgram({"find", "--format", "tsv", "--field", "first-name", "o"}, dir.path());
  EXPECT_EQ(r.out,
            "FirstName\tLastName\tCompany\tAddress1\tAddress2\tCity\tState\tZipCode\tPhone\tNote1\tNote2\tNote3\tCode\n"
            "TWO\tNEW\t\t\t\t\t\t\t\t\t\t\t\n"
            "ONE\tOLD\t\t\t\t\t\t\t\t\t\t\t\n");
}

// card.bak is written whole with card.dat's bits: a link planted at its name is replaced, and
// the file it points to is never written; a card.bak that cannot be made stops the import.
TEST(Exchange, CardBakReplacesALinkAndNeverWritesThroughIt) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {test::Card{.last = "OLD", .first = "ONE"}});
  // An owner-only mode is set so that the later permission check can tell a copied mode from one a
  // newly created file would usually get.
  ASSERT_EQ(chmod((dir.path() / "card.dat").c_str(), 0600), 0);
  const std::string before = ReadFile(dir.path() / "card.dat");
  WriteFile(dir.path() / "elsewhere", "not this one");
  // The target is relative, so it resolves beside the link, to the file written just above. Its
  // text is checked at the end of the first half to show that the copy did not go through the
  // link.
  fs::create_symlink("elsewhere", dir.path() / "card.bak");
  WriteFile(dir.path() / "in.csv", "LastName,FirstName\nNew,Two\n");
  ProgramResult r = RunProgram({"import", "in.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::is_symlink(dir.path() / "card.bak"));
  EXPECT_EQ(ReadFile(dir.path() / "card.bak"), before);
  EXPECT_EQ(fs::status(dir.path() / "card.bak").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(dir.path() / "elsewhere"), "not this one");

  fs::remove(dir.path() / "card.bak");
  // A directory under that name makes the replacement fail whatever rights the tests run with,
  // which a mere permission change would not do for root.
  fs::create_directory(dir.path() / "card.bak");
  // Read again here because the first import succeeded: the failed one must leave the file with
  // two cards, not the one saved in before.
  const std::string two = ReadFile(dir.path() / "card.dat");
  r = RunProgram({"import", "in.csv"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: cannot copy card.dat to card.bak: Is a directory; nothing imported\n");
  EXPECT_EQ(ReadFile(dir.path() / "card.dat"), two);
}

// One failing command line. An empty input means that in.csv is not written at all, and message is
// compared as a prefix, so the rest of stderr may vary.
struct ImportError {
  std::vector<std::string> args;
  std::string input;    // in.csv (or standard input)
  std::string message;  // the start of stderr
};

// Several cases name files that do not exist and still expect a complaint about the arguments,
// which fixes the order of the checks: with --format dos --map m the option is refused, not the
// absent map m.
TEST(Exchange, AnInputThatCannotBeImportedStoresNothingAndCreatesNothing) {
  const ImportError cases[] = {
      {{"import", "missing.csv"}, "", "quillonderbrook: cannot read missing.csv: No such file or directory"},
      {{"import", "in.csv"}, "Shoe Size,Hat\n42,L\n", "quillonderbrook: in.csv: "},
      {{"import", "in.csv"}, "LastName\n\"open quote\n", "quillonderbrook: in.csv: line 2"},
      {{"import", "--format", "dos", "in.csv"}, "LastName,FirstName\n",
       "quillonderbrook: in.csv: not comma-delimited lines"},
      {{"import", "--map", "missing.map", "in.csv"}, "LastName\nX\n", "quillonderbrook: cannot read the map missing.map"},
      {{"import"}, "", "quillonderbrook: missing the file to import"},
      {{"import", "a.csv", "b.csv"}, "", "quillonderbrook: unexpected argument b.csv"},
      {{"import", "--format", "xml", "in.csv"}, "", "quillonderbrook: unknown format 'xml' (one of csv|dos|vcard|ldif)"},
      {{"import", "--format", "dos", "--map", "m", "in.csv"}, "\"A\"\n", "quillonderbrook: option --map is for --format csv"},
  };
  for (const ImportError& c : cases) {
    // A new folder for each case keeps an in.csv from an earlier row out of the rows that expect
    // none.
    TempDir dir;
    fs::create_directory(dir.path() / "cards");
    if (!c.input.empty()) WriteFile(dir.path() / "in.csv", c.input);
    std::vector<std::string> args = {"--dir", "cards"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = RunProgram(args, dir.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    // Empty means not even index files or a contact store: a refused import must fail before it
    // opens the card folder for writing.
    EXPECT_TRUE(FilesIn(dir.path() / "cards").empty()) << c.message;
  }
}

TEST(Exchange, AnUnknownHeaderListsTheColumnsFound) {
  TempDir dir;
  WriteFile(dir.path() / "in.csv", "Shoe Size,Hat\n42,L\n");
  ProgramResult r = RunProgram({"import", "in.csv"}, dir.path());
  EXPECT_EQ(r.code, 2);
  // The column names are looked for anywhere in stderr, so the wording around them can change
  // without breaking this test.
  EXPECT_NE(r.err.find("Shoe Size"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Hat"), std::string::npos) << r.err;
}

TEST(Exchange, WhatABinaryFileHoldsReachesTheTerminalOnlyEscaped) {
  TempDir dir;
  for (const char* format : {"csv", "dos"}) {
    // The literal is split after \x7f and \x9b because a hex escape would swallow the following E
    // or 1 as further digits. The length is passed because the bytes include a zero, at which a
    // string built from the bare literal would stop after six bytes.
    WriteFile(dir.path() / "a.out", std::string("\x7f" "ELF\x02\x01\x00\x1b[2J\x1b]0;owned\x07,\xc2\x9b" "1m\n\"x\x1b\",\"\n", 26));
    ProgramResult r = RunProgram({"import", "--format", format, "a.out"}, dir.path());
    EXPECT_EQ(r.code, 2) << format;
    if (format == std::string("csv")) {
      EXPECT_NE(r.err.find("\\x7fELF\\x02"), std::string::npos) << r.err;
    }
    for (std::size_t i = 0; i < r.err.size(); ++i) {
      // Plain char may be signed, and then a byte such as 0xC2 would be negative and fail the
      // comparisons below; the cast gives its value from 0 to 255.
      const auto b = static_cast<unsigned char>(r.err[i]);
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7f)) << format << ": byte " << int(b) << " at " << i;
      // In UTF-8 the controls U+0080 to U+009F are written as C2 followed by 80 to 9F, so C2 9B is
      // U+009B, which some terminals take like ESC [. From C2 A0 on the characters are printable
      // or blanks and may pass.
      EXPECT_FALSE(b == 0xc2 && i + 1 < r.err.size() && static_cast<unsigned char>(r.err[i + 1]) < 0xa0)
          << format << ": a C1 control at " << i;
    }
  }
}

// With QB_RECORD_LIMIT=64 a longer record is said and skipped, from a file or standard input,
// and the records after it are stored; a line of fields beyond count too.
TEST(Exchange, ARecordOverTheLimitIsSkippedAndTheRestImported) {
  TempDir dir;
  // By line: 1 is the header, 2, 4 and 6 are short cards, 3 has 105 bytes (100 letters, two quotes
  // and ,BO) and 5 has 70 commas. With a limit of 64 this leaves three cards, with a good one
  // after each skipped line.
  const std::string csv = "LastName,FirstName\nAL,ANN\n\"" + std::string(100, 'x') + "\",BO\nCY,DI\n" +
                          std::string(70, ',') + "\nED,EVE\n";
  WriteFile(dir.path() / "in.csv", csv);
  const std::vector<std::string> limit = {"QB_RECORD_LIMIT=64"};
  ProgramResult r = RunProgram({"import", "--report", "changes.txt", "in.csv"}, dir.path(), "", limit);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err,
            "quillonderbrook: 3 cards stored from in.csv; the card file holds 3\n"
            "quillonderbrook: line 3 skipped: the record is longer than 64 bytes\n"
            "quillonderbrook: line 5 skipped: the record is longer than 64 bytes\n");
  EXPECT_EQ(ReadFile(dir.path() / "changes.txt"),
            "line 3: skipped: the record is longer than 64 bytes\n"
            "line 5: skipped: the record is longer than 64 bytes\n");
  // Y occurs in the last name CY alone, the card between the two skipped lines, so this shows that
  // reading picked up again at the right place.
  EXPECT_EQ(RunProgram({"find", "--field", "last-name", "Y"}, dir.path()).out, "CY, DI\n");
  // Read again, the same cards are there already; added again when told.
  r = RunProgram({"import", "-"}, dir.path(), csv, limit);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "quillonderbrook: 0 cards stored from standard input; the card file holds 3");
  r = RunProgram({"import", "--duplicates", "add", "-"}, dir.path(), csv, limit);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "quillonderbrook: 3 cards stored from standard input; the card file holds 6");
  // A header over the limit leaves the folder as it was; a limit that is no number is refused.
  WriteFile(dir.path() / "wide.csv", "LastName," + std::string(70, 'x') + "\nAL\n");
  // The header is 79 bytes long, nine for LastName and its comma and 70 more. Unlike a card's line
  // it cannot be skipped, since the columns would then be unknown, so the whole import ends.
  r = RunProgram({"import", "wide.csv"}, dir.path(), "", limit);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: wide.csv: line 1: the header is longer than 64 bytes; nothing imported\n");
  r = RunProgram({"import", "in.csv"}, dir.path(), "", {"QB_RECORD_LIMIT=4M"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: QB_RECORD_LIMIT=4M: not a number of bytes\n");
  // Two lines, one from the first import and one from the import with --duplicates add; the
  // repeated import in between and the two refused ones added nothing.
  EXPECT_EQ(RunProgram({"find", "--field", "last-name", "Y"}, dir.path()).out, "CY, DI\nCY, DI\n");
}

TEST(Exchange, AMapAndAReportOfEveryChange) {
  TempDir dir;
  // The surname has 29 letters and the card keeps 25, so the searches below show it ending in Y. Ł
  // is not in the PC set and becomes L, which the report calls transliterated.
  WriteFile(dir.path() / "in.csv", "Surname,Given,Town\nAbcdefghijklmnopqrstuvwxyzABC,Łukasz,Kraków\n");
  // The card's field stands on the left and the file's column on the right. Both spellings of a
  // field name, last-name and FirstName, are accepted in one map.
  WriteFile(dir.path() / "m.map", "# the columns of our club list\nlast-name = Surname\nFirstName = Given\ncity = Town\n");
  ProgramResult r = RunProgram({"import", "--map", "m.map", "--report", "changes.txt", "in.csv"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("1 field shortened"), std::string::npos) << r.err;
  const std::string report = ReadFile(dir.path() / "changes.txt");
  EXPECT_NE(report.find("line 2: LastName: shortened"), std::string::npos) << report;
  EXPECT_NE(report.find("line 2: FirstName: transliterated"), std::string::npos) << report;
  // ó has no capital in the PC set: the card holds KRAKOW, which "kraków" finds.
  EXPECT_EQ(RunProgram({"find", "--field", "city", "kraków"}, dir.path()).out,
            "ABCDEFGHIJKLMNOPQRSTUVWXY, LUKASZ    KRAKOW\n");
  EXPECT_EQ(RunProgram({"find", "--field", "city", "krakow"}, dir.path()).out,
            "ABCDEFGHIJKLMNOPQRSTUVWXY, LUKASZ    KRAKOW\n");
}

TEST(Exchange, ImportIsRefusedWhileTheFolderIsOpen) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {test::Card{.last = "OLD"}});
  WriteFile(dir.path() / "in.csv", "LastName\nNEW\n");
  const std::string before = ReadFile(dir.path() / "card.dat");
  // A named object, so that it lives until the end of the test and the folder stays held while the
  // program runs; a temporary would be gone before the next line.
  FolderHeld held(dir.path());
  ProgramResult r = RunProgram({"import", "in.csv"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("is open in another copy of the program"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dir.path() / "card.dat"), before);
  // No backup either: the refusal comes before card.bak is made, not just before card.dat is
  // changed.
  EXPECT_FALSE(fs::exists(dir.path() / "card.bak"));
}

TEST(Exchange, FindFormatsAndTagging) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {test::Card{.last = "SMITH", .first = "JOHN", .company = "ACME \"TOOLS\"",
                                              .addr1 = "1 MAIN", .city = "BOSTON", .state = "MA", .zip = "021101234",
                                              .phone = "6175551234"},
                                   test::Card{.last = "DOE", .first = "JANE", .city = "NEW YORK", .state = "NY",
                                              .phone = "2125550000"},
                                   test::Card{.last = "BLOGGS", .company = "JOE'S", .city = "BOSTON", .state = "MA"}});
  // The rows run in order on one card folder, so they depend on each other: tag marks the two MA
  // cards, the export after it lists them, and untag then clears SMITH. Exit code 1 means nothing
  // was found and 2 that the command line was refused.
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {{"find", "boston"}, 0, "BLOGGS       JOE'S         BOSTON  MA\nSMITH, JOHN  ACME \"TOOLS\"  BOSTON  MA  (617)555-1234\n"},
      {{"find", "--field", "zip", "02110-1234"}, 0, "SMITH, JOHN  ACME \"TOOLS\"  BOSTON  MA  (617)555-1234\n"},
      {{"find", "--field", "phone", "(212)555"}, 0, "DOE, JANE    NEW YORK  NY  (212)555-0000\n"},
      {{"find", "--field", "company", "boston"}, 1, ""},
      {{"find", "any", "boston"}, 0, "BLOGGS       JOE'S         BOSTON  MA\nSMITH, JOHN  ACME \"TOOLS\"  BOSTON  MA  (617)555-1234\n"},
      {{"find", "company", "acme"}, 0, "SMITH, JOHN  ACME \"TOOLS\"  BOSTON  MA  (617)555-1234\n"},
      {{"find", "company", "boston"}, 1, ""},
      {{"find", "--field", "city", "any", "boston"}, 2, ""},  // with --field, one TEXT only
      {{"find", "john", "smith"}, 2, ""},                      // not a field: one TEXT only
      {{"find", "--format", "json", "--field", "last-name", "smith"}, 0,
       "[\n  {\"FirstName\": \"JOHN\", \"LastName\": \"SMITH\", \"Company\": \"ACME \\\"TOOLS\\\"\", \"Address1\": \"1 MAIN\", "
       "\"Address2\": \"\", \"City\": \"BOSTON\", \"State\": \"MA\", \"ZipCode\": \"02110-1234\", \"Phone\": "
       "\"(617)555-1234\", \"Note1\": \"\", \"Note2\": \"\", \"Note3\": \"\", \"Code\": \"\", \"Record\": 1, \"UID\": \"\", "
       "\"Contact\": {}}\n]\n"},
      {{"find", "--format", "json", "nobody"}, 1, "[]\n"},
      {{"tag", "--field", "state", "ma"}, 0, ""},
      {{"export", "--tagged", "--format", "dos"}, 0,
       "\"BLOGGS\",\"\",\"JOE'S\",\"\",\"\",\"BOSTON\",\"MA\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
       "\"SMITH\",\"JOHN\",\"ACME \"TOOLS\"\",\"1 MAIN\",\"\",\"BOSTON\",\"MA\",\"02110-1234\",\"(617)555-1234\",\"\",\"\",\"\",\"\"\r\n"},
      {{"untag", "--field", "first-name", "john"}, 0, ""},
      {{"tag", "--all", "--field", "city", "x"}, 2, ""},
      {{"find"}, 2, ""},
      {{"find", "--field", "any"}, 2, ""},
  };
  for (const Case& c : cases) {
    ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args.back();
  }
  EXPECT_EQ(RunProgram({"find", "--format", "tsv", "--field", "code", "x"}, dir.path()).code, 1);
  // Of the two tagged cards BLOGGS alone is left, because JOHN was untagged and the refused tag
  // --all with a field marked nothing; DOE in NY would show up here otherwise.
  ProgramResult r = RunProgram({"export", "--tagged", "--format", "dos"}, dir.path());
  EXPECT_EQ(r.out, "\"BLOGGS\",\"\",\"JOE'S\",\"\",\"\",\"BOSTON\",\"MA\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
  EXPECT_EQ(RunProgram({"check"}, dir.path()).code, 0);
}

}  // namespace
}  // namespace qb::clitest
