// The print command as a user meets it: PDF label sheets, envelopes and reports of a card file,
// read back with poppler's tools, and the templates it can name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdf/label_template.h"
#include "pdf/template_catalog.h"
#include "support/card_folder.h"
#include "support/pdf_probe.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

using qb::test::PageCount;
using qb::test::PdfWord;
using qb::test::WordsOf;

// "JOSÉ MÜLLER" as the PC character set stores it.
const std::string kJose = "JOS\x90";
// The hex escape ends at L, which is not a hex digit. A letter from A to F in that place would be
// read as part of the escape, and the literal would have to be split.
const std::string kMuller = "M\x9aLLER";

// Three cards (texts in the PC character set), the first and last tagged.
std::vector<CardRecord> ThreeCards() {
  // Three orders can be told apart here: the file has BELL, MÜLLER, DOE, by last name it is BELL,
  // DOE, MÜLLER, and by city DOE, MÜLLER, BELL. Only the middle card fills company and the second
  // address line, and only the first has a nine-digit zip, which prints as 12180-1234.
  return {test::Card{.last = "BELL", .first = "ANN", .addr1 = "1 OAK", .city = "TROY", .state = "NY", .zip = "121801234",
                     .tagged = true},
          test::Card{.last = kMuller, .first = kJose, .company = "ACME", .addr1 = "2 ELM", .addr2 = "UNIT 4", .city = "RYE",
                     .state = "NH", .zip = "03870"},
          test::Card{.last = "DOE", .first = "CY", .addr1 = "3 ASH", .city = "OGDEN", .state = "UT", .zip = "84401",
                     .tagged = true}};
}

// The words of the PDF that lie inside slot `slot` of the template (page from 1).
std::string WordsInSlot(const std::vector<PdfWord>& words, const LabelTemplate& t, int slot) {
  // Slots count from 0 on through all sheets, so the remainder picks the place on the sheet and
  // the quotient the page. With 30 labels a sheet, slot 28 is origin 28 on page 1, and slot 31 is
  // origin 1 on page 2.
  const LabelOrigin& o = t.origins[static_cast<std::size_t>(slot % t.PerSheet())];
  std::string text;
  for (const PdfWord& w : words) {
    if (w.page != 1 + slot / t.PerSheet()) continue;
    // A word counts only if its whole box fits, so one that crosses an edge belongs to no slot.
    // Sideways the template's margin is kept as well; up and down only the label's edges are. The
    // 0.05 absorbs rounding in the measured positions.
    if (w.x_min >= o.x + t.margin - 0.05 && w.x_max <= o.x + t.label_width - t.margin + 0.05 &&
        w.y_min >= o.y - 0.05 && w.y_max <= o.y + t.label_height + 0.05)
      text += w.text + " ";
  }
  // Each word is followed by a space, the last one too, so expected texts must end in a space and
  // the number of spaces equals the number of words.
  return text;
}

// The card file is written anew for each test, straight into dir_. The program runs there without
// --dir, so the PDFs land among the card file's own files and count in the file totals that the
// tests check.
class PrintCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteCardFile(dir_.path(), ThreeCards()); }
  TempDir dir_;
  // The rectangles to measure against come from the catalogue, not from the PDF. Find's result is
  // dereferenced at once, so the built-in list has to contain this name.
  const LabelTemplate avery_ = *TemplateCatalog::Load("").Find("Avery 5160");  // the built-in sheet
};

