// Every export and import format through the one job of its command: the same choice of cards
// (--tagged, --order), the same output file put in place once complete, the same lock and the
// same messages, for csv, dos and vcard alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// Each string goes to --format as it stands. Where formats differ, the tests wrap it in
// std::string before comparing with "vcard", since == on two const char* would compare addresses,
// not text.
const char* const kFormats[] = {"csv", "dos", "vcard"};

// Two tagged cards and one untagged; by city: AARAU (untagged), OSLO, ROME.
void ThreeCards(const fs::path& folder) {
  // File order is ZETA, MID, ALPHA, while city order puts ALPHA (OSLO) before ZETA (ROME). An
  // export that ignored --order would therefore give the tagged cards the wrong way round, and one
  // that ignored --tagged would let MID in.
  test::WriteCardFile(folder, {test::Card{.last = "ZETA", .first = "ZOE", .city = "ROME", .tagged = true},
                               test::Card{.last = "MID", .first = "MO", .city = "AARAU"},
                               test::Card{.last = "ALPHA", .first = "AL", .city = "OSLO", .tagged = true}});
}

TEST(ExchangeJob, EveryExportFormatTakesTheTaggedCardsInTheOrderAskedIntoTheFileAsked) {
  for (const char* format : kFormats) {
    // A fresh folder for each format, because the vcard run leaves contacts.db among the cards and
    // the file listings below must see one run's files only.
    TempDir dir;
    ThreeCards(dir.path() / "cards");
    const ProgramResult r = RunProgram(
        {"--dir", "cards", "export", "--format", format, "--tagged", "--order", "city", "--output", "out.x"}, dir.path());
    ASSERT_EQ(r.code, 0) << format << "\n" << r.err;
    EXPECT_EQ(r.out, "") << format;
    // The count goes to standard error, and standard output stays empty when --output names a
    // file. Two of the three cards are tagged, hence 2.
    EXPECT_EQ(r.err, "quillonderbrook: exported 2 cards\n") << format;
    // The file is where the program was started, not in the card folder.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cards", "out.x"})) << format;
    const std::string out = ReadFile(dir.path() / "out.x");
    const std::size_t alpha = out.find("ALPHA"), zeta = out.find("ZETA");
    // Both names must be found before their places are compared: npos is the largest size_t, so a
    // missing ZETA would otherwise still count as coming after ALPHA.
    ASSERT_NE(alpha, std::string::npos) << format << "\n" << out;
    ASSERT_NE(zeta, std::string::npos) << format << "\n" << out;
    EXPECT_LT(alpha, zeta) << format << ": OSLO before ROME";
    EXPECT_EQ(out.find("MID"), std::string::npos) << format << ": not tagged";
    // Only vcard keeps what it wrote beside the card file (the UIDs given to the cards).
    EXPECT_EQ(fs::exists(dir.path() / "cards" / "contacts.db"), std::string(format) == "vcard") << format;
  }
}

TEST(ExchangeJob, AFailedExportOfAnyFormatLeavesTheFileItWouldReplaceAsItWas) {
  for (const char* format : kFormats) {
    TempDir dir;
    ThreeCards(dir.path() / "cards");
    // Makes --order city fail on a card file that is otherwise whole, with a file already at the
    // output path.
    fs::remove(dir.path() / "cards" / "city.ndx");
    WriteFile(dir.path() / "out.x", "as it was\n");
    ProgramResult r =
        RunProgram({"--dir", "cards", "export", "--format", format, "--order", "city", "--output", "out.x"}, dir.path());
    EXPECT_EQ(r.code, 2) << format;
    EXPECT_EQ(r.err, "quillonderbrook: city.ndx is missing in " + (dir.path() / "cards").string() +
                         " (quillonderbrook reindex rebuilds it)\n")
        << format;
    EXPECT_EQ(ReadFile(dir.path() / "out.x"), "as it was\n") << format;

    // This run leaves out --order, so the missing city.ndx plays no part and the absent folder is
    // the fault met. The message gives the full path although the argument was relative.
    r = RunProgram({"--dir", "cards", "export", "--format", format, "--output", "nowhere/out.x"}, dir.path());
    EXPECT_EQ(r.code, 2) << format;
    EXPECT_EQ(r.err, "quillonderbrook: cannot write " + (dir.path() / "nowhere" / "out.x").string() +
                         ": No such file or directory\n")
        << format;
    // The exact listing also shows that the folder nowhere was not created to make the export
    // succeed.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cards", "out.x"})) << format << ": no part file left";
  }
}

