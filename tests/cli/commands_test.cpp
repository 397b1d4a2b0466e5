// Each command's main paths and errors through the real binary, as a table of cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// args[0] must be the command's name, since the expected usage line is built from it. message is
// compared as a beginning, so it may stop in mid-line, as before a list of formats.
struct ErrorCase {
  std::vector<std::string> args;
  std::string message;  // the first line on stderr
};

// In a folder without a card file every command but import refuses and creates nothing.
TEST(Commands, WithoutACardFileEachCommandSaysSoAndCreatesNothing) {
  const std::vector<std::vector<std::string>> commands = {
      {"check"}, {"check", "--repair"}, {"reindex"}, {"export"}, {"export", "--format", "dos", "--output", "x.txt"},
      {"show", "1"}, {"add", "--last-name", "Lee"}, {"edit", "1", "--set", "city=Troy"}, {"delete", "1"},
  };
  for (const auto& args : commands) {
    // Each command gets a folder of its own, so a file left by one cannot be laid to another.
    TempDir dir;
    ProgramResult r = RunProgram(args, dir.path());
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared: this one line and no usage text after it.
    EXPECT_EQ(r.err, "quillonderbrook: no card file in " + dir.path().string() + " (card.dat is missing)\n");
    // Covers the export with --output as well: x.txt must not be left behind, not even empty.
    EXPECT_TRUE(FilesIn(dir.path()).empty()) << args[0];
  }
}

TEST(Commands, BadUsageOfACommandGivesItsUsageAndTouchesNoFile) {
  const ErrorCase cases[] = {
      {{"check", "--fix"}, "quillonderbrook: unknown option --fix"},
      {{"check", "extra"}, "quillonderbrook: unexpected argument extra"},
      {{"reindex", "--all"}, "quillonderbrook: unknown option --all"},
      {{"export", "--format", "xml"}, "quillonderbrook: unknown format 'xml' (one of "},
      {{"export", "--order"}, "quillonderbrook: option --order needs a value"},
      {{"export", "--order", "shoe-size"}, "quillonderbrook: unknown field 'shoe-size' for --order (one of first-name"},
      {{"export", "--tagged", "--tagged"}, "quillonderbrook: option --tagged given twice"},
      {{"export", "--tagged=yes"}, "quillonderbrook: option --tagged takes no value"},
  };
  for (const ErrorCase& c : cases) {
    TempDir dir;
    // With a good card file in place, the refusal can come from the arguments alone.
    test::WriteCardFile(dir.path(), {test::Card{.last = "SMITH", .first = "JOHN"}});
    const auto before = FilesIn(dir.path());
    ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    EXPECT_NE(r.err.find("usage: quillonderbrook [--dir DIR] " + c.args[0]), std::string::npos) << r.err;
    // The list of files must be the same as before the run; their contents are not compared here.
    EXPECT_EQ(FilesIn(dir.path()), before) << c.message;
  }
}