TEST_F(PrintCommandTest, LabelsLieInTheirRectanglesInOrderWithCopiesAndSkip) {
  QB_NEED_POPPLER();
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> labels;  // the words of each label, in slot order
    int first_slot, pages;
  };
  const std::string bell = "ANN BELL 1 OAK TROY NY 12180-1234 ";
  const std::string doe = "CY DOE 3 ASH OGDEN UT 84401 ";
  const std::string jose = "JOSÉ MÜLLER ACME 2 ELM UNIT 4 RYE NH 03870 ";
  // Without --order the labels come by last name, not in file order. In the last case two cards
  // with two copies each take slots 28 to 31: two finish the first sheet and two start the second,
  // hence two pages, with the copies of a card side by side.
  const std::vector<Case> cases{
      {{}, {bell, doe, jose}, 0, 1},
      {{"--tagged"}, {bell, doe}, 0, 1},
      {{"--order", "city"}, {doe, jose, bell}, 0, 1},  // OGDEN, RYE, TROY
      {{"--tagged", "--copies", "2", "--skip", "28"}, {bell, bell, doe, doe}, 28, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"print", "labels", "--template", "avery-5160", "--output", "labels.pdf"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProgramResult r = RunProgram(args, dir_.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string pdf = (dir_.path() / "labels.pdf").string();
    EXPECT_EQ(PageCount(pdf), c.pages);
    const std::vector<PdfWord> words = WordsOf(pdf);
    std::size_t inside = 0;
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      // With --skip the first label is looked for in the first slot not skipped, so labels[i]
      // belongs to slot first_slot + i.
      const std::string got = WordsInSlot(words, avery_, c.first_slot + static_cast<int>(i));
      EXPECT_EQ(got, c.labels[i]) << "label " << i;
      inside += static_cast<std::size_t>(std::count(got.begin(), got.end(), ' '));
    }
    // Words found in the expected slots must make up the whole PDF: 7 + 7 + 10 = 24 when all three
    // cards print. A word in a skipped slot, across an edge or on an extra label makes the total
    // larger than the sum.
    EXPECT_EQ(inside, words.size()) << "every word inside a label";
  }
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))  // nothing partial beside it
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(PrintCommandTest, OutputDashWritesThePdfToStandardOutput) {
  QB_NEED_POPPLER();
  const ProgramResult r = RunProgram({"print", "labels", "--template", "L7163", "--output", "-"}, dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 5), "%PDF-");
  // The probe reads a file by its path, so the captured bytes are saved first. That file is the
  // fourteenth in the folder; the card file alone accounts for 13, as the refused requests below
  // count.
  WriteFile((dir_.path() / "out.pdf").string(), r.out);
  EXPECT_EQ(PageCount((dir_.path() / "out.pdf").string()), 1);
  EXPECT_EQ(FilesIn(dir_.path().string()).size(), 14u) << "the card file's files and the one written here";
}

TEST_F(PrintCommandTest, EnvelopesAndReports) {
  QB_NEED_POPPLER();
  WriteFile((dir_.path() / "from.txt").string(), "SENDER PERSON\n1 HOME RD\nHOMETOWN\n");
  ProgramResult r = RunProgram({"print", "envelopes", "--size", "DL", "--return-address", "from.txt", "--tagged",
                                "--output", "env.pdf"},
                               dir_.path());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string env = (dir_.path() / "env.pdf").string();
  // One envelope a page, and two of the three cards are tagged.
  EXPECT_EQ(PageCount(env), 2);
  std::string text;
  for (const PdfWord& w : WordsOf(env)) text += w.text + " ";
  // The exact text shows that the return address is repeated on each envelope, ahead of the person
  // it goes to, and that the untagged card is left out.
  EXPECT_EQ(text, "SENDER PERSON 1 HOME RD HOMETOWN ANN BELL 1 OAK TROY NY 12180-1234 "
                  "SENDER PERSON 1 HOME RD HOMETOWN CY DOE 3 ASH OGDEN UT 84401 ");
  for (const char* kind : {"--detailed", "--compressed"}) {
    r = RunProgram({"print", "report", kind, "--title", "MY LIST", "--output", "report.pdf"}, dir_.path());
    ASSERT_EQ(r.code, 0) << r.err;
    // Both kinds reuse this string and the same report.pdf; without the clear, words of the
    // detailed report could satisfy the checks on the compressed one.
    text.clear();
    for (const PdfWord& w : WordsOf((dir_.path() / "report.pdf").string())) text += w.text + " ";
    EXPECT_NE(text.find("Quillonderbrook Report MY LIST "), std::string::npos) << kind;
    EXPECT_NE(text.find("MÜLLER, JOSÉ "), std::string::npos) << kind;
    EXPECT_LT(text.find("BELL, ANN"), text.find("DOE, CY")) << kind;
  }
}