TEST(ExchangeJob, WhileTheFolderIsHeldEveryFormatStillExportsAndVCardSaysWhatItDoesNotKeep) {
  for (const char* format : kFormats) {
    TempDir dir;
    ThreeCards(dir.path() / "cards");
    // Listed before the folder is held and compared at the end of the pass while it is still held,
    // so a contacts.db made by the vcard run would show as a difference.
    const std::vector<std::string> before = FilesIn(dir.path() / "cards");
    FolderHeld held(dir.path() / "cards");
    // Without the hold in place the runs below would meet a free folder and prove nothing, so the
    // test stops here if it was not obtained.
    ASSERT_TRUE(held.held());
    const ProgramResult r = RunProgram({"--dir", "cards", "export", "--format", format}, dir.path());
    ASSERT_EQ(r.code, 0) << format << "\n" << r.err;
    EXPECT_NE(r.out.find("ALPHA"), std::string::npos) << format;
    // For vcard the held folder is a warning, not a failure: the exit code is still 0, and the
    // warning comes before the usual count. Without --tagged all three cards go out.
    EXPECT_EQ(r.err, std::string(format) == "vcard"
                         ? "quillonderbrook: the card file is open in the full-screen program: the UIDs of cards "
                           "new to vCard are not kept\nquillonderbrook: exported 3 cards\n"
                         : "quillonderbrook: exported 3 cards\n")
        << format;
    EXPECT_EQ(FilesIn(dir.path() / "cards"), before) << format << ": nothing written beside the card file";
  }
  // A vdir records what it holds, so it waits for the folder.
  TempDir dir;
  ThreeCards(dir.path() / "cards");
  FolderHeld held(dir.path() / "cards");
  const ProgramResult r = RunProgram({"--dir", "cards", "export", "--format", "vcard", "--vdir", "v"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: the card file in " + (dir.path() / "cards").string() +
                       " is open in another copy of the program; close it there first\n");
  // The refusal comes before any output is made, so not even an empty v is left.
  EXPECT_FALSE(fs::exists(dir.path() / "v"));
}

struct ImportInputCase {
  const char* format;
  std::string input;  // one card, NEW
};

// Refused runs come first and the good import last, in the same folder: card.bak must still be
// absent after each refusal, which could not be checked once an import had made it.
TEST(ExchangeJob, EveryImportFormatReadsItsInputAlikeAndKeepsCardBak) {
  // The same card in three notations. csv and vcard spell it New and Nina, dos in capitals, and
  // the one expected "NEW, NINA" below holds for all of them because the import stores names in
  // capitals.
  const ImportInputCase cases[] = {
      {"csv", "LastName,FirstName\nNew,Nina\n"},
      {"dos", "\"NEW\",\"NINA\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"},
      {"vcard", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:New;Nina;;;\r\nFN:Nina New\r\nEND:VCARD\r\n"},
  };
  for (const ImportInputCase& c : cases) {
    TempDir dir;
    test::WriteCardFile(dir.path() / "cards", {test::Card{.last = "OLD", .first = "OTTO"}});
    const std::string before = ReadFile(dir.path() / "cards" / "card.dat");
    fs::create_directory(dir.path() / "sub");
    WriteFile(dir.path() / "in.x", c.input);
    const struct {
      std::vector<std::string> args;
      std::string message;
    } refused[] = {
        {{"missing.x"}, "quillonderbrook: cannot read missing.x: No such file or directory"},
        {{"sub"}, "quillonderbrook: cannot read sub: it is a folder"},
        {{}, "quillonderbrook: missing the file to import (or - for standard input)"},
    };
    for (const auto& bad : refused) {
      std::vector<std::string> args = {"--dir", "cards", "import", "--format", c.format};
      // The last refused case adds nothing, so the command line ends after the format and the
      // input file is what is missing.
      args.insert(args.end(), bad.args.begin(), bad.args.end());
      const ProgramResult r = RunProgram(args, dir.path());
      EXPECT_EQ(r.code, 2) << c.format << " " << bad.message;
      // Compares the first line of standard error only; whatever follows it is left open.
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), bad.message) << c.format;
      EXPECT_FALSE(fs::exists(dir.path() / "cards" / "card.bak")) << c.format;
    }
    // csv is left out because --map belongs to it. No file m exists, yet the message is about the
    // option, so the option is judged before the map is read.
    if (std::string(c.format) != "csv") {
      const ProgramResult r =
          RunProgram({"--dir", "cards", "import", "--format", c.format, "--map", "m", "in.x"}, dir.path());
      EXPECT_EQ(r.code, 2) << c.format;
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "quillonderbrook: option --map is for --format csv") << c.format;
    }

    const ProgramResult r = RunProgram({"--dir", "cards", "import", "--format", c.format, "in.x"}, dir.path());
    ASSERT_EQ(r.code, 0) << c.format << "\n" << r.err;
    // The bytes were read before the refused runs, so equality shows both that the backup holds
    // the state before the import and that no refusal had altered card.dat.
    EXPECT_EQ(ReadFile(dir.path() / "cards" / "card.bak"), before) << c.format;
    // The whole output is compared, so the new card must be found exactly once; OLD stays out
    // because the search is on the last name.
    EXPECT_EQ(RunProgram({"--dir", "cards", "find", "--field", "last-name", "new"}, dir.path()).out, "NEW, NINA\n")
        << c.format;
    EXPECT_EQ(RunProgram({"--dir", "cards", "check"}, dir.path()).code, 0) << c.format;
  }
}

}  // namespace
}  // namespace qb::clitest
