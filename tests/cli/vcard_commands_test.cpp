// The vCard commands through the real program: their usage errors, a damaged side store, and
// a sync that adds, rewrites and removes exactly what changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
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
  EXPECT_EQ(r.err, "quillonderbrook: ann-1.vcf: Ann Adams: Phone: shortened \"+1 212 555 0100\" (country code 1)\n"
                   "quillonderbrook: sync with v: 1 added here, 0 updated here, 0 deleted here, 0 written there, "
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

// A card file made from one vdir file through sync, in `dir`.
void OneCard(const std::string& dir) {
  fs::create_directory(dir + "/in");
  WriteFile(dir + "/in/ann-1.vcf", kAnn);
  ASSERT_EQ(RunProgram({"sync", "--vdir", "in"}, dir).code, 0);
}

TEST(VCardCommands, ExportWritesTheCardsToStdoutOrAFile) {
  TempDir dir;
  OneCard(dir.path());
  ProgramResult r = RunProgram({"export", "--format", "vcard"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, kAnn);  // imported, exported again: the same bytes
  EXPECT_EQ(r.err, "quillonderbrook: exported 1 card\n");
  r = RunProgram({"export", "--format", "vcard", "--output", "out.vcf"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(std::string(dir.path()) + "/out.vcf"), kAnn);
}

TEST(VCardCommands, ExportUsageErrorsCreateNothing) {
  TempDir dir;
  OneCard(dir.path());
  const std::vector<std::string> before = FilesIn(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"export", "--format", "vcard", "--vdir", "v", "--output", "x.vcf"},
       "quillonderbrook: --vdir and --output cannot go together"},
      {{"export", "--format", "vcard", "--vdir", "v", "--tagged"},
       "quillonderbrook: --tagged cannot go with --vdir (a vdir holds every card)"},
      {{"export", "--format", "dos", "--vdir", "v"}, "quillonderbrook: option --vdir is for --format vcard"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(FirstLine(r.err), c.message);
    EXPECT_EQ(FilesIn(dir.path()), before);
  }
}

TEST(VCardCommands, ExportIntoAVdirRewritesOnlyWhatChanged) {
  TempDir dir;
  OneCard(dir.path());
  ProgramResult r = RunProgram({"export", "--format", "vcard", "--vdir", "out"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: exported into out: 1 written, 0 unchanged, 0 removed");
  EXPECT_EQ(ReadFile(std::string(dir.path()) + "/out/ann-1.vcf"), kAnn);
  r = RunProgram({"export", "--format", "vcard", "--vdir", "out"}, dir.path());
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: exported into out: 0 written, 1 unchanged, 0 removed");
}

}  // namespace
}  // namespace qb::clitest