TEST_F(PrintCommandTest, BadRequestsAreRefusedAndLeaveNoFile) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The numeric cases sit on the edges: a 5160 sheet has slots 0 to 29, so --skip 30 is the first
  // value too large, and --copies 0 is just below the least allowed. 2x must be refused as a
  // whole, not read as 2.
  const std::vector<Case> cases{
      {{"print"}, "say what to print"},
      {{"print", "posters", "--output", "x.pdf"}, "unknown output posters"},
      {{"print", "labels", "--output", "x.pdf"}, "give --template NAME"},
      {{"print", "labels", "--template", "no such sheet", "--output", "x.pdf"}, "no label template named no such sheet"},
      {{"print", "labels", "--template", "5160"}, "give --output FILE.pdf"},
      {{"print", "labels", "--template", "5160", "--skip", "30", "--output", "x.pdf"}, "--skip takes a number from 0 to 29"},
      {{"print", "labels", "--template", "5160", "--copies", "0", "--output", "x.pdf"}, "--copies takes a number from 1 to 999"},
      {{"print", "labels", "--template", "5160", "--copies", "2x", "--output", "x.pdf"}, "--copies takes a number"},
      {{"print", "labels", "--template", "5160", "--order", "shoe", "--output", "x.pdf"}, "unknown field shoe"},
      {{"print", "labels", "--template", "5160", "--size", "dl", "--output", "x.pdf"}, "option --size does not go"},
      {{"print", "envelopes", "--size", "c4", "--output", "x.pdf"}, "unknown envelope size c4"},
      {{"print", "envelopes", "--size", "c5", "--return-address", "none.txt", "--output", "x.pdf"}, "cannot read the return address"},
      {{"print", "report", "--output", "x.pdf"}, "give --detailed or --compressed"},
      {{"print", "report", "--detailed", "--compressed", "--output", "x.pdf"}, "give --detailed or --compressed"},
      {{"print", "report", "--detailed", "--output", "no/such/folder/x.pdf"}, "cannot create no/such/folder/x.pdf"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = RunProgram(c.args, dir_.path());
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    // The message must follow the program's name directly, but may go on after the part given
    // here.
    EXPECT_NE(r.err.find("quillonderbrook: " + c.message), std::string::npos) << r.err;
    // The 13 are the card file's own files. All cases share the folder, so a file left by one of
    // them would fail every later case as well.
    EXPECT_EQ(FilesIn(dir_.path().string()).size(), 13u) << c.message;
  }
  // In a folder without a card file the command must fail without creating one there, or any part
  // of the PDF.
  TempDir empty;
  const ProgramResult r = RunProgram({"print", "report", "--detailed", "--output", "x.pdf"}, empty.path());
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("no card file"), std::string::npos) << r.err;
  EXPECT_TRUE(FilesIn(empty.path().string()).empty());
}

