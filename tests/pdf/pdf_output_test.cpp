/*
 * Writes labels, envelopes and reports as PDF and reads the files back with Poppler's tools to
 * check pages, sizes, fonts and the place of words. Each test hands a writer the sink of a
 * PdfBytes, saves the bytes under a name, and passes that name to the probes, so saving must come
 * before probing. Test data is built so that a word found on a page leads back to the label,
 * address or card it came from. The label tests compare word boxes with the same template that the
 * writer was given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/envelope_pdf.h"
#include "pdf/label_sheet.h"
#include "pdf/printed_card.h"
#include "pdf/report_pdf.h"
#include "pdf/template_catalog.h"
#include "support/pdf_probe.h"
#include "support/temp_dir.h"

namespace qb::test {
namespace {

using Labels = std::vector<std::vector<std::string>>;

// Label i: every word carries its number, so that each word can be traced to its label.
Labels NumberedLabels(int count) {
  Labels labels;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    labels.push_back({"FIRST" + n + " LAST" + n, "COMPANY" + n, "STREET" + n,
                      "CITY" + n + " ST" + n + "  ZIP" + n});
  }
  return labels;
}

// Takes the first run of digits as the label's number, so "ZIP12" gives 12, and gives -1 for a
// word without digits. Test words must therefore hold no digits but their label's number.
int LabelOfWord(const std::string& word) {
  const std::size_t p = word.find_first_of("0123456789");
  return p == std::string::npos ? -1 : std::stoi(word.substr(p));
}

// Every word of label i lies inside the rectangle of slot skip + i of the template, on its
// sheet; the labels' words come in the order they were given.
void ExpectEachLabelInItsRectangle(const LabelTemplate& t, const Labels& labels, int skip,
                                   const std::string& pdf) {
  const std::vector<PdfWord> words = WordsOf(pdf);
  std::vector<int> seen(labels.size(), 0);
  int last_label = -1;
  for (const PdfWord& w : words) {
    const int i = LabelOfWord(w.text);
    // These two checks must stay ahead of the count below, which uses i as an index. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE(i, 0) << w.text;
    ASSERT_LT(i, static_cast<int>(labels.size())) << w.text;
    ++seen[static_cast<std::size_t>(i)];
    // Equal numbers are allowed because a label has several words; only a step back to an earlier
    // label fails.
    EXPECT_GE(i, last_label) << "labels in selection order: " << w.text;
    last_label = i;
    const int slot = skip + i;
    // Pages count from 1 and slots from 0. With 30 labels a sheet and skip 2, label 28 has slot
    // 30: page 2, origin 0.
    EXPECT_EQ(w.page, 1 + slot / t.PerSheet()) << w.text;
    const LabelOrigin& o = t.origins[static_cast<std::size_t>(slot % t.PerSheet())];
    constexpr double kSlack = 0.05;  // the tools' rounding
    // The margin is kept on the left and right only; the height is checked against the whole
    // label.
    EXPECT_GE(w.x_min, o.x + t.margin - kSlack) << w.text;
    EXPECT_LE(w.x_max, o.x + t.label_width - t.margin + kSlack) << w.text;
    EXPECT_GE(w.y_min, o.y - kSlack) << w.text;
    EXPECT_LE(w.y_max, o.y + t.label_height + kSlack) << w.text;
  }
  // FIRST, LAST, COMPANY, STREET, CITY, ST and ZIP make seven words a label, so both a lost word
  // and one printed twice show up here.
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(seen[i], 7) << "every word of label " << i;
}

class PdfOutputTest : public ::testing::Test {
 protected:
  TempDir dir_;
  TemplateCatalog catalog_ = TemplateCatalog::LoadDefault();
};

TEST_F(PdfOutputTest, EveryLabelLiesInsideItsOwnRectangleOnTheRightSheet) {
  QB_NEED_POPPLER();
  struct Case {
    const char* sheet;
    int count, skip, pages;
  };
  // Skipped slots count towards the sheets: 28 labels after 2 skipped fill 30 slots and one sheet,
  // while 29 need a second. The spelling "avery-5163" also checks that the lookup is not tied to
  // one way of writing a name.
  for (const Case& c : {Case{"Avery 5160", 30, 0, 1}, Case{"Avery 5160", 31, 0, 2},
                        Case{"Avery 5160", 28, 2, 1}, Case{"Avery 5160", 29, 2, 2},
                        Case{"Avery 5161", 5, 19, 2}, Case{"avery-5163", 10, 0, 1},
                        Case{"L7160", 22, 0, 2}, Case{"L7163", 3, 13, 2}}) {
    const auto t = catalog_.Find(c.sheet);
    ASSERT_TRUE(t) << c.sheet;
    const Labels labels = NumberedLabels(c.count);
    PdfBytes out;
    ASSERT_TRUE(WriteLabelSheets(*t, labels, c.skip, out.Sink()));
    const std::string pdf = out.Save("labels.pdf");
    // Names the case in failures from the helper too, which would otherwise not tell which sheet
    // was being checked.
    SCOPED_TRACE(std::string(c.sheet) + " count " + std::to_string(c.count) + " skip " +
                 std::to_string(c.skip));
    EXPECT_EQ(LabelSheetCount(*t, c.count, c.skip), c.pages);
    EXPECT_EQ(PageCount(pdf), c.pages);
    ExpectEachLabelInItsRectangle(*t, labels, c.skip, pdf);
  }
}

TEST_F(PdfOutputTest, TheFontShrinksOnlyAsFarAsTheLongestLineNeeds) {
  QB_NEED_POPPLER();
  const auto t = catalog_.Find("Avery 5160");
  ASSERT_TRUE(t);
  // Has no digits, so LabelOfWord would give -1; the loop below knows it by its whole text
  // instead.
  const std::string long_line(47, 'W');
  const Labels labels{{"SHORT0 NAME0", "CITY0"},
                      {"WIDE1 ONE1", long_line},
                      {"FULL2", "L2", "L2", "L2", "L2"}};
  PdfBytes out;
  ASSERT_TRUE(WriteLabelSheets(*t, labels, 0, out.Sink()));
  const std::string pdf = out.Save("fit.pdf");
  // The tallest word box of each label stands for its font size. Sizes 11 and 10.5 differ by about
  // 4.8%, so the 2% tolerance below still fails if both labels come out in the same size.
  double height[3] = {0, 0, 0};
  double long_right = 0;
  for (const PdfWord& w : WordsOf(pdf)) {
    if (w.text == long_line) long_right = w.x_max;
    const int i = w.text == long_line ? 1 : LabelOfWord(w.text);
    ASSERT_GE(i, 0);
    height[i] = std::max(height[i], w.y_max - w.y_min);
  }
  // A short label is set in the largest size; a long line shrinks its label until it just fits.
  EXPECT_NEAR(height[0], height[2] * 11.0 / 10.5, height[0] * 0.02) << "five lines of 1in need 10.5pt";
  EXPECT_LT(height[1], height[0] * 0.7);
  // The long line is in label 1 and nothing is skipped, hence origins[1]. The line must end within
  // 2 points of this edge: further right it overflows, further left the font shrank too much.
  const double right_edge = t->origins[1].x + t->label_width - t->margin;
  EXPECT_LE(long_right, right_edge + 0.05);
  EXPECT_GE(long_right, right_edge - 2.0) << "not shrunk further than needed";
}

TEST_F(PdfOutputTest, AccentsComeOutWithAnEmbeddedFont) {
  QB_NEED_POPPLER();
  const auto t = catalog_.Find("L7163");
  ASSERT_TRUE(t);
  PdfBytes out;
  ASSERT_TRUE(WriteLabelSheets(*t, {{"JOSÉ MÜLLER", "ÇA VA ÅSA ØRE", "12 STRAßE"}}, 0, out.Sink()));
  const std::string pdf = out.Save("accents.pdf");
  const std::string text = CommandOutput("pdftotext -enc UTF-8 accents.pdf -");
  for (const char* word : {"JOSÉ", "MÜLLER", "ÇA", "ÅSA", "ØRE", "STRAßE"})
    EXPECT_NE(text.find(word), std::string::npos) << word;
  const std::string fonts = CommandOutput("pdffonts accents.pdf");
  EXPECT_NE(fonts.find("DejaVuSans"), std::string::npos) << fonts;
  // In the pdffonts table the "emb" and "sub" columns stand side by side, so two in a row mean
  // embedded and subset.
  EXPECT_NE(fonts.find(" yes yes "), std::string::npos) << "embedded as a subset: " << fonts;
}

TEST_F(PdfOutputTest, NoLabelsIsOneEmptySheetAndAFailingSinkIsReported) {
  QB_NEED_POPPLER();
  const auto t = catalog_.Find("Avery 5160");
  PdfBytes out;
  ASSERT_TRUE(WriteLabelSheets(*t, {}, 0, out.Sink()));
  EXPECT_EQ(PageCount(out.Save("none.pdf")), 1);
  EXPECT_TRUE(WordsOf("none.pdf").empty());
  // A sink returns false when it cannot take the bytes, and the writer has to pass that on as its
  // own result.
  EXPECT_FALSE(WriteLabelSheets(*t, NumberedLabels(3), 0, [](std::string_view) { return false; }));
}

TEST_F(PdfOutputTest, EnvelopesOnePerAddressInTheirSize) {
  QB_NEED_POPPLER();
  struct Case {
    const char* name;
    const char* page_size;
  };
  // Sizes are in points, 72 to the inch: DL is 220 mm wide, and 220 / 25.4 * 72 = 623.622. Names
  // are given in both cases of letter.
  for (const Case& c : {Case{"10", "684 x 297"}, Case{"DL", "623.622 x 311.811"},
                        Case{"c5", "649.134 x 459.213"}, Case{"C6", "459.213 x 323.15"}}) {
    const auto size = EnvelopeSizeNamed(c.name);
    ASSERT_TRUE(size) << c.name;
    PdfBytes out;
    ASSERT_TRUE(WriteEnvelopes(*size, {"SENDER ONE", "1 HOME RD", "", ""},
                               {{"ANN BELL", "1 OAK", "TROY NY  12180"}, {"RENÉ DOE", "2 ELM", "RYE NH  03870"}},
                               out.Sink()));
    const std::string pdf = out.Save("env.pdf");
    EXPECT_EQ(PageCount(pdf), 2) << c.name;
    EXPECT_EQ(PageSize(pdf), c.page_size) << c.name;
    for (const PdfWord& w : WordsOf(pdf)) {
      EXPECT_LE(w.x_max, size->width) << w.text;
      EXPECT_LE(w.y_max, size->height) << w.text;
      if (w.text == "SENDER") {
        EXPECT_LT(w.x_max, size->width / 2) << "the return address at the top left";
        EXPECT_LT(w.y_max, size->height / 3);
      }
      // One word from each address, so the position is checked on both pages.
      if (w.text == "BELL" || w.text == "RENÉ") {
        EXPECT_GT(w.x_min, size->width * 0.4) << "the address right of the middle";
        EXPECT_GT(w.y_min, size->height * 0.4);
      }
    }
  }
  EXPECT_FALSE(EnvelopeSizeNamed("c4"));
  EXPECT_FALSE(EnvelopeSizeNamed(""));
}

// Only the names differ between cards, so the text expected for card i can be put together from i
// alone.
PrintedCard Card(int i) {
  PrintedCard c;
  c.first = "ANN" + std::to_string(i);
  c.last = "BELL" + std::to_string(i);
  c.address1 = "1 OAK";
  c.city = "TROY";
  c.state = "NY";
  c.zip = "12180-1234";
  c.phone = "(555)123-4567";
  c.notes[1] = "CALL FIRST";
  return c;
}

TEST_F(PdfOutputTest, ReportsHoldEveryCardAndGoOnToMorePages) {
  QB_NEED_POPPLER();
  std::vector<PrintedCard> cards;
  for (int i = 0; i < 120; ++i) cards.push_back(Card(i));
  // With no name, the company has to take its place as the card's heading.
  cards[3].first.clear();
  cards[3].last.clear();
  cards[3].company = "GLOBEX";
  for (PdfReportKind kind : {PdfReportKind::kDetailed, PdfReportKind::kCompressed}) {
    PdfBytes out;
    ASSERT_TRUE(WriteReport(kind, "MY LIST", cards, out.Sink()));
    const std::string pdf = out.Save("report.pdf");
    // The words in reading order, one space apart.
    std::string text;
    // Joining the words this way makes the searches below independent of line breaks and column
    // gaps.
    for (const PdfWord& w : WordsOf(pdf)) text += w.text + " ";
    const int pages = PageCount(pdf);
    EXPECT_EQ(PageSize(pdf), "612 x 792");
    if (kind == PdfReportKind::kDetailed) {
      EXPECT_GE(pages, 10);
      EXPECT_NE(text.find("GLOBEX Phone# (555)123-4567 GLOBEX 1 OAK TROY, NY 12180-1234 Notes: CALL FIRST "), std::string::npos);
    } else {
      EXPECT_EQ(pages, 3);
      EXPECT_NE(text.find("BELL7, ANN7 (555)123-4567 1 OAK TROY, NY 12180-1234 "), std::string::npos);
    }
    for (int i = 0; i < 120; ++i) {
      // Card 3 has no name to look for; its text was checked above.
      if (i == 3) continue;
      const std::string name = "BELL" + std::to_string(i) + ", ANN" + std::to_string(i) + " ";
      if (kind == PdfReportKind::kDetailed) {
        // The block must be found unbroken, so a card split by the next page's header would fail.
        const std::string block = name + "Phone# (555)123-4567 ANN" + std::to_string(i) + " BELL" +
                                  std::to_string(i) + " 1 OAK TROY, NY 12180-1234 Notes: CALL FIRST ";
        EXPECT_NE(text.find(block), std::string::npos) << i;
      }
      EXPECT_NE(text.find(name), std::string::npos) << i;
    }
    std::size_t headers = 0;
    // Moving p one past each match finds the next one; the total equals the pages only if the word
    // appears nowhere but in the headers.
    for (std::size_t p = 0; (p = text.find("Quillonderbrook", p)) != std::string::npos; ++p) ++headers;
    EXPECT_EQ(headers, static_cast<std::size_t>(pages)) << "a header on every page";
    EXPECT_NE(text.find("MY LIST"), std::string::npos);
  }
}

}  // namespace
}  // namespace qb::test
