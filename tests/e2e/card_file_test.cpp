// The card file as users meet it: the real program in tmux at 80x25, cards added, saved and
// found again in the next run; a second copy in the same folder refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <utility>

#include "e2e/tmux_session.h"

namespace qb {
namespace {

class CardFileInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

std::string Program() { return ShellQuote(QB_BINARY); }

TEST_F(CardFileInTmux, AddBrowseQuitAndFindTheCardInTheNextRun) {
  TmuxSession s("export TERM=tmux-256color\n" + Program() + "\necho $? > rc1\n" + Program() + "\necho $? > rc2\n");
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  s.Keys({"Enter"});  // the menu opened on Add: "Add card"
  ASSERT_TRUE(s.WaitForScreen("Add Mode")) << s.Screen();
  s.Keys({"-l", "john"});
  s.Keys({"Enter"});
  s.Keys({"-l", "smith"});
  s.Keys({"F10"});
  ASSERT_TRUE(s.WaitUntilGone("SMITH")) << s.Screen();  // the next, empty card form
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  ASSERT_TRUE(s.WaitForScreen("SMITH")) << s.Screen();
  s.Keys({"C-s"});
  ASSERT_TRUE(TmuxSession::WaitFor(
      [&] { return s.File("output.log").value_or("").find("Copying data from memory to disk") != std::string::npos; },
      5000));
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc1").has_value(); }, 10000)) << s.Screen();
  EXPECT_EQ(*s.File("rc1"), "0\n");
  // The second run starts on the card.
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  EXPECT_NE(s.Screen().find("SMITH"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Screen().find("JOHN"), std::string::npos) << s.Screen();
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc2").has_value(); }, 10000)) << s.Screen();
  EXPECT_EQ(*s.File("rc2"), "0\n");
}

// Two cards added; with lname.ndx gone the next run rebuilds the indexes before it shows the
// first card, and the Utilities menu's Reindex rebuilds them again; then one card is found by
// name and browse mode goes on from it: the menus' hot letters and Alt keys as a terminal sends
// them.
TEST_F(CardFileInTmux, ReindexRestoresTheCardsThenASearchFindsOne) {
  TmuxSession s("export TERM=xterm-256color\n" + Program() + "\necho $? > rc1\nrm lname.ndx\n" + Program() +
                "\necho $? > rc2\n");
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen("Add Mode")) << s.Screen();
  for (const auto& [first, last] : {std::pair<std::string, std::string>{"john", "SMITH"}, {"ann", "ADAMS"}}) {
    s.Keys({"-l", first});
    s.Keys({"Enter"});
    s.Keys({"-l", last});
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitUntilGone(last)) << s.Screen();
  }
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc1").has_value(); }, 10000)) << s.Screen();

  // The lost index is rebuilt at the start; the Reindex of the menu builds it again.
  ASSERT_TRUE(s.WaitForScreen("ADAMS")) << s.Screen();
  EXPECT_EQ(s.Screen().find("Data File is Empty"), std::string::npos) << s.Screen();
  s.Keys({"M-u"});
  ASSERT_TRUE(s.WaitForScreen("A) Reindex")) << s.Screen();
  s.Keys({"-l", "a"});
  ASSERT_TRUE(s.WaitForScreen("ADAMS")) << s.Screen();  // the first card in last-name order
  EXPECT_NE(s.Screen().find("Browse Mode"), std::string::npos) << s.Screen();
  s.Keys({"Down"});
  ASSERT_TRUE(s.WaitForScreen("SMITH")) << s.Screen();

  s.Keys({"M-s"});
  ASSERT_TRUE(s.WaitForScreen("A) Name")) << s.Screen();
  s.Keys({"-l", "a"});
  ASSERT_TRUE(s.WaitForScreen("Enter the name to recall")) << s.Screen();
  s.Keys({"-l", "ann"});
  s.Keys({"Enter"});
  s.Keys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen("Limit search to Tagged Cards only?")) << s.Screen();
  s.Keys({"Enter"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.Screen().find("ADAMS") != std::string::npos &&
                                                s.Screen().find("Browse Mode") == std::string::npos; },
                                   5000))
      << s.Screen();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitForScreen("Browse Mode")) << s.Screen();
  EXPECT_NE(s.Screen().find("ADAMS"), std::string::npos) << s.Screen();
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc2").has_value(); }, 10000)) << s.Screen();
  EXPECT_EQ(*s.File("rc1"), "0\n");
  EXPECT_EQ(*s.File("rc2"), "0\n");
}

// The note pad from F5 as the terminal sends it: a line typed and saved with F10 is there again
// in the next run; a change left with Esc is not.
TEST_F(CardFileInTmux, TheNotePadKeepsWhatF10Saved) {
  TmuxSession s("export TERM=tmux-256color\n" + Program() + "\necho $? > rc1\n" + Program() + "\necho $? > rc2\n");
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitUntilGone("Data File is Empty")) << s.Screen();
  s.Keys({"F5"});
  ASSERT_TRUE(s.WaitForScreen("Page 2:")) << s.Screen();
  s.Keys({"-l", "call the printer"});
  s.Keys({"F10"});
  ASSERT_TRUE(s.WaitUntilGone("Page 2:")) << s.Screen();
  s.Keys({"F5"});
  ASSERT_TRUE(s.WaitForScreen("CALL THE PRINTER")) << s.Screen();
  s.Keys({"-l", "xyz"});
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitUntilGone("Page 2:")) << s.Screen();
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc1").has_value(); }, 10000)) << s.Screen();

  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitUntilGone("Data File is Empty")) << s.Screen();
  s.Keys({"F5"});
  ASSERT_TRUE(s.WaitForScreen("Page 2:")) << s.Screen();
  EXPECT_NE(s.Screen().find("CALL THE PRINTER"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.Screen().find("XYZ"), std::string::npos) << s.Screen();
  s.Keys({"Escape"});
  ASSERT_TRUE(s.WaitUntilGone("Page 2:")) << s.Screen();
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc2").has_value(); }, 10000)) << s.Screen();
  EXPECT_EQ(*s.File("rc1"), "0\n");
  EXPECT_EQ(*s.File("rc2"), "0\n");
}

TEST_F(CardFileInTmux, ASecondCopyInTheSameFolderIsRefused) {
  TmuxSession s("export TERM=xterm-256color\n" + Program() + "\necho $? > rc\n");
  ASSERT_TRUE(s.WaitForScreen("Data File is Empty")) << s.Screen();
  int status = -1;
  std::string out = RunCommand({"sh", "-c", "cd " + ShellQuote(s.dir().string()) + " && exec " + Program() + " 2>&1"},
                               &status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(out.find("already running"), std::string::npos) << out;
  EXPECT_FALSE(s.File("rc").has_value());  // the first copy runs on
  s.Keys({"Escape"});
  s.Keys({"C-q"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return s.File("rc").has_value(); }, 10000)) << s.Screen();
  EXPECT_EQ(*s.File("rc"), "0\n");
}

}  // namespace
}  // namespace qb