TEST(PrintTemplates, ListedByTextAndBuiltInWithoutTemplateFiles) {
  TempDir dir;
  // The variable points at a folder that is never created, so the answer has to come from the
  // built-in templates. The search text is in small letters while the name found has a capital.
  ProgramResult r = RunProgram({"print", "--list-templates", "avery 5160"}, dir.path(),  "",
                               {"QB_LABEL_TEMPLATES=" + (dir.path() / "none").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Avery 5160\tAddress Labels\tUS-Letter\t30 per sheet\t66.7 x 25.4 mm\n");
  r = RunProgram({"print", "--list-templates"}, dir.path(), "", {"QB_LABEL_TEMPLATES=/nonexistent"});
  // One line per template, so five line ends mean five built-in templates; adding or dropping one
  // changes this number.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
  r = RunProgram({"print", "--list-templates", "zzz-none"}, dir.path());
  // Finding nothing gives 1, unlike the 2 that a refused request gives.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("no label template matches zzz-none"), std::string::npos);
  // Depends on the machine: the check runs only where the glabels templates are installed, and is
  // passed over silently elsewhere.
  if (std::filesystem::exists(kGlabelsTemplateDir)) {
    r = RunProgram({"print", "--list-templates", "L7163"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Avery L7163\t"), std::string::npos) << r.out;
  }
  // Listing needs no card file, and it must not start one in the folder it is run from.
  EXPECT_TRUE(FilesIn(dir.path().string()).empty());
}


// A London contact imported from vCard: its label prints the postcode and country the card
// cannot hold, in the British layout, and the detailed report lists its e-mail and phones.
TEST(PrintContacts, ANonUsLabelAndTheDetailedReportPrintTheContact) {
  QB_NEED_POPPLER();
  TempDir dir;
  {
    // The inner block closes the stream, so the whole vCard is on disk before the import opens it.
    // Binary mode keeps the CRLF line ends as written.
    std::ofstream vcf(dir.path() / "ann.vcf", std::ios::binary);
    vcf << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nEMAIL;TYPE=work:ann.lee@example.com\r\n"
           "TEL;TYPE=cell:+44 20 7946 0958\r\nADR;TYPE=home:;;10 Downing Street;London;;SW1A 2AA;United Kingdom\r\n"
           "END:VCARD\r\n";
  }
  // The folder holds no card file yet, so this import also creates the one that the print commands
  // below work on.
  ASSERT_EQ(RunProgram({"import", "ann.vcf"}, dir.path().string()).code, 0);
  ASSERT_EQ(RunProgram({"print", "labels", "--template", "Avery 5160", "--output", "l.pdf"}, dir.path().string()).code, 0);
  const LabelTemplate avery = *TemplateCatalog::Load("").Find("Avery 5160");
  const std::vector<PdfWord> words = WordsOf((dir.path() / "l.pdf").string());
  // The only contact takes slot 0. Name, town and country come out in capitals, while the street
  // keeps the spelling of the vCard.
  EXPECT_EQ(WordsInSlot(words, avery, 0), "ANN LEE 10 Downing Street LONDON SW1A 2AA UNITED KINGDOM ");
  // Line by line, top to bottom: the postcode on a line of its own below the town.
  double town = 0, postcode = 0;
  // y grows down the page, so a larger y_min means a lower line. The text compared above has no
  // line breaks, which is why the positions are looked at separately.
  for (const PdfWord& w : words) {
    if (w.text == "LONDON") town = w.y_min;
    if (w.text == "SW1A") postcode = w.y_min;
  }
  EXPECT_GT(postcode, town);
  // At home in Britain the country line is left out.
  ASSERT_EQ(RunProgram({"print", "labels", "--template", "Avery 5160", "--output", "gb.pdf"}, dir.path().string(), "",
                       {"QB_COUNTRY=GB"}).code, 0);
  // The variable is set for that one run. The same contact prints the same words except UNITED
  // KINGDOM, so the country line depends on where the sender is, not on the contact alone.
  EXPECT_EQ(WordsInSlot(WordsOf((dir.path() / "gb.pdf").string()), avery, 0),
            "ANN LEE 10 Downing Street LONDON SW1A 2AA ");

  ASSERT_EQ(RunProgram({"print", "report", "--detailed", "--output", "r.pdf"}, dir.path().string()).code, 0);
  std::string text;
  for (const PdfWord& w : WordsOf((dir.path() / "r.pdf").string())) text += w.text + " ";
  // The words in brackets come from the TYPE of the vCard lines, work and cell, and the number
  // keeps its plus sign and spacing. Words are joined by single spaces, so label and value can be
  // searched for as one text.
  EXPECT_NE(text.find("E-mail (work): ann.lee@example.com"), std::string::npos) << text;
  EXPECT_NE(text.find("Phone (cell): +44 20 7946 0958"), std::string::npos) << text;
}

}  // namespace
}  // namespace qb::clitest
