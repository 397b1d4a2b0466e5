// The command line against the full-screen program on the same card files: reindex writes the
// files Utilities -> Reindex writes, and export --format dos the file the Utilities menu's export
// writes, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app_harness.h"
#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "exchange/card_file_fixture.h"
#include "screen/headless_terminal.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/some_cards.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kAltU = 150, kDown = 208, kEnter = 13, kQuit = 17;

// `n` cards with few distinct values (long runs of equal keys), empty members, bytes left past
// a member's length, a third tagged, and numbers freed in between; indexed, with notepad.dat.
void MakeCardFile(const fs::path& folder, int n) {
  fs::create_directories(folder);
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  {
    RecordStore store;
    store.SetMaxOpenFiles(4);
    CardFile cards(store);
    cards.CreateMissingFiles();
    std::mt19937 rng(23);
    std::vector<std::pair<RecordNumber, CardRecord>> added;
    for (int i = 0; i < n; ++i) {
      CardRecord c;
      test::FillSomeCard(c, rng);
      added.emplace_back(cards.AddCard(c), c);
    }
    for (std::size_t i = 4; i < added.size(); i += 9) cards.DeleteCard(added[i].first, added[i].second);
    store.FlushAllBuffers();
    store.CloseAllFiles();
  }
  fs::current_path(old);
}

std::vector<std::string> CardFileNames() {
  std::vector<std::string> names{std::string(kCardDataFile), std::string(kNotePadFile)};
  for (const CardIndexInfo& info : kCardIndexes) names.emplace_back(info.file);
  return names;
}

// Runs the full-screen program in `folder` on the keys given, then Ctrl+Q.
void RunAppIn(const fs::path& folder, HeadlessTerminal& term) {
  const fs::path old = fs::current_path();
  fs::current_path(folder);
  term.Key(kQuit);
  EXPECT_EQ(test::RunApp(term), 0);
  fs::current_path(old);
}

TEST(CommandLineParity, ReindexWritesTheFilesUtilitiesReindexWrites) {
  TempDir dir;
  MakeCardFile(dir.path() / "menu", 700);
  fs::copy(dir.path() / "menu", dir.path() / "command");
  fs::copy(dir.path() / "menu", dir.path() / "before");

  HeadlessTerminal term;
  term.Ext(kAltU).Key('A');  // Utilities -> Reindex
  RunAppIn(dir.path() / "menu", term);

  clitest::ProgramResult r = clitest::RunProgram({"--dir", "command", "reindex"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  int rebuilt = 0;  // indexes the rebuild wrote otherwise than the adds and deletes had
  for (const std::string& name : CardFileNames()) {
    const std::string menu = test::FileBytes(dir.path() / "menu" / name);
    EXPECT_TRUE(menu == test::FileBytes(dir.path() / "command" / name)) << name << " differs";
    rebuilt += menu != test::FileBytes(dir.path() / "before" / name);
  }
  EXPECT_GT(rebuilt, 5);
}

TEST(CommandLineParity, DosExportWritesTheFileTheMenusExportWrites) {
  TempDir dir;
  MakeCardFile(dir.path(), 300);
  struct Case {
    std::vector<std::string> args;
    void (*keys)(HeadlessTerminal&);
  };
  const Case cases[] = {
      // All cards in last-name order, to the default name.
      {{"export", "--format", "dos", "--output", "cli.txt"},
       [](HeadlessTerminal& t) { t.Ext(kAltU).Key('E').Key('A').Key(kEnter).Key(kEnter).Key(' ').Key(' '); }},
      // The tagged cards in city order.
      {{"export", "--format=dos", "--tagged", "--order", "city", "--output", "cli.txt"},
       [](HeadlessTerminal& t) {
         t.Ext(kAltU).Key('E').Key('T').Ext(kDown).Ext(kDown).Key(kEnter).Key(kEnter).Key(' ').Key(' ');
       }},
      // Every card in note order.
      {{"export", "--format", "dos", "--order", "note", "--output", "cli.txt"},
       [](HeadlessTerminal& t) {
         t.Ext(kAltU).Key('E').Key('A');
         for (int i = 0; i < 6; ++i) t.Ext(kDown);
         t.Key(kEnter).Key(kEnter).Key(' ').Key(' ');
       }},
  };
  for (const Case& c : cases) {
    fs::remove(dir.path() / "QDRDATA.TXT");
    HeadlessTerminal term;
    c.keys(term);
    RunAppIn(dir.path(), term);
    clitest::ProgramResult r = clitest::RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string menu = test::FileBytes(dir.path() / "QDRDATA.TXT");
    EXPECT_GT(menu.size(), 1000u);
    EXPECT_TRUE(menu == test::FileBytes(dir.path() / "cli.txt")) << c.args[c.args.size() - 1];
  }
}

}  // namespace
}  // namespace qb
