// check and check --repair through the real binary, on sound card files and on files damaged
// in one way each.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cli/card_folder_fixture.h"
#include "store/record_store.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// Runs an edit in the folder through the record store, as another program's change would.
void WithStore(const fs::path& folder, const std::function<void(RecordStore&, CardFile&)>& edit) {
  const auto old = fs::current_path();
  fs::current_path(folder);
  {
    RecordStore store;
    store.SetMaxOpenFiles(4);
    CardFile file(store);
    edit(store, file);
    // The changes must be on disk before this returns, because the check that follows runs in a
    // process of its own and sees only the files.
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  fs::current_path(old);
}

// Without a line break, find returns npos and substr gives the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string LastLine(const std::string& text) {
  std::string t = text;
  // The closing line break is removed first, or the last line would come out empty: "a\nb\n" gives
  // "b". A text of one line comes back whole.
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
}

TEST(Check, ASoundCardFileHasNoProblems) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(7000), kSeventhsDeleted);  // 6000 cards left: inner levels, overflow lists
  ProgramResult r = RunProgram({"check"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "6000 cards, no problems found\n");
  EXPECT_EQ(r.err, "");
}

TEST(Check, AnEmptyCardFileHasNoProblems) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {});
  ProgramResult r = RunProgram({"check"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "0 cards, no problems found\n");
}

struct Damage {
  const char* name;
  // Gets a folder with a new set of cards and spoils it in one place.
  std::function<void(const fs::path&)> make;
  std::string first_problem;  // the first line check prints
  int cards_after = 18;       // cards after the repair
};

TEST(Check, EachDamageIsOneLineAndRepairMendsIt) {
  const Damage damages[] = {
      {"index missing", [](const fs::path& d) { fs::remove(d / "lname.ndx"); }, "lname.ndx: is missing"},
      {"key missing",
       [](const fs::path& d) {
         WithStore(d, [](RecordStore& s, CardFile& f) {
           CardRecord c = f.GetCard(3);
           s.DeleteKey("city.ndx", 3, KeyOf(c, CardIndex::City));
         });
       },
       "city.ndx: no key for card 3 (NAME2, F2)"},
      {"key for a free number",
       [](const fs::path& d) {
         WithStore(d, [](RecordStore& s, CardFile& f) { s.InsertKey("state.ndx", 7, KeyOf(f.GetCard(1), CardIndex::State)); });
       },
       "state.ndx: key \"NY\" for record 7, which holds no card"},
      {"tag byte without its key",
       [](const fs::path& d) {
         WithStore(d, [](RecordStore& s, CardFile& f) {
           CardRecord c = f.GetCard(2);
           c.TagMark = 1;
           s.StoreDataRecord("card.dat", 2, c);
         });
       },
       "tag.ndx: key 0 for card 2 (NAME1, F1), which holds 1"},
      {"two keys for a card",
       [](const fs::path& d) {
         WithStore(d, [](RecordStore& s, CardFile& f) { s.InsertKey("zipcode.ndx", 5, KeyOf(f.GetCard(6), CardIndex::ZipCode)); });
       },
       "zipcode.ndx: key \"10005\" for card 5 (NAME4, F4), which holds \"10004\""},
      {"keys out of order", [](const fs::path& d) { PatchFile(d / "code.ndx", 2 * 512 + 4, "\x01Z"); },
       "code.ndx: node 2: key 2 is below the key before it"},
      {"card.dat header", [](const fs::path& d) { PatchFile(d / "card.dat", 282, std::string("\x63\0\0\0", 4)); },
       "card.dat: the header's last record number is 99, the bitmap gives 20"},
      {"card.dat cut short",
       [](const fs::path& d) { fs::resize_file(d / "card.dat", fs::file_size(d / "card.dat") - 512); },
       "card.dat: the header's bitmap ends at page 21, past the end of the file (21 pages)",
       20},  // the bitmap is gone: the deleted cards 7 and 14 come back
      {"node type", [](const fs::path& d) { PatchFile(d / "fname.ndx", 2 * 512 + 510, "\x07"); },
       "fname.ndx: node 2 has type 7, neither inner (1) nor leaf (2)"},
      {"notepad.dat", [](const fs::path& d) { fs::resize_file(d / "notepad.dat", 700); },
       "notepad.dat: is 700 bytes long, not a whole number of 512-byte pages"},
  };
  for (const Damage& dmg : damages) {
    SCOPED_TRACE(dmg.name);
    TempDir dir;
    test::WriteCardFile(dir.path(), test::ManyCards(20), kSeventhsDeleted);  // records 7 and 14 deleted: 18 cards
    dmg.make(dir.path());
    ProgramResult r = RunProgram({"check"}, dir.path());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(FirstLine(r.out), dmg.first_problem) << r.out;
    EXPECT_NE(LastLine(r.out).find(" problem"), std::string::npos) << r.out;

    ProgramResult fix = RunProgram({"check", "--repair"}, dir.path());
    EXPECT_EQ(fix.code, 0) << fix.out << fix.err;
    EXPECT_NE(fix.out.find("repair: kept a copy of card.dat as card.chk"), std::string::npos) << fix.out;
    EXPECT_NE(fix.out.find("repair: rebuilt the 11 indexes"), std::string::npos) << fix.out;
    EXPECT_EQ(LastLine(fix.out), std::to_string(dmg.cards_after) + " cards, no problems found") << fix.out;
    EXPECT_TRUE(fs::exists(dir.path() / "card.chk"));
    ProgramResult again = RunProgram({"check"}, dir.path());
    EXPECT_EQ(again.code, 0) << again.out;
  }
}

