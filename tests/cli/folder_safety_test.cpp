// The card folder through the real binary as others may have left it: a symbolic link planted
// where one of the card file's files should be, a umask wider than the card file's bits, a
// folder the user may only read, a disk left with no room for the repair.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

mode_t Bits(const fs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Every file in the folder, byte for byte.
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& name : FilesIn(folder)) out.emplace_back(name, ReadFile(folder / name));
  return out;
}

// A link where an index should be is refused by the commands that read it and by those that
// would replace it, naming the index; the file it leads to is never touched.
TEST(FolderSafety, ALinkInPlaceOfAnIndexIsAnErrorNamingIt) {
  TempDir dir;
  test::WriteCardFile(dir.path() / "cards", test::ManyCards(40), kSeventhsDeleted);
  const fs::path cards = dir.path() / "cards";
  fs::rename(cards / "city.ndx", dir.path() / "elsewhere.ndx");
  fs::create_symlink(dir.path() / "elsewhere.ndx", cards / "city.ndx");
  const std::string before = ReadFile(dir.path() / "elsewhere.ndx");
  for (const std::vector<std::string>& command : {std::vector<std::string>{"export", "--order", "city"},
                                                  std::vector<std::string>{"reindex"}}) {
    SCOPED_TRACE(command.front());
    ProgramResult r = RunProgram(command, cards.string());
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("Catestrophic I/O error --->> 40"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Error Occurred when attempting to access city.ndx"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(cards / "city.ndx"));
    EXPECT_EQ(ReadFile(dir.path() / "elsewhere.ndx"), before);
  }
}

// A card file made private stays private whatever the umask of the commands that change it:
// every file they create takes card.dat's bits.
TEST(FolderSafety, EveryFileOfAPrivateCardFileStaysPrivateUnderAWiderUmask) {
  TempDir dir;
  WriteFile(dir.path() / "in.csv", "First Name,Last Name,City\nANN,BELL,TROY\nCY,DOE,RYE\n");
  const mode_t saved = ::umask(077);
  ProgramResult made = RunProgram({"import", "in.csv"}, dir.path().string());
  ::umask(022);
  ProgramResult again = RunProgram({"import", "in.csv"}, dir.path().string());  // card.bak
  ProgramResult reindexed = RunProgram({"reindex"}, dir.path().string());
  ProgramResult vcards = RunProgram({"export", "--format", "vcard", "--output", "out.vcf"}, dir.path().string());
  ProgramResult vcards_again = RunProgram({"export", "--format", "vcard", "--output", "out.vcf"}, dir.path().string());
  PatchFile(dir.path() / "card.dat", 282, std::string("\x63\0\0\0", 4));  // for the repair to mend
  ProgramResult repaired = RunProgram({"check", "--repair"}, dir.path().string());
  ::umask(saved);
  for (const ProgramResult* r : {&made, &again, &reindexed, &vcards, &vcards_again, &repaired}) EXPECT_EQ(r->code, 0) << r->err;
  std::vector<std::string> expected(kCardFileNames.begin(), kCardFileNames.end());
  for (const char* other : {"card.bak", "card.chk", "contacts.db"}) expected.emplace_back(other);
  for (const std::string& name : expected) EXPECT_EQ(Bits(dir.path() / name), 0600u) << name;
}

// Reading needs no right to write: in a folder the user may only read, find, export and print
// to elsewhere and check give what they give in a folder of the user's own, leave nothing
// behind, and change nothing; a change fails naming the file it could not write.
TEST(FolderSafety, ReadingCommandsWorkInAFolderThatCannotBeWritten) {
  TempDir dir;
  const fs::path cards = dir.path() / "cards", out = dir.path() / "out", tmp = dir.path() / "tmp";
  test::WriteCardFile(cards, test::ManyCards(400), kSeventhsDeleted);  // lists longer than a descriptor holds: they need files
  fs::create_directories(out);
  fs::create_directories(tmp);
  fs::permissions(out, fs::perms::all);
  fs::permissions(tmp, fs::perms::all);
  const auto before = Contents(cards);
  const std::vector<std::string> env = {"TMPDIR=" + tmp.string()};
  struct Case {
    std::vector<std::string> args;
    std::string output;  // the file written; empty: standard output
    bool as_the_owners;  // what a run of the folder's owner gives (a PDF is dated, UIDs are new)
  };
  const Case cases[] = {
      {{"find", "NAME1"}, "", true},
      {{"find", "--field", "city", "--format", "tsv", "CITY"}, "", true},
      {{"export", "--output", (out / "all.csv").string()}, "all.csv", true},
      {{"export", "--format", "dos", "--tagged", "--order", "city", "--output", (out / "some.txt").string()}, "some.txt", true},
      {{"export", "--format", "vcard", "--output", (out / "all.vcf").string()}, "all.vcf", false},
      {{"print", "report", "--detailed", "--output", (out / "report.pdf").string()}, "report.pdf", false},
      {{"check"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    ProgramResult r = RunProgramUnprivileged(c.args, cards.string(), env);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("Catestrophic"), std::string::npos) << r.err;
    EXPECT_EQ(Contents(cards), before);
    EXPECT_TRUE(FilesIn(tmp.string()).empty());
    const std::string got = c.output.empty() ? r.out : ReadFile(out / c.output);
    EXPECT_FALSE(got.empty());
    if (!c.as_the_owners) continue;
    if (!c.output.empty()) fs::remove(out / c.output);
    ProgramResult owner = RunProgram(c.args, cards.string());
    EXPECT_EQ(got, c.output.empty() ? owner.out : ReadFile(out / c.output));
  }

  const auto unchanged = Contents(cards);
  ProgramResult tag = RunProgramUnprivileged({"tag", "--all"}, cards.string(), env);
  EXPECT_EQ(tag.code, 2);
  if (geteuid() == 0 || ::access(cards.c_str(), W_OK) != 0) {
    // The journal is the first file a change makes.
    EXPECT_NE(tag.err.find("Catestrophic I/O error --->> 13"), std::string::npos) << tag.err;
    EXPECT_NE(tag.err.find("access card.jnl"), std::string::npos) << tag.err;
  }
  EXPECT_EQ(Contents(cards), unchanged);
}

// A file system of a few hundred KB on `dir` for this process and its children only (a tmpfs
// in a mount namespace of their own). False where that is not allowed (without root).
bool MountSmallDisk(const fs::path& dir, int kib) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(kib) + "k").c_str()) == 0;
}

