#include "ui/utilities.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

class InTempDir : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("qb_util_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    unsetenv("QB_DRIVE_A");
    unsetenv("QB_DRIVE_B");
    unsetenv("QB_LPT1");
  }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  fs::path old_, dir_;
};

TEST(FileNames, DriveAndDirectoryParts) {
  struct Case {
    const char* name;
    const char* drive;
    const char* dir;
    const char* split_dir;
    const char* base;
    const char* ext;
  };
  const Case cases[] = {
      {"a:\\DATA\\REPORT.TXT", "A", "\\DATA", "a:\\DATA\\", "REPORT", ".TXT"},
      {"REPORT.TXT", "", "", "", "REPORT", ".TXT"},
      {"b:CARD.DAT", "B", "", "b:", "CARD", ".DAT"},
      {"a:\\CARD.DAT", "A", "\\", "a:\\", "CARD", ".DAT"},
      {"\\X\\Y\\noext", "", "\\X\\Y", "\\X\\Y\\", "noext", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrivePart(c.name), c.drive) << c.name;
    EXPECT_EQ(DirectoryPart(c.name), c.dir) << c.name;
    EXPECT_EQ(SplitFileName(c.name, 1), c.split_dir) << c.name;
    EXPECT_EQ(SplitFileName(c.name, 2), c.base) << c.name;
    EXPECT_EQ(SplitFileName(c.name, 3), c.ext) << c.name;
  }
}

using FileRoutines = InTempDir;

TEST_F(FileRoutines, CopyFileResults) {
  Write("src.dat", std::string(5000, 'x') + "end");
  Write("empty.dat", "");
  EXPECT_EQ(CopyFile("src.dat", "src.dat"), 1);
  EXPECT_EQ(CopyFile("missing.dat", "t.dat"), 2);
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_EQ(CopyFile("src.dat", "nodir/t.dat"), 3);
  EXPECT_EQ(CopyFile("src.dat", "a:\\CARD.DAT"), 3);  // drive a has no disk
  EXPECT_EQ(CopyFile("src.dat", "copy.dat"), 0);
  EXPECT_EQ(FileSizeOf("copy.dat"), 5003);
  EXPECT_EQ(CopyFile("empty.dat", "e2.dat"), 0);
  EXPECT_EQ(FileSizeOf("e2.dat"), 0);
  fs::create_directories("floppy");
  setenv("QB_DRIVE_A", (dir_ / "floppy").c_str(), 1);
  EXPECT_EQ(CopyFile("src.dat", "a:\\CARD.DAT"), 0);
  EXPECT_TRUE(FileExists("a:\\CARD.DAT"));
  EXPECT_EQ(FileSizeOf("a:CARD.DAT"), 5003);
  EXPECT_EQ(FileSizeOf("nothing"), -1);
  EXPECT_TRUE(FileExists("floppy"));  // directories count
  EXPECT_EQ(CopyFile("src.dat", "/dev/full"), 4);
}

// A copy that runs out of room (a file size limit stands in for a full disk) leaves the old
// target as it was and nothing partial beside it.
TEST_F(FileRoutines, AFailedCopyLeavesTheOldTargetWhole) {
  Write("src.dat", std::string(5000, 'x'));
  Write("old.dat", "the good copy of before");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = CopyFile("src.dat", "OLD.DAT");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, was);
  EXPECT_EQ(result, 4);
  std::ifstream in("old.dat");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the good copy of before");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old.dat", "src.dat"}));
  // Once there is room the copy replaces it.
  EXPECT_EQ(CopyFile("src.dat", "OLD.DAT"), 0);
  EXPECT_EQ(FileSizeOf("old.dat"), 5000);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);
}

