// CardFile::CatchFileErrors and RewriteOutputFile: a file failure caught for the card file
// comes back as a Status carrying the report that was not shown.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_file.h"
#include "support/card_folder.h"
#include "support/some_cards.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

struct CountingConsole : ErrorConsole {
  void WriteLine(std::string_view) override { ++lines; }
  void WaitForKey() override {}
  int lines = 0;
};

TEST(CardFileErrors, ACaughtFailureIsAStatusWithTheReportsText) {
  TempDir dir;
  test::WriteCardFile(dir.path(), test::ManyCards(300));
  fs::resize_file("lname.ndx", 1000);  // cut short inside its second page
  CountingConsole console;
  CardFile cards(&console);
  CardList list = cards.NewList();
  const Status caught = cards.CatchFileErrors([&] { cards.ListInOrder(CardIndex::LName, list); });
  EXPECT_EQ(caught.kind(), Status::Kind::kBadData);
  EXPECT_EQ(caught.system_error(), 0);  // the store's own error number is not the system's
  EXPECT_EQ(caught.message().substr(0, caught.message().find("Error Occurred in")),
            "Catestrophic I/O error --->> 1010\n"
            "Operation being performed was a READ operation\n"
            "Error Occurred when attempting to access lname.ndx\n");
  EXPECT_EQ(console.lines, 0);
  EXPECT_TRUE(cards.CatchFileErrors([] {}).ok());
}

TEST(CardFileErrors, AnOutputFileThatCannotBeCreatedSaysWhy) {
  TempDir dir;
  test::WriteCardFile(dir.path(), {});
  CountingConsole console;
  CardFile cards(&console);
  TextFile out;
  const Status missing = cards.RewriteOutputFile("nodir/report.txt", out);
  EXPECT_EQ(missing.kind(), Status::Kind::kCreateFailed);
  EXPECT_EQ(missing.system_error(), ENOENT);
  EXPECT_NE(missing.message().find("REWRITE"), std::string::npos) << missing.message();
  EXPECT_EQ(console.lines, 0);
  EXPECT_TRUE(cards.RewriteOutputFile("report.txt", out).ok());
  cards.CloseFile("report.txt");
  EXPECT_TRUE(fs::exists("report.txt"));
}

}  // namespace
}  // namespace qb