// An import that fills the disk leaves the card file as it was (its first batch never reached
// the files). A repair of a damaged card.dat on a disk left without room for its copy of
// card.dat says how much room it needs and changes nothing.
TEST(FolderSafety, ARepairOnAFullDiskSaysHowMuchRoomItNeedsAndChangesNothing) {
  TempDir dir;
  const fs::path disk = dir.path() / "disk", result = dir.path() / "result", csv = dir.path() / "many.csv";
  fs::create_directories(disk);
  std::string lines = "First Name,Last Name,City\n";
  for (int i = 0; i < 3000; ++i) lines += "F" + std::to_string(i) + ",LAST" + std::to_string(i) + ",TROY\n";
  WriteFile(csv, lines);
  const pid_t child = ::fork();
  if (child == 0) {  // the small disk is the child's alone
    if (!MountSmallDisk(disk, 384)) ::_exit(77);
    test::WriteCardFile(disk, test::ManyCards(50));
    const auto cards = Contents(disk);
    ProgramResult import = RunProgram({"import", csv.string()}, disk.string());
    // The files the import leaves beside the card file (its copy of card.dat, its journal, the
    // contact store its opening made for the cards) go; the card file's own are the same bytes.
    for (const char* made : {"card.bak", "card.jnl", "contacts.db", "contacts.db-wal", "contacts.db-shm"})
      fs::remove(disk / made);
    const bool kept = Contents(disk) == cards;
    // A header of card.dat that only the repair mends (its lowest free number wrong), and the
    // disk filled to the last block.
    PatchFile(disk / "card.dat", 263, std::string("\x05\0\0\0", 4));
    {
      std::ofstream fill(disk / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (fill.write(block.data(), block.size())) {
      }
    }
    const auto before = Contents(disk);
    ProgramResult repair = RunProgram({"check", "--repair"}, disk.string());
    WriteFile(result, std::to_string(import.code) + " " + std::to_string(repair.code) + " " +
                          (Contents(disk) == before ? "unchanged" : "changed") + " " +
                          std::to_string(fs::file_size(disk / "card.dat")) + " " + (kept ? "kept" : "lost") + "\n" +
                          import.err + repair.err);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small file system can be mounted here (it takes root)";
  const std::string got = ReadFile(result);
  std::istringstream head(got);
  int import_code = 0, repair_code = 0;
  std::string files;
  std::uintmax_t size = 0;
  std::string kept;
  head >> import_code >> repair_code >> files >> size >> kept;
  EXPECT_EQ(import_code, 2) << got;
  EXPECT_EQ(kept, "kept") << got;
  EXPECT_NE(got.find("Catestrophic I/O error --->> 28"), std::string::npos) << got;
  EXPECT_EQ(repair_code, 2) << got;
  EXPECT_EQ(files, "unchanged") << got;
  EXPECT_NE(got.find("no room to keep a copy of card.dat as card.chk: the repair needs " + std::to_string((size + 1023) / 1024) +
                     " KB free beside card.dat ("),
            std::string::npos)
      << got;
  EXPECT_NE(got.find(" KB free now); nothing was changed"), std::string::npos) << got;
}

}  // namespace
}  // namespace qb::clitest