TEST(Commands, CommandHelpGoesToStdout) {
  TempDir dir;
  ProgramResult r = RunProgram({"export", "--help"}, dir.path());
  EXPECT_EQ(r.code, 0);
  // 42 is the length of the expected text, counting the blank after export.
  EXPECT_EQ(r.out.substr(0, 42), "usage: quillonderbrook [--dir DIR] export ");
  // The folder holds no card file, for which export itself would be refused; --help is answered
  // before that matters.
  EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(Commands, ReindexRebuildsLostIndexesAndIsRefusedWhileTheFolderIsOpen) {
  TempDir dir;
  // Of the 30 cards a seventh part, 4, is deleted, which leaves the 26 named in the messages
  // below.
  test::WriteCardFile(dir.path() / "cards", test::ManyCards(30), kSeventhsDeleted);
  // Two kinds of damage at once: one index is gone and another is there but unreadable. The
  // rebuild must not depend on what it finds in either.
  fs::remove(dir.path() / "cards" / "lname.ndx");
  WriteFile(dir.path() / "cards" / "phone.ndx", "garbage");
  ProgramResult r = RunProgram({"--dir", "cards", "reindex"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: rebuilt the 11 indexes over 26 cards\n");
  EXPECT_EQ(RunProgram({"--dir", "cards", "check"}, dir.path()).out, "26 cards, no problems found\n");
  const auto before = ReadFile(dir.path() / "cards" / "lname.ndx");
  // Holds the folder as a second running copy would, until the end of the test. The reindex above
  // has to come first, as it would be refused from here on.
  FolderHeld held(dir.path() / "cards");
  // ASSERT, because without the hold the refusal below would not be tested at all.
  ASSERT_TRUE(held.held());
  r = RunProgram({"--dir", "cards", "reindex"}, dir.path());
  EXPECT_EQ(r.code, 2);
  // The folder was given as the relative "cards", yet the message names its full path.
  EXPECT_EQ(r.err, "quillonderbrook: the card file in " + (dir.path() / "cards").string() +
                       " is open in another copy of the program; close it there first\n");
  // A refused reindex must leave the index as it was, byte for byte.
  EXPECT_EQ(ReadFile(dir.path() / "cards" / "lname.ndx"), before);
  // Reading commands work meanwhile.
  EXPECT_EQ(RunProgram({"--dir", "cards", "export", "--format", "dos"}, dir.path()).code, 0);
}

TEST(Commands, ExportWithAnIndexMissingSaysWhichAndWritesNothing) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(5), kSeventhsDeleted);
  // Takes away the very index that --order city reads by.
  fs::remove(dir.path() / "city.ndx");
  ProgramResult r = RunProgram({"export", "--format", "dos", "--order", "city", "--output", "out.txt"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: city.ndx is missing in " + dir.path().string() +
                       " (quillonderbrook reindex rebuilds it)\n");
  // The missing index has to be noticed before the output file is created.
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
}

TEST(Commands, DosExportToStandardOutputAndToAFile) {
  TempDir dir;
  // ZETA is stored first and ALPHA second, so the expected text, with ALPHA on top, shows that an
  // export without --order goes by last name and not by record.
  test::WriteCardFile(dir.path() / "cards",
                      {test::Card{.last = "ZETA", .first = "ZOE", .city = "ROME", .state = "NY", .zip = "123456789",
                                  .phone = "2125551234"},
                       test::Card{.last = "ALPHA", .first = "AL", .city = "OSLO", .state = "MN", .tagged = true}});
  // Thirteen quoted fields to a line, with empty ones kept and CR LF at the end. The stored digits
  // gain their punctuation on the way out: 123456789 becomes 12345-6789 and 2125551234 becomes
  // (212)555-1234.
  const std::string lines = "\"ALPHA\",\"AL\",\"\",\"\",\"\",\"OSLO\",\"MN\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                            "\"ZETA\",\"ZOE\",\"\",\"\",\"\",\"ROME\",\"NY\",\"12345-6789\",\"(212)555-1234\",\"\",\"\",\"\",\"\"\r\n";
  ProgramResult r = RunProgram({"--dir", "cards", "export", "--format", "dos"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, lines);
  // --output is taken from where the program was started, not from the card folder.
  r = RunProgram({"--dir", "cards", "export", "--format", "dos", "--tagged", "--output", "out.txt"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: exported 1 card\n");
  // Up to and including the first newline, which is ALPHA's line; only that card is tagged.
  EXPECT_EQ(ReadFile(dir.path() / "out.txt"), lines.substr(0, lines.find('\n') + 1));
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"cards", "out.txt"}));
}

}  // namespace
}  // namespace qb::clitest

namespace qb::clitest {
namespace {

// A long run shows a progress bar on stderr only when stderr is a terminal (script(1) gives it
// one here); piped, nothing.
TEST(Commands, ProgressBarOnlyOnATerminalAndOnlyForManyCards) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
  TempDir dir;
  test::WriteCardFile(dir.path() / "many", test::ManyCards(7000), kSeventhsDeleted);
  test::WriteCardFile(dir.path() / "few", test::ManyCards(70), kSeventhsDeleted);
  // Runs reindex under script and returns what reached the terminal. The inner redirection drops
  // stdout, so the log shows stderr; -e hands on the program's exit status for the check. The
  // folder is given by its full path because std::system starts in the test's own directory, not
  // in dir.
  auto on_terminal = [&](const std::string& folder) {
    const std::string log = (dir.path() / (folder + ".log")).string();
    const std::string command = "script -q -e -c \"" + std::string(QB_BINARY) + " --dir " +
                                (dir.path() / folder).string() + " reindex >/dev/null\" " + log + " </dev/null >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(log);
  };
  const std::string many = on_terminal("many");
  EXPECT_NE(many.find("reindex ["), std::string::npos) << many;
  EXPECT_NE(many.find("100%"), std::string::npos) << many;
  // The same terminal with 70 cards: the bar depends on the number of cards too.
  EXPECT_EQ(on_terminal("few").find("reindex ["), std::string::npos);
  ProgramResult piped = RunProgram({"--dir", "many", "reindex"}, dir.path());
  // Comparing the whole of stderr leaves no room for a bar. The count is 7000 less the deleted
  // seventh, 1000.
  EXPECT_EQ(piped.err, "quillonderbrook: rebuilt the 11 indexes over 6000 cards\n");
}

}  // namespace
}  // namespace qb::clitest
