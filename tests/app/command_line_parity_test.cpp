// The command line against the full-screen program on the same card files: reindex writes the
// files Utilities -> Reindex writes, and export --format dos the file the Utilities menu's export
// writes, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app_harness.h"
#include "cards/card_indexes.h"
#include "screen/headless_terminal.h"
#include "support/card_folder.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/some_cards.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kAltU = 150, kDown = 208, kEnter = 13, kQuit = 17;

// `n` cards with few distinct values (long runs of equal keys), empty members, bytes left past
// a member's length and a third tagged; the card files hold them with numbers freed in between
// (kFreed).
std::vector<CardRecord> SomeCards(int n) {
  std::mt19937 rng(23);
  std::vector<CardRecord> cards(static_cast<std::size_t>(n));
  for (CardRecord& c : cards) test::FillSomeCard(c, rng);
  return cards;
}

const test::CardFileOptions kFreed{.deleted = test::EveryNth(9, 4)};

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
  test::WriteCardFile(dir.path() / "menu", SomeCards(700), kFreed);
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
  test::WriteCardFile(dir.path(), SomeCards(300), kFreed);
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
