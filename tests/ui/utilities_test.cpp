/*
 * Checks file name splitting, file copying, clock texts and printer status against fixed expected
 * results, mostly through tables of cases run in a loop. Tests that touch files or environment
 * variables run inside a fixture that gives them an empty current directory and clears the drive
 * and printer settings afterwards. The clock and printer port tests build a screen kit over a
 * headless terminal, so text, colours and tones can be read back without a real screen.
 */
#include "ui/utilities.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// The directory name joins the process id and the test name, so test processes running side by
// side don't share files.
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
    // The old directory must be current again before the removal, or the process would be left
    // standing in a deleted one.
    fs::current_path(old_);
    fs::remove_all(dir_);
    // The environment belongs to the whole process, so a setting left here would reach later
    // tests.
    unsetenv("QB_DRIVE_A");
    unsetenv("QB_DRIVE_B");
    unsetenv("QB_LPT1");
  }
  static void Write(const std::string& name, const std::string& bytes) {
    // The unnamed stream closes at the end of the statement, so the bytes are on file before the
    // caller goes on.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  fs::path old_, dir_;
};

TEST(FileNames, DriveAndDirectoryParts) {
  // dir drops the drive and the closing backslash, except at the root, while split_dir keeps both:
  // a:\CARD.DAT gives "\" and "a:\".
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
  using Kind = Status::Kind;
  Write("src.dat", std::string(5000, 'x') + "end");
  Write("empty.dat", "");
  fs::create_directories("folder");
  ::unsetenv("QB_DRIVE_A");
  struct Case {
    const char* source;
    const char* target;
    Kind kind;
    int system_error;
  };
  // The rows share one directory and run in order. Copying src.dat onto itself comes first, so the
  // later 5003 bytes of copy.dat (5000 + 3) also show that the source survived. /dev/full opens
  // normally but refuses each write with ENOSPC, which reaches the write failure.
  const Case cases[] = {
      {"src.dat", "src.dat", Kind::kSameFile, 0},
      {"missing.dat", "t.dat", Kind::kOpenFailed, ENOENT},
      {"missing.dat", "a:\\CARD.DAT", Kind::kOpenFailed, ENOENT},  // the source is looked at first
      {"src.dat", "nodir/t.dat", Kind::kCreateFailed, ENOENT},
      {"src.dat", "a:\\CARD.DAT", Kind::kCreateFailed, ENOMEDIUM},  // drive a has no disk
      {"folder", "f.dat", Kind::kReadFailed, EISDIR},                // reported, not thrown
      {"src.dat", "/dev/full", Kind::kWriteFailed, ENOSPC},
      {"src.dat", "copy.dat", Kind::kOk, 0},
      {"empty.dat", "e2.dat", Kind::kOk, 0},
  };
  for (const Case& c : cases) {
    const Status copied = CopyFile(c.source, c.target);
    EXPECT_EQ(copied.kind(), c.kind) << c.source << " to " << c.target;
    EXPECT_EQ(copied.system_error(), c.system_error) << c.source << " to " << c.target;
    EXPECT_EQ(copied.ok(), copied.message().empty()) << c.source << " to " << c.target;
  }
  // A copy that fails while opening or reading its source leaves no target behind.
  EXPECT_FALSE(FileExists("t.dat"));
  EXPECT_FALSE(FileExists("f.dat"));
  EXPECT_EQ(FileSizeOf("copy.dat"), 5003);
  EXPECT_EQ(FileSizeOf("e2.dat"), 0);
  fs::create_directories("floppy");
  // Set only after the table, whose drive a rows need the drive to be without a disk.
  setenv("QB_DRIVE_A", (dir_ / "floppy").c_str(), 1);
  EXPECT_TRUE(CopyFile("src.dat", "a:\\CARD.DAT").ok());
  EXPECT_TRUE(FileExists("a:\\CARD.DAT"));
  EXPECT_EQ(FileSizeOf("a:CARD.DAT"), 5003);
  // -1 keeps a missing file apart from an empty one, which gives 0.
  EXPECT_EQ(FileSizeOf("nothing"), -1);
  EXPECT_TRUE(FileExists("floppy"));  // directories count
}

// The copy is written whole (platform/file_copy.h): a link at the target is replaced, and the
// file it pointed to is never written.
TEST_F(FileRoutines, ACopyReplacesALinkAndNotWhatItPointsTo) {
  Write("src.dat", "cards");
  Write("elsewhere.dat", "not this one");
  fs::create_symlink("elsewhere.dat", "card.bak");
  EXPECT_TRUE(CopyFile("src.dat", "card.bak").ok());
  EXPECT_FALSE(fs::is_symlink("card.bak"));
  EXPECT_EQ(FileSizeOf("card.bak"), 5);
  // Writing through the link would have left 5 bytes here instead of 12.
  EXPECT_EQ(FileSizeOf("elsewhere.dat"), 12);
}

TEST(ClockTexts, TimeOfDay) {
  struct Case {
    int h, m, s;
    const char* text;
  };
  // Midnight stays hour 0 and noon is 12 p.m. An afternoon hour of one digit gets a leading space
  // (13 becomes " 1"), a morning one does not.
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
  // The fourth field is the weekday, counted from Sunday as 0, so 4 is Thursday.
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
  // One beep plays two tones but counts as one sound.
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
  // The first match decides: 0x20 set gives 1, 0x10 clear gives 2, 0x80 clear gives 3, 0x08 set
  // gives 4, otherwise 0. So 0x30 gives 1 although 0x80 is clear, and 0x18 gives 3 although 0x08
  // is set.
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
  // A leading bar makes the rest a command. The same object sees each new value, so the setting
  // must be read afresh on each call.
  setenv("QB_LPT1", "|cat > /dev/null", 1);
  EXPECT_EQ(u.PrinterStatus(), 0);
  setenv("QB_LPT1", "|no-such-command-here -x", 1);
  EXPECT_EQ(u.PrinterStatus(), 4);
}

}  // namespace
}  // namespace qb
