#include <gtest/gtest.h>

#include <cstdlib>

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

}  // namespace
}  // namespace qb
