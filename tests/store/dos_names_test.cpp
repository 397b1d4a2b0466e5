#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace qb
