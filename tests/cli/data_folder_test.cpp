// The data folder: the settings file read, the choice between the current folder, QB_DATA and
// the settings, and the real binary finding the cards there from any folder.
#include "cli/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::cli {
namespace {

namespace fs = std::filesystem;

struct ParseCase {
  std::string text;
  std::optional<std::string> data_folder;
};

TEST(UserSettings, TheSettingsFileIsReadLineByLine) {
  const ParseCase cases[] = {
      {"", std::nullopt},
      {"data-folder = /srv/cards\n", "/srv/cards"},
      {"data-folder=/srv/cards", "/srv/cards"},                                 // no blanks, no line end
      {"  data-folder\t=  /srv/cards/  \r\n", "/srv/cards"},                    // blanks, CRLF, a last slash
      {"# data-folder = /a\n\ncolour = blue\nnonsense\ndata-folder = /b\n", "/b"},  // comments, unknown names
      {"data-folder = /a\ndata-folder = /b\n", "/b"},                           // the last counts
      {"data-folder =\n", std::nullopt},                                        // an empty value sets nothing
      {"data-folder = ~\n", "/home/ann"},
      {"data-folder = ~/quillonderbrook-data\n", "/home/ann/quillonderbrook-data"},
      {"data-folder = cards\n", "/home/ann/cards"},                             // relative: from home
      {"Data-Folder = /a\n", std::nullopt},                                     // names are as written
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(ParseUserSettings(c.text, "/home/ann").data_folder, c.data_folder) << c.text;
}

TEST(UserSettings, TheFileLivesUnderXdgConfigHomeOrDotConfig) {
  EXPECT_EQ(SettingsFilePath({"/home/ann", "/cfg", nullptr}), "/cfg/quillonderbrook/settings");
  EXPECT_EQ(SettingsFilePath({"/home/ann", nullptr, nullptr}), "/home/ann/.config/quillonderbrook/settings");
  EXPECT_EQ(SettingsFilePath({"/home/ann", "", nullptr}), "/home/ann/.config/quillonderbrook/settings");
  EXPECT_EQ(SettingsFilePath({"/home/ann", "relative", nullptr}), "/home/ann/.config/quillonderbrook/settings");
  EXPECT_EQ(SettingsFilePath({nullptr, nullptr, nullptr}), "");
}

TEST(DataFolder, ACardFileHereWinsThenQbDataThenTheSettings) {
  TempDir dir;
  fs::create_directories("cfg/quillonderbrook");
  clitest::WriteFile("cfg/quillonderbrook/settings", "data-folder = /set/up\n");
  const std::string cfg = (dir.path() / "cfg").string();
  const std::string none = (dir.path() / "none").string();
  struct Case {
    const char* xdg;
    const char* qb_data;
    bool card_file_here;
    std::optional<std::string> folder;
  } cases[] = {
      {cfg.c_str(), nullptr, false, "/set/up"},
      {cfg.c_str(), "/from/env", false, "/from/env"},
      {cfg.c_str(), "", false, "/set/up"},  // QB_DATA empty: not set
      {cfg.c_str(), "/from/env", true, std::nullopt},
      {cfg.c_str(), nullptr, true, std::nullopt},
      {none.c_str(), nullptr, false, std::nullopt},  // no settings file: the current folder
  };
  for (const Case& c : cases) {
    const auto chosen = ChooseDataFolder({"/home/ann", c.xdg, c.qb_data}, c.card_file_here);
    EXPECT_EQ(chosen ? std::optional<std::string>(chosen->folder) : std::nullopt, c.folder)
        << c.xdg << " " << (c.qb_data ? c.qb_data : "-") << " " << c.card_file_here;
  }
  EXPECT_EQ(ChooseDataFolder({"/home/ann", cfg.c_str(), nullptr}, false)->source, cfg + "/quillonderbrook/settings");
  EXPECT_EQ(ChooseDataFolder({"/home/ann", cfg.c_str(), "/e"}, false)->source, "QB_DATA");
}

}  // namespace
}  // namespace qb::cli

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// A home folder with the settings file start.sh writes: the commands find the cards from
// anywhere, as the full-screen program would.
class SetUpHome : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home() / ".config/quillonderbrook");
    fs::create_directories(home() / "quillonderbrook-data");
    fs::create_directories(home() / "elsewhere");
    WriteFile(home() / ".config/quillonderbrook/settings", "data-folder = ~/quillonderbrook-data\n");
    WriteFile(home() / "people.csv", "Last Name,First Name\nGHOSTLY,ANN\n");
  }
  fs::path home() const { return dir_.path() / "home"; }
  ProgramResult Run(const std::vector<std::string>& args, const fs::path& cwd,
                    std::vector<std::string> env = {}) {
    env.push_back("HOME=" + home().string());
    env.push_back("XDG_CONFIG_HOME=");
    return RunProgram(args, cwd.string(), "", env);
  }
  TempDir dir_;
};

TEST_F(SetUpHome, CommandsWithoutDirUseTheDataFolderFromAnyFolderWithoutACardFile) {
  ProgramResult r = Run({"import", "people.csv"}, home());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(home() / "quillonderbrook-data/card.dat"));
  EXPECT_FALSE(fs::exists(home() / "card.dat"));
  for (const fs::path& cwd : {home(), home() / "elsewhere"}) {
    r = Run({"find", "ghost"}, cwd);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("GHOSTLY"), std::string::npos) << r.out;
  }
  // The full-screen program goes there too (here it only finds no terminal).
  r = Run({}, home() / "elsewhere");
  EXPECT_EQ(r.err, "quillonderbrook: standard input and output must be a terminal.\n");
  EXPECT_TRUE(FilesIn((home() / "elsewhere").string()).empty());
}

TEST_F(SetUpHome, ACardFileHereDirAndQbDataComeFirst) {
  ASSERT_EQ(Run({"import", "people.csv"}, home()).code, 0);
  WriteFile(home() / "other.csv", "Last Name\nOTHERSON\n");
  ASSERT_EQ(Run({"--dir", "elsewhere", "import", "other.csv"}, home()).code, 0);
  EXPECT_TRUE(fs::exists(home() / "elsewhere/card.dat"));
  // In elsewhere, its own card file.
  ProgramResult r = Run({"find", "ghost"}, home() / "elsewhere");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(Run({"find", "otherson"}, home() / "elsewhere").code, 0);
  // QB_DATA instead of the settings file.
  r = Run({"find", "otherson"}, home(), {"QB_DATA=" + (home() / "elsewhere").string()});
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(SetUpHome, ADataFolderThatIsGoneIsNamedWithWhereItWasSet) {
  fs::remove_all(home() / "quillonderbrook-data");
  ProgramResult r = Run({"find", "x"}, home());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quillonderbrook: cannot use the folder " + (home() / "quillonderbrook-data").string() +
                       " (named by " + (home() / ".config/quillonderbrook/settings").string() +
                       "): No such file or directory\n");
}

}  // namespace
}  // namespace qb::clitest