// A list's file left by a killed run is not part of the card file: check passes with it there,
// and the next run that holds the folder deletes it, but never one a running copy holds.
TEST(Check, ALeftOverListFileIsNoProblemAndTheNextChangeDeletesIt) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(20), kSeventhsDeleted);
  WriteFile(dir.path() / "xxx12345.LRF", std::string(1024, '\0'));
  WriteFile(dir.path() / "XXX  777.lrf", std::string(1024, '\0'));
  WriteFile(dir.path() / "xxx00042.LRF", std::string(1024, '\0'));
  const int in_use = open((dir.path() / "xxx00042.LRF").c_str(), O_RDONLY);
  ASSERT_EQ(flock(in_use, LOCK_SH), 0);  // as a running copy holds the files of its lists
  ProgramResult r = RunProgram({"check"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "18 cards, no problems found\n");
  EXPECT_TRUE(fs::exists(dir.path() / "xxx12345.LRF")) << "check changes nothing";
  ProgramResult fix = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(fix.code, 0) << fix.out << fix.err;
  EXPECT_EQ(fix.out, "18 cards, no problems found\n");
  EXPECT_FALSE(fs::exists(dir.path() / "xxx12345.LRF"));
  EXPECT_FALSE(fs::exists(dir.path() / "XXX  777.lrf"));
  EXPECT_TRUE(fs::exists(dir.path() / "xxx00042.LRF"));
  close(in_use);
  ProgramResult tag = RunProgram({"tag", "--all"}, dir.path());
  EXPECT_EQ(tag.code, 0) << tag.err;
  EXPECT_FALSE(fs::exists(dir.path() / "xxx00042.LRF"));
}

TEST(Check, RepairOfADamagedCardFileKeepsEveryReadableCard) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(20), kSeventhsDeleted);
  PatchFile(dir.path() / "card.dat", 267, std::string("\0\0\0\0", 4));  // first bitmap page 0
  ProgramResult r = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("repair: recovered 18 cards into a new card.dat"), std::string::npos) << r.out;
  EXPECT_EQ(LastLine(r.out), "18 cards, no problems found");
}

// The copies kept by a repair are written whole with the bits of what they copy: a link
// planted at a copy's name is replaced, and the file it points to is never written; a copy
// that cannot be made stops the repair with the reason.
TEST(Check, RepairsCopiesReplaceALinkAndNeverWriteThroughIt) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(10), kSeventhsDeleted);
  fs::resize_file(dir.path() / "notepad.dat", 700);
  ASSERT_EQ(chmod((dir.path() / "card.dat").c_str(), 0600), 0);
  ASSERT_EQ(chmod((dir.path() / "notepad.dat").c_str(), 0640), 0);
  const std::string cards = ReadFile(dir.path() / "card.dat");
  const std::string pad = ReadFile(dir.path() / "notepad.dat");
  WriteFile(dir.path() / "elsewhere", "not this one");
  fs::create_symlink("elsewhere", dir.path() / "card.chk");
  fs::create_symlink("elsewhere", dir.path() / "notepad.chk");
  ProgramResult fix = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(fix.code, 0) << fix.out << fix.err;
  EXPECT_EQ(ReadFile(dir.path() / "elsewhere"), "not this one");
  for (const char* copy : {"card.chk", "notepad.chk"}) {
    EXPECT_FALSE(fs::is_symlink(dir.path() / copy)) << copy;
    struct stat st {};
    ASSERT_EQ(stat((dir.path() / copy).c_str(), &st), 0) << copy;
    EXPECT_EQ(st.st_mode & 07777, std::string(copy) == "card.chk" ? 0600u : 0640u) << copy;
  }
  EXPECT_EQ(ReadFile(dir.path() / "card.chk"), cards);
  EXPECT_EQ(ReadFile(dir.path() / "notepad.chk"), pad);

  fs::resize_file(dir.path() / "notepad.dat", 700);
  fs::remove(dir.path() / "card.chk");
  fs::create_directory(dir.path() / "card.chk");
  ProgramResult refused = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "quillonderbrook: cannot keep a copy of card.dat as card.chk: Is a directory\n");
}

TEST(Check, RepairIsRefusedWhileTheFolderIsOpenButCheckReads) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(10), kSeventhsDeleted);
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);  // as the full-screen program holds it
  // The running program's list files are in use, not left behind.
  WriteFile(dir.path() / "xxx00042.LRF", std::string(1024, '\0'));
  ProgramResult read = RunProgram({"check"}, dir.path());
  EXPECT_EQ(read.code, 0) << read.out << read.err;
  ProgramResult fix = RunProgram({"check", "--repair"}, dir.path());
  EXPECT_EQ(fix.code, 2);
  EXPECT_NE(fix.err.find("is open in another copy of the program"), std::string::npos) << fix.err;
  close(fd);
}

}  // namespace
}  // namespace qb::clitest
