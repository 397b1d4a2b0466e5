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

// Runs sync, import, export and find as separate processes in a fresh temporary folder per test,
// then compares the exit code, the messages and the bytes of the files left behind. Runs within
// one test share that folder, so a later run sees the cards an earlier one stored and the order of
// the calls matters. OneCard gives the export tests their starting card, and kAnn and kMixed are
// the inputs whose exact bytes the expectations rely on. FirstLine cuts a message off at its first
// newline where more text may follow; a text without a newline comes back whole.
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
  // An empty message means that the wording is left open and just the exit code and the untouched
  // folder are checked.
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
    // A usage error has to be found before the command creates its first file, or the folder would
    // no longer be empty here.
    EXPECT_TRUE(FilesIn(dir.path()).empty()) << c.args.back();
  }
}

TEST(VCardCommands, ADamagedSideStoreIsReportedAndLeftAlone) {
  TempDir dir;
  fs::create_directory(fs::path(dir.path()) / "v");
  WriteFile(std::string(dir.path()) + "/v/ann-1.vcf", kAnn);
  ASSERT_EQ(RunProgram({"sync", "--vdir", "v"}, dir.path()).code, 0);
  const std::string side = std::string(dir.path()) + "/vcard.side";
  // The first line is a valid header, so the refusal comes from the CARD entry. That entry stands
  // on the third line of the file while the message says 1, so the number is not a line number of
  // the file.
  WriteFile(side, "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD x\n");
  const ProgramResult r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: vcard.side is damaged (bad CARD line 1); it is left as it is "
                                "(move it away to start afresh)");
  // The same bytes after the refusal show that sync neither mended the store nor started a new one
  // over it.
  EXPECT_EQ(ReadFile(side), "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD x\n");
}

