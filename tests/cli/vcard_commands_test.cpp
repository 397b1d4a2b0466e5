// The vCard commands through the real program: their usage errors, a damaged side store, and
// a sync that adds, rewrites and removes exactly what changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

const std::string kAnn =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Adams\r\nN:Adams;Ann;;;\r\nEMAIL:ann@acme.example\r\n"
    "TEL:+1 212 555 0100\r\nUID:ann-1\r\nEND:VCARD\r\n";

TEST(VCardCommands, SyncUsageErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"sync"}, "quillonderbrook: sync needs --vdir DIR"},
      {{"sync", "--vdir"}, "quillonderbrook: option --vdir needs a value"},
      {{"sync", "--vdir", "v", "extra"}, ""},
      {{"sync", "--bogus"}, "quillonderbrook: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << c.args.back() << "\n" << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(FirstLine(r.err), c.message);
    }
    EXPECT_TRUE(FilesIn(dir.path()).empty()) << c.args.back();
  }
}

TEST(VCardCommands, ADamagedSideStoreIsReportedAndLeftAlone) {
  TempDir dir;
  fs::create_directory(fs::path(dir.path()) / "v");
  WriteFile(std::string(dir.path()) + "/v/ann-1.vcf", kAnn);
  ASSERT_EQ(RunProgram({"sync", "--vdir", "v"}, dir.path()).code, 0);
  const std::string side = std::string(dir.path()) + "/vcard.side";
  WriteFile(side, "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD x\n");
  const ProgramResult r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: vcard.side is damaged (bad CARD line 1); it is left as it is "
                                "(move it away to start afresh)");
  EXPECT_EQ(ReadFile(side), "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD x\n");
}

TEST(VCardCommands, SyncTellsWhatItDid) {
  TempDir dir;
  const std::string v = std::string(dir.path()) + "/v";
  fs::create_directory(v);
  WriteFile(v + "/ann-1.vcf", kAnn);
  ProgramResult r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: sync with v: 1 added here, 0 updated here, 0 deleted here, 0 written there, "
                   "0 removed there, 0 changed on both sides (kept twice), 0 unchanged\n");
  EXPECT_EQ(r.out, "");
  // The file as the vdir had it stays untouched; a second run changes nothing.
  r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  EXPECT_NE(r.err.find("1 unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(v + "/ann-1.vcf"), kAnn);
  // Deleted in the vdir: deleted here.
  fs::remove(v + "/ann-1.vcf");
  r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  EXPECT_NE(r.err.find("1 deleted here"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(v).empty());
}

}  // namespace
}  // namespace qb::clitest
