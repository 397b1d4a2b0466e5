#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/dos_path.h"
#include "store/record_store.h"
#include "store/store_test_dir.h"

namespace qb {
namespace {

class DosNames : public test::StoreDirTest {
 protected:
  void TearDown() override {
    unsetenv("QB_DRIVE_B");
    StoreDirTest::TearDown();
  }
};

TEST_F(DosNames, DriveLettersLeadToTheirFoldersAndAnEmptyDriveFails) {
  test::RecordingConsole console;
  RecordStore store(&console, 1);
  std::filesystem::create_directory("floppy");
  setenv("QB_DRIVE_B", (std::filesystem::current_path() / "floppy").c_str(), 1);
  store.CreateDataFile("b:\\SUB.DAT", 10);
  store.FlushAllBuffers();
  store.CloseAllFiles();
  EXPECT_TRUE(store.FilePresent("b:\\SUB.DAT"));
  EXPECT_EQ(FileSize("floppy/SUB.DAT"), 1024);
  unsetenv("QB_DRIVE_B");
  EXPECT_FALSE(store.FilePresent("b:\\SUB.DAT"));
  try {
    store.CreateDataFile("b:\\SUB.DAT", 10);
    FAIL() << "creating on a drive with no disk must fail";
  } catch (const ProgramAbort&) {
  }
  ASSERT_EQ(console.lines.size(), 5u);
  EXPECT_EQ(console.lines[0], "Catestrophic I/O error --->> " + std::to_string(ENOMEDIUM));
  EXPECT_EQ(console.lines[1], "Operation being performed was a REWRITE operation");
  EXPECT_EQ(console.lines[2], "Error Occurred when attempting to access b:\\SUB.DAT");
}

TEST_F(DosNames, EachPartOfANameIsFoundWhateverItsCase) {
  namespace fs = std::filesystem;
  fs::create_directories("floppy/sub/Deep");
  fs::create_directories("data");
  std::ofstream("exist2.txt") << "x";
  std::ofstream("floppy/sub/Deep/Old.Txt") << "x";
  std::ofstream("floppy/CASE.txt") << "x";
  std::ofstream("floppy/case.txt") << "x";
  const std::string floppy = (fs::current_path() / "floppy").string();
  setenv("QB_DRIVE_B", floppy.c_str(), 1);
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      {"EXIST2.TXT", "exist2.txt"},
      {"exist2.txt", "exist2.txt"},
      {"NEW.TXT", "NEW.TXT"},                                  // created under the name as shown
      {"DATA\\REPORT.TXT", "data/REPORT.TXT"},
      {"b:\\SUB\\DEEP\\OLD.TXT", floppy + "/sub/Deep/Old.Txt"},
      {"b:\\SUB\\NEW\\X.TXT", floppy + "/sub/NEW/X.TXT"},     // below a missing folder: as shown
      {"b:\\case.txt", floppy + "/case.txt"},                 // the exact name wins
      {"b:\\Case.TXT", floppy + "/CASE.txt"},                 // else the first in byte order
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos).value_or("(none)"), c.host) << c.dos;

  // An existing file typed in other letters is the same file: the store finds it.
  RecordStore store;
  EXPECT_TRUE(store.FilePresent("EXIST2.TXT"));
  EXPECT_TRUE(store.FilePresent("b:\\SUB\\deep\\old.txt"));
}

// The file a name leads to, looked up in one go, is the file at the path HostPath gives, as
// stat() sees it: the same device, inode and size, links followed.
TEST_F(DosNames, AFileIsIdentifiedAsStatSeesItsHostPath) {
  namespace fs = std::filesystem;
  fs::create_directories("floppy/Sub");
  std::ofstream("Exact.dat") << "12345";
  std::ofstream("floppy/Sub/Card.Dat") << "123";
  fs::create_symlink("Exact.dat", "link.dat");
  fs::create_symlink("nowhere.dat", "dangling.dat");
  setenv("QB_DRIVE_B", (fs::current_path() / "floppy").c_str(), 1);
  const char* names[] = {"Exact.dat", "EXACT.DAT", "link.dat", "LINK.DAT", "b:\\sub\\card.dat",
                         "b:/Sub/Card.Dat", "missing.dat", "dangling.dat", "c:\\Exact.dat", ""};
  for (const char* name : names) {
    std::optional<std::string> path = HostPath(name);
    struct stat st {};
    const bool there = path && !path->empty() && ::stat(path->c_str(), &st) == 0;
    std::optional<FileIdentity> id = IdentifyHostFile(name);
    ASSERT_EQ(id.has_value(), there) << name;
    if (!there) continue;
    EXPECT_EQ(id->device, std::uint64_t(st.st_dev)) << name;
    EXPECT_EQ(id->inode, std::uint64_t(st.st_ino)) << name;
    EXPECT_EQ(id->size, st.st_size) << name;
    EXPECT_TRUE(id->regular) << name;
  }
  // A link looked at as itself is not the file it leads to.
  std::optional<FileIdentity> link = IdentifyPath("link.dat", false);
  ASSERT_TRUE(link.has_value());
  EXPECT_FALSE(link->regular);
  EXPECT_NE(link->inode, IdentifyPath("link.dat")->inode);
}

}  // namespace
}  // namespace qb