TEST(VCardCommands, SyncTellsWhatItDid) {
  TempDir dir;
  const std::string v = std::string(dir.path()) + "/v";
  fs::create_directory(v);
  WriteFile(v + "/ann-1.vcf", kAnn);
  ProgramResult r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  // The phone number is shortened on the card, yet "0 written there" holds: a change made to fit
  // the card does not count as an edit to send back to the vdir.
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
  // The card is still stored here while its file is gone. Sync has to take that as a deletion in
  // the vdir, not as a new card to write there; the empty folder below rules out the second
  // reading.
  r = RunProgram({"sync", "--vdir", "v"}, dir.path());
  EXPECT_NE(r.err.find("1 deleted here"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(v).empty());
}

// A card file made from one vdir file through sync, in `dir`.
void OneCard(const std::string& dir) {
  fs::create_directory(dir + "/in");
  WriteFile(dir + "/in/ann-1.vcf", kAnn);
  // A failed ASSERT returns from this helper alone, and the calling test goes on. The folder "in"
  // and the files sync made stay in `dir`, so a test that compares file lists has to take its
  // first list after this call.
  ASSERT_EQ(RunProgram({"sync", "--vdir", "in"}, dir).code, 0);
}

TEST(VCardCommands, ExportWritesTheCardsToStdoutOrAFile) {
  TempDir dir;
  OneCard(dir.path());
  ProgramResult r = RunProgram({"export", "--format", "vcard"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  // The import shortened the phone number for the card, so equal bytes also mean that the number
  // as it was written, with its +1, outlives the shortening.
  EXPECT_EQ(r.out, kAnn);  // imported, exported again: the same bytes
  EXPECT_EQ(r.err, "quillonderbrook: exported 1 card\n");
  r = RunProgram({"export", "--format", "vcard", "--output", "out.vcf"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(ReadFile(std::string(dir.path()) + "/out.vcf"), kAnn);
}

TEST(VCardCommands, ExportTakesTheTaggedCardsInTheOrderAsked) {
  TempDir dir;
  const std::string in = std::string(dir.path()) + "/in";
  fs::create_directory(in);
  // The cities run against the order of names and files: Adams in a.vcf has Zurich, Baker in b.vcf
  // has Aarau. An export that ignored --order city and kept either of those orders would put Ann
  // first and fail.
  WriteFile(in + "/a.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann;;;\r\nFN:Ann Adams\r\nADR:;;;Zurich;;;\r\n"
                           "X-QUILLONDERBROOK-TAG:1\r\nUID:a\r\nEND:VCARD\r\n");
  WriteFile(in + "/b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Baker;Bob;;;\r\nFN:Bob Baker\r\nADR:;;;Aarau;;;\r\n"
                           "X-QUILLONDERBROOK-TAG:1\r\nUID:b\r\nEND:VCARD\r\n");
  // No tag property here, so --tagged has to leave this card out; the count of 2 in the summary
  // depends on it.
  WriteFile(in + "/c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Clark;Cy;;;\r\nFN:Cy Clark\r\nUID:c\r\nEND:VCARD\r\n");
  ASSERT_EQ(RunProgram({"sync", "--vdir", "in"}, dir.path()).code, 0);
  const ProgramResult r = RunProgram({"export", "--format", "vcard", "--tagged", "--order", "city"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::size_t bob = r.out.find("UID:b"), ann = r.out.find("UID:a");
  // Both finds are checked before they are compared, because npos is the largest size_t: with Ann
  // missing, bob < ann would still hold.
  ASSERT_NE(bob, std::string::npos) << r.out;
  ASSERT_NE(ann, std::string::npos) << r.out;
  EXPECT_LT(bob, ann);  // Aarau before Zurich
  EXPECT_EQ(r.out.find("UID:c"), std::string::npos);
  EXPECT_EQ(r.err, "quillonderbrook: exported 2 cards\n");
}

TEST(VCardCommands, ExportUsageErrorsCreateNothing) {
  TempDir dir;
  OneCard(dir.path());
  // Taken after OneCard, so the list already holds what the setup made, and a difference below
  // comes from the refused export.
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
  // Nothing changed between the two runs, so the file moves from the written count to the
  // unchanged one.
  r = RunProgram({"export", "--format", "vcard", "--vdir", "out"}, dir.path());
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: exported into out: 0 written, 1 unchanged, 0 removed");
}

// 2.1 quoted-printable, 3.0 folded and escaped, 4.0 with a tel: URI; one with only an e-mail address.
const std::string kMixed =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
    "TEL;HOME:030 1234567\r\nEMAIL;INTERNET:juergen@example.de\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dupr\xC3\xA9;Ren\xC3\r\n \xA9;;;\r\nFN:Ren\xC3\xA9 Dupr\xC3\xA9\r\n"
    "ORG:Caf\xC3\xA9\\, Bar\r\nEMAIL:rene@cafe.example\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xC3\xAB Zhang\r\nN:Zhang;Zo\xC3\xAB;;;\r\n"
    "TEL;VALUE=uri:tel:+1-617-555-0103\r\nUID:zoe\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:nobody@example.com\r\nEND:VCARD\r\n";

TEST(VCardCommands, ImportFromAFileOrStandardInputTellsWhatItDid) {
  TempDir dir;
  // The folded N line of the second card breaks between the two bytes of one UTF-8 character (C3,
  // then A9 on the next line). Lines have to be joined as bytes before the text is decoded, or the
  // name is lost.
  WriteFile(std::string(dir.path()) + "/mixed.vcf", kMixed);
  ProgramResult r = RunProgram({"import", "--format", "vcard", "mixed.vcf"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  // A number of another country stays off the card; the card of only an e-mail address is
  // named by it.
  EXPECT_EQ(r.err,
            "quillonderbrook: mixed.vcf line 1: J\xC3\x9CRGEN M\xC3\x9CLLER: Phone: left out \"030 1234567\" "
            "(not a North American number)\n"
            "quillonderbrook: mixed.vcf line 15: Zo\xC3\xAB Zhang: FirstName: transliterated \"Zo\xC3\xAB\" (\xC3\xAB -> E)\n"
            "quillonderbrook: mixed.vcf line 15: Zo\xC3\xAB Zhang: Phone: shortened \"+1-617-555-0103\" (country code 1)\n"
            "quillonderbrook: imported 4 cards (4 added, 0 updated), 0 unchanged, 0 skipped, 3 changes or problems above\n");
  // The same cards again, from standard input: known by UID, e-mail or name and phone, and
  // left as they are.
  r = RunProgram({"import", "--format", "vcard", "--report", "changes.txt", "-"}, dir.path(), kMixed);
  ASSERT_EQ(r.code, 0) << r.err;
  // The three notes are counted again although no card changes, since they tell of the conversion
  // and not of what was stored. With --report they go to the file, and stderr keeps the summary.
  EXPECT_EQ(r.err, "quillonderbrook: imported 0 cards (0 added, 0 updated), 4 unchanged, 0 skipped, 3 changes or "
                   "problems in changes.txt\n");
  EXPECT_NE(ReadFile(std::string(dir.path()) + "/changes.txt").find("standard input line 15"), std::string::npos);
  r = RunProgram({"export", "--format", "vcard"}, dir.path());
  // This card came in as 2.1 quoted-printable and goes out as plain UTF-8, with the empty parts of
  // N filled up to five.
  EXPECT_NE(r.out.find("N:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ORG:Caf\xC3\xA9\\, Bar\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TEL:+1-617-555-0103\r\n"), std::string::npos) << r.out;
  // As 4.0, the number is a tel: URI again.
  r = RunProgram({"export", "--format", "vcard", "--vcard-version", "4.0"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("VERSION:4.0\r\n"), std::string::npos) << r.out;
  // The version asked for holds for the whole export, also for cards that were read as 2.1 or 3.0.
  EXPECT_EQ(r.out.find("VERSION:3.0\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("TEL;VALUE=uri:tel:+1-617-555-0103\r\n"), std::string::npos) << r.out;
  // 2.1 can be read but not written.
  r = RunProgram({"export", "--format", "vcard", "--vcard-version", "2.1"}, dir.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(FirstLine(r.err), "quillonderbrook: --vcard-version is 3.0 or 4.0");
}

// With QB_RECORD_LIMIT=150: a longer line is skipped and its card kept, a longer card and a
// longer vdir file are skipped, each said with where it is.
TEST(VCardCommands, ALineACardOrAFileOverTheLimitIsSkipped) {
  TempDir dir;
  // No line here reaches 150 bytes, but the card adds up to 165 (13 + 13 + 11 + 60 + 57 + 11), so
  // it is the limit on the card that applies, not the one on a line.
  const std::string big = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big Bo\r\n" + std::string(3, 'x') + "NOTE:" +
                          std::string(50, 'a') + "\r\nNOTE:" + std::string(50, 'b') + "\r\nEND:VCARD\r\n";
  // The PHOTO line alone has 217 characters. Without it the card comes to 58 bytes, so the card is
  // kept.
  const std::string photo = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy Photo\r\nPHOTO;ENCODING=b:" + std::string(200, 'A') +
                            "\r\nUID:cy\r\nEND:VCARD\r\n";
  WriteFile(std::string(dir.path()) + "/in.vcf", kAnn + big + photo);
  const std::vector<std::string> limit = {"QB_RECORD_LIMIT=150"};
  ProgramResult r = RunProgram({"import", "--format", "vcard", "in.vcf"}, dir.path(), "", limit);
  ASSERT_EQ(r.code, 0) << r.err;
  // The 2 cards added are Ann and Cy. "1 skipped" counts cards, so the dropped PHOTO line appears
  // just among the 3 changes or problems.
  EXPECT_EQ(r.err,
            "quillonderbrook: in.vcf line 1: Ann Adams: Phone: shortened \"+1 212 555 0100\" (country code 1)\n"
            "quillonderbrook: in.vcf line 9: vCard longer than 150 bytes: card skipped\n"
            "quillonderbrook: in.vcf line 18: longer than 150 bytes: line skipped\n"
            "quillonderbrook: imported 2 cards (2 added, 0 updated), 0 unchanged, 1 skipped, 3 changes or problems above\n");
  fs::create_directory(dir.path() / "v");
  WriteFile(std::string(dir.path()) + "/v/big.vcf", big);
  WriteFile(std::string(dir.path()) + "/v/ann.vcf", kAnn);
  r = RunProgram({"import", "--format", "vcard", "--vdir", "v"}, dir.path(), "", limit);
  ASSERT_EQ(r.code, 0) << r.err;
  // In a vdir the limit is held against the file: big.vcf with 165 bytes is skipped, ann.vcf with
  // 123 is read. Ann is updated and not added because the import above already stored her.
  EXPECT_EQ(r.err,
            "quillonderbrook: big.vcf: longer than 150 bytes, skipped\n"
            "quillonderbrook: ann.vcf: Ann Adams: Phone: shortened \"+1 212 555 0100\" (country code 1)\n"
            "quillonderbrook: imported 1 card (0 added, 1 updated), 1 skipped, 2 changes or problems above\n");
}

TEST(VCardCommands, ImportErrors) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"import", "--format", "vcard", "missing.vcf"}, "quillonderbrook: cannot read missing.vcf: No such file or directory"},
      {{"import", "--format", "vcard", "--vdir", "nowhere"}, "quillonderbrook: nowhere: not a folder"},
      {{"import", "--format", "vcard", "--vdir", "v", "x.vcf"}, ""},
  };
  for (const Case& c : cases) {
    const ProgramResult r = RunProgram(c.args, dir.path());
    EXPECT_EQ(r.code, 2) << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(FirstLine(r.err), c.message);
    }
    // An import that fails on its arguments or its source must not leave an empty card file
    // behind.
    EXPECT_TRUE(FilesIn(dir.path()).empty()) << c.args.back();
  }
}

TEST(VCardCommands, FindForMutt) {
  TempDir dir;
  WriteFile(std::string(dir.path()) + "/mixed.vcf", kMixed);
  ASSERT_EQ(RunProgram({"import", "--format", "vcard", "mixed.vcf"}, dir.path()).code, 0);
  ProgramResult r = RunProgram({"find", "--format", "mutt", "CAF"}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  // Mutt takes the first line as a status message and reads the rest as address, name and other
  // text, parted by tabs. The comma in the company is therefore written without the backslash it
  // has in a vCard.
  EXPECT_EQ(r.out, "quillonderbrook: 1 address found for CAF\nrene@cafe.example\tRen\xC3\xA9 Dupr\xC3\xA9\tCaf\xC3\xA9, Bar\n");
  r = RunProgram({"find", "--format", "mutt", "example"}, dir.path());
  EXPECT_EQ(r.code, 0);
  // Dupré comes before Müller although Müller stands first in the input. A card without a company
  // still ends in a tab, which keeps the three fields in place, and the card with no name shows
  // the part of its address before the @.
  EXPECT_EQ(r.out, "quillonderbrook: 3 addresses found for example\n"
                   "rene@cafe.example\tRen\xC3\xA9 Dupr\xC3\xA9\tCaf\xC3\xA9, Bar\n"
                   "juergen@example.de\tJ\xC3\xBCrgen M\xC3\xBCller\t\n"
                   "nobody@example.com\tnobody\t\n");
  // Zhang has no e-mail address: nothing for mutt, and the status line says so.
  r = RunProgram({"find", "--format", "mutt", "zhang"}, dir.path());
  // Exit code 1 means that no address was found, even when a card matches; the status line tells
  // this case from having no match at all.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "quillonderbrook: 1 card matches zhang, with no e-mail address\n");
  r = RunProgram({"find", "--format", "mutt", "nobody-here"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "quillonderbrook: no match for nobody-here\n");
}

}  // namespace
}  // namespace qb::clitest
