/*
 * Drives ConfirmFileOutput on a headless terminal, from the notice through the overwrite question
 * to the error window. Keys are queued before the call, since the dialogs take them from the
 * script while the call runs. What was on screen is caught by a present hook, and the outcome is
 * judged by the return value and the files on disk.
 */
#include "print/confirm_file_output.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "print_fixture.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/key_codes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ConfirmFileOutputTest : public ::testing::Test {
 protected:
  // The hook picks the text out of screen row 11, 51 columns from column 15. It only ever sets
  // asked_, so a test with several cases has to clear the flag itself.
  ConfirmFileOutputTest() : kit_(term_), app_(kit_) {
    // The notice's text is read while it waits for its key.
    term_.SetPresentHook([this](const CellBuffer& cells) {
      const std::string line = HeadlessTerminal::LineOf(cells, 11);
      if (line.find("Sending") != std::string::npos || line.find("Place Disk") != std::string::npos)
        notice_ = line.substr(15, 51);
      if (line.find("File already Exists") != std::string::npos) asked_ = true;
    });
  }
  // Closes whatever the call opened, so that the next case starts with out_ closed and the file's
  // contents can be checked.
  bool Confirm(const std::string& name) {
    const bool go_on = ConfirmFileOutput(app_, name, out_);
    if (out_.IsOpen()) app_.cardfile.CloseAll();
    return go_on;
  }
  // A string of nothing but these characters comes out empty: the first erase removes it all, and
  // the second then starts at npos + 1, which is 0.
  static std::string Trim(std::string s) {
    s.erase(0, s.find_first_not_of(" \xBA"));
    s.erase(s.find_last_not_of(" \xBA") + 1);
    return s;
  }

  // The order matters: kit_ is built on term_ and app_ on kit_, and members are constructed as
  // declared.
  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  test::PrintRig app_;
  TextFile out_;
  std::string notice_;
  bool asked_ = false;
};

TEST_F(ConfirmFileOutputTest, NamesWhereTheOutputGoesAndCreatesTheFile) {
  ::setenv("QB_DRIVE_B", dir_.path().c_str(), 1);
  std::filesystem::create_directory("out");
  struct Case {
    std::string name, notice, path;
  };
  // Drive B is mapped to the test's own folder, so "b:\LIST2.TXT" turns up as plain LIST2.TXT
  // there.
  for (const Case& c : {Case{"LIST.TXT", "Sending to current directory", "LIST.TXT"},
                        Case{"out\\LIST.TXT", "Sending to out\\LIST.TXT", "out/LIST.TXT"},
                        Case{"b:\\LIST2.TXT", "Place Disk in B drive.", "LIST2.TXT"}}) {
    term_.Key(' ');
    EXPECT_TRUE(Confirm(c.name)) << c.name;
    EXPECT_EQ(Trim(notice_), c.notice);
    EXPECT_FALSE(asked_);
    EXPECT_TRUE(std::filesystem::exists(c.path)) << c.path;
  }
  ::unsetenv("QB_DRIVE_B");
}

TEST_F(ConfirmFileOutputTest, EscOrTheRightButtonAtTheNoticeCancels) {
  term_.Key(27);
  EXPECT_FALSE(Confirm("LIST.TXT"));
  term_.Ext(132);
  EXPECT_FALSE(Confirm("LIST.TXT"));
  EXPECT_FALSE(std::filesystem::exists("LIST.TXT"));
}

// An existing file is asked about after two beeps; only Yes empties it.
TEST_F(ConfirmFileOutputTest, AnExistingFileIsOverwrittenOnlyAfterYes) {
  struct Case {
    const char* label;
    std::uint8_t key;
    bool extended, overwritten;
  };
  for (const Case& c : {Case{"N", 'n', false, false}, Case{"Esc", 27, false, false},
                        Case{"Enter on No", 13, false, false}, Case{"right button", 132, true, false},
                        Case{"Y", 'Y', false, true}}) {
    { std::ofstream("OLD.TXT") << "kept"; }
    asked_ = false;
    // Tones pile up over the cases, so the two beeps are counted from the number before this one.
    const std::size_t tones = term_.tones().size();
    // The space passes the notice; the key after it answers the question.
    term_.Key(' ');
    if (c.extended) {
      term_.Ext(c.key);
    } else {
      term_.Key(c.key);
    }
    EXPECT_EQ(Confirm("OLD.TXT"), c.overwritten) << c.label;
    EXPECT_TRUE(asked_) << c.label;
    EXPECT_GE(term_.tones().size(), tones + 2) << c.label;
    EXPECT_EQ(Contents("OLD.TXT"), c.overwritten ? "" : "kept") << c.label;
  }
}

TEST_F(ConfirmFileOutputTest, ANameThatCannotBeCreatedIsReportedAndAskedAgain) {
  ::unsetenv("QB_DRIVE_Q");
  struct Case {
    std::string name;
    std::string reason;
  };
  for (const Case& c : {Case{"NOSUCH\\LIST.TXT", "No such file or directory"},
                        Case{"q:\\LIST.TXT", "No disk in that drive"}}) {
    std::string shown;
    // This replaces the fixture's hook, so notice_ and asked_ are not updated here. Rows 11 and 12
    // are joined with "|" to compare name and reason at once.
    term_.SetPresentHook([&](const CellBuffer& cells) {
      if (HeadlessTerminal::LineOf(cells, 11).find("Cannot create") != std::string::npos)
        shown = Trim(HeadlessTerminal::LineOf(cells, 11).substr(15, 51)) + "|" +
                Trim(HeadlessTerminal::LineOf(cells, 12).substr(15, 51));
    });
    term_.Key(' ').Key(' ').Key(' ');  // the notice, the error window, the notice again
    std::string name = c.name;
    int asked = 0;
    // The callback puts the new name into the caller's string, and the call then starts over with
    // it: one question, then a second notice.
    EXPECT_TRUE(ConfirmFileOutput(app_, name, out_, [&](std::string& n) {
      ++asked;
      n = "GOOD.TXT";
      return true;
    })) << c.name;
    app_.cardfile.CloseAll();
    EXPECT_EQ(shown, "Cannot create " + c.name + "|" + c.reason);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(name, "GOOD.TXT");
    EXPECT_TRUE(std::filesystem::exists("GOOD.TXT"));
    EXPECT_EQ(kit_.OpenWindowCount(), 0);
    // Left in place, GOOD.TXT would bring up the overwrite question in the next case, for which no
    // key is queued.
    std::filesystem::remove("GOOD.TXT");

    // Cancelling the new name ends it; without a way to ask, it is a cancel.
    term_.Key(' ').Key(' ');
    // The call above changed name to GOOD.TXT, so the failing name is set again.
    name = c.name;
    EXPECT_FALSE(ConfirmFileOutput(app_, name, out_, [](std::string&) { return false; }));
    term_.Key(' ').Key(' ');
    EXPECT_FALSE(Confirm(c.name));
    // No key may be left over: each cancelled call uses exactly two, for the notice and the error
    // window.
    EXPECT_TRUE(term_.ScriptDone());
  }
}

}  // namespace
}  // namespace qb