// A copy has the source's permission bits, whether the target is new or was there before.
TEST_F(FileRoutines, CopiesKeepTheSourcesPermissionBits) {
  Write("private.dat", "cards");
  Write("old.bak", "older");
  ASSERT_EQ(chmod("private.dat", 0600), 0);
  ASSERT_EQ(chmod("old.bak", 0644), 0);
  auto mode = [](const char* name) {
    struct stat st {};
    return stat(name, &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  EXPECT_EQ(CopyFile("private.dat", "new.bak"), 0);
  EXPECT_EQ(mode("new.bak"), 0600u);
  EXPECT_EQ(CopyFile("private.dat", "old.bak"), 0);
  EXPECT_EQ(mode("old.bak"), 0600u);
}

// A link at the target is replaced by the copy; the file it pointed to is never written.
TEST_F(FileRoutines, ACopyReplacesALinkAndNotWhatItPointsTo) {
  Write("src.dat", "cards");
  Write("elsewhere.dat", "not this one");
  fs::create_symlink("elsewhere.dat", "card.bak");
  EXPECT_EQ(CopyFile("src.dat", "card.bak"), 0);
  EXPECT_FALSE(fs::is_symlink("card.bak"));
  EXPECT_EQ(FileSizeOf("card.bak"), 5);
  EXPECT_EQ(FileSizeOf("elsewhere.dat"), 12);
}

TEST(ClockTexts, TimeOfDay) {
  struct Case {
    int h, m, s;
    const char* text;
  };
  for (const Case& c : {Case{9, 5, 7, "9:05:07 a.m."}, Case{12, 0, 0, "12:00:00 p.m."}, Case{13, 5, 7, " 1:05:07 p.m."},
                        Case{0, 0, 0, "0:00:00 a.m."}, Case{12, 30, 5, "12:30:05 p.m."}, Case{0, 30, 5, "0:30:05 a.m."},
                        Case{22, 0, 0, "10:00:00 p.m."}, Case{11, 59, 59, "11:59:59 a.m."}}) {
    DateTime t;
    t.hour = c.h;
    t.minute = c.m;
    t.second = c.s;
    EXPECT_EQ(TimeText(t), c.text);
  }
}

TEST(ClockTexts, DateLine) {
  DateTime t{2024, 12, 19, 4};
  EXPECT_EQ(DateLineText(t), "Thursday December 19, 2024");
  DateTime u{2027, 1, 3, 0};
  EXPECT_EQ(DateLineText(u), "Sunday January 3, 2027");
  EXPECT_EQ(WeekdayOf(2024, 12, 19), 4);
}

TEST(ClockTexts, ShowClockWritesAtItsPlaceAndLeavesTheCursor) {
  HeadlessTerminal term;
  term.SetClock(DateTime{2026, 12, 19, 6, 13, 5, 7});
  ScreenKit kit(term);
  Utilities u(kit);
  u.ClockColumn = 68;
  u.ClockText = 14;
  u.ClockBack = 1;
  kit.PlaceCursor(10, 10);
  u.ShowClock();
  kit.Refresh();
  EXPECT_EQ(term.TextAt(68, 1, 13), " 1:05:07 p.m.");
  EXPECT_EQ(term.Fg(68, 1), 14);
  EXPECT_EQ(term.Bg(68, 1), 1);
  EXPECT_EQ(kit.cursor().x, 10);
  u.Beep();
  EXPECT_EQ(term.tones(), (std::vector<HeadlessTerminal::ToneRecord>{{800, 150}, {600, 100}}));
  EXPECT_EQ(term.sounds(), 1);
  u.Beep();
  u.Beep();
  EXPECT_EQ(term.sounds(), 3);  // each beep a sound (a bell) of its own
}

TEST(Printer, StatusBitsAreJudgedInOrder) {
  struct Case {
    std::uint8_t status;
    int result;
  };
  for (const Case& c : {Case{0x90, 0}, Case{0xD0, 0}, Case{0xB0, 1}, Case{0x30, 1}, Case{0x80, 2}, Case{0x00, 2},
                        Case{0x10, 3}, Case{0x18, 3}, Case{0x98, 4}})
    EXPECT_EQ(JudgePrinterStatus(c.status), c.result) << std::hex << int(c.status);
}

using PrinterPorts = InTempDir;

TEST_F(PrinterPorts, PortSettingsGiveTheirStatus) {
  HeadlessTerminal term;
  ScreenKit kit(term);
  Utilities u(kit);
  unsetenv("QB_LPT1");
  EXPECT_EQ(u.PrinterStatus(), 2);  // nothing set: off line
  EXPECT_FALSE(u.PrinterReady());
  setenv("QB_LPT1", (dir_ / "out.txt").c_str(), 1);
  EXPECT_TRUE(u.PrinterReady());
  setenv("QB_LPT1", "/no/such/dir/out.txt", 1);
  EXPECT_EQ(u.PrinterStatus(), 4);
  setenv("QB_LPT1", "|cat > /dev/null", 1);
  EXPECT_EQ(u.PrinterStatus(), 0);
  setenv("QB_LPT1", "|no-such-command-here -x", 1);
  EXPECT_EQ(u.PrinterStatus(), 4);
}

}  // namespace
}  // namespace qb
