/*
 * Checks label sheet geometry from the bottom up: lengths parsed to points, names reduced to a
 * match key, and grids expanded into label origins, then whole catalogs that are built on these. A
 * catalog is loaded from a folder of template XML and asked by Find for one sheet or by List for
 * several. The tests on the installed gLabels files depend on HaveGlabelsFiles. The others need no
 * installed data: they load a missing folder, or XML written on the spot, and count the built-in
 * sheets along with what was read.
 */
#include "pdf/label_template.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "pdf/template_catalog.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// Results are in points, 72 to the inch: 2.625in gives 2.625 * 72 = 189, and 25.4mm is one inch,
// so 72. A bare number is already in points and blanks around the text are ignored. "0" is a valid
// length, distinct from the empty result for no number or an unknown unit.
TEST(LabelTemplate, LengthsInTheirUnits) {
  struct Case {
    const char* text;
    std::optional<double> points;
  };
  for (const Case& c : {Case{"1in", 72.0}, Case{"2.625in", 189.0}, Case{"25.4mm", 72.0},
                        Case{"2.54cm", 72.0}, Case{"12pt", 12.0}, Case{"20.84", 20.84},
                        Case{" 3in ", 216.0}, Case{"0", 0.0}, Case{"", std::nullopt},
                        Case{"in", std::nullopt}, Case{"3 furlongs", std::nullopt}}) {
    const std::optional<double> got = ParseLength(c.text);
    // Stops on a mismatch, so that the branch below can dereference both optionals once got holds
    // a value.
    ASSERT_EQ(got.has_value(), c.points.has_value()) << c.text;
    if (got) {
      EXPECT_NEAR(*got, *c.points, 1e-9) << c.text;
    }
  }
}

// The key is lower case with blanks, hyphens and underscores dropped, trailing ones included, so
// the three spellings compare equal.
TEST(LabelTemplate, NamesMatchWhateverTheSpellingAndCase) {
  EXPECT_EQ(MatchKey("Avery 5160"), "avery5160");
  EXPECT_EQ(MatchKey("avery-5160"), "avery5160");
  EXPECT_EQ(MatchKey("AVERY_5160 "), "avery5160");
}

TEST(LabelTemplate, TheLabelsFillASheetRowByRow) {
  LabelTemplate t;
  // Three across and two down, first corner at (10, 20), steps of 100 and 50. Column c of row r
  // lies at (10 + 100c, 20 + 50r), so the last label, c = 2 and r = 1, is at (210, 70).
  AddLayout(t, 3, 2, 10, 20, 100, 50);
  ASSERT_EQ(t.PerSheet(), 6);
  const double want[6][2] = {{10, 20}, {110, 20}, {210, 20}, {10, 70}, {110, 70}, {210, 70}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(t.origins[static_cast<std::size_t>(i)].x, want[i][0]) << i;
    EXPECT_DOUBLE_EQ(t.origins[static_cast<std::size_t>(i)].y, want[i][1]) << i;
  }
}

// The gLabels files are a test need; without them (outside CI) the file tests skip.
bool HaveGlabelsFiles() {
  // Under CI the answer is true even when the file is missing, so the tests then run and fail
  // instead of skipping unnoticed.
  if (std::filesystem::exists(std::string(kGlabelsTemplateDir) + "/avery-us-templates.xml")) return true;
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

TEST(TemplateCatalog, FindsGlabelsSheetsByProductName) {
  if (!HaveGlabelsFiles()) GTEST_SKIP() << "glabels-data is not installed";
  const TemplateCatalog catalog = TemplateCatalog::Load(kGlabelsTemplateDir);
  EXPECT_GT(catalog.all().size(), 1000u);
  // The part number without its brand must find the sheet too, and each spelling must lead to the
  // same full name.
  for (const char* name : {"Avery 5160", "avery-5160", "AVERY5160", "5160"}) {
    const auto t = catalog.Find(name);
    ASSERT_TRUE(t) << name;
    EXPECT_EQ(t->Name(), "Avery 5160") << name;
    EXPECT_EQ(t->paper, "US-Letter");
    EXPECT_DOUBLE_EQ(t->page_width, 612);
    EXPECT_DOUBLE_EQ(t->page_height, 792);
    EXPECT_DOUBLE_EQ(t->label_width, 189);
    EXPECT_DOUBLE_EQ(t->label_height, 72);
    EXPECT_DOUBLE_EQ(t->margin, 4.5);
    EXPECT_EQ(t->PerSheet(), 30);
    // Label 1 is the second of the top row: left margin 11.25pt plus one column step of 200.25pt
    // gives 211.5.
    EXPECT_DOUBLE_EQ(t->origins[1].x, 0.15625 * 72 + 2.78125 * 72);
  }
  // An equivalent part shares the sheet of the part it names.
  const auto l7163 = catalog.Find("L7163");
  ASSERT_TRUE(l7163);
  EXPECT_EQ(l7163->Name(), "Avery L7163");
  EXPECT_EQ(l7163->paper, "A4");
  EXPECT_EQ(l7163->PerSheet(), 14);
  EXPECT_DOUBLE_EQ(l7163->label_width, 280.9);
  EXPECT_FALSE(catalog.Find("no such sheet 99"));
  // A name made of separators has no letter or digit left to match by, and must not match some
  // arbitrary sheet.
  EXPECT_FALSE(catalog.Find("--"));
  // The built-in sheets agree with the files' own.
  for (const LabelTemplate& b : BuiltInTemplates()) {
    const auto f = catalog.Find(b.Name());
    ASSERT_TRUE(f) << b.Name();
    EXPECT_NEAR(f->label_width, b.label_width, 0.01) << b.Name();
    EXPECT_NEAR(f->label_height, b.label_height, 0.01) << b.Name();
    EXPECT_NEAR(f->margin, b.margin, 0.01) << b.Name();
    EXPECT_NEAR(f->page_width, b.page_width, 0.01) << b.Name();
    // The counts must agree before the loop below indexes both origin lists with the same i.
    ASSERT_EQ(f->PerSheet(), b.PerSheet()) << b.Name();
    for (std::size_t i = 0; i < b.origins.size(); ++i) {
      EXPECT_NEAR(f->origins[i].x, b.origins[i].x, 0.01) << b.Name() << " " << i;
      EXPECT_NEAR(f->origins[i].y, b.origins[i].y, 0.01) << b.Name() << " " << i;
    }
  }
}

TEST(TemplateCatalog, ListsByTextInNameOrDescription) {
  if (!HaveGlabelsFiles()) GTEST_SKIP() << "glabels-data is not installed";
  const TemplateCatalog catalog = TemplateCatalog::Load(kGlabelsTemplateDir);
  const std::vector<LabelTemplate> found = catalog.List("avery 516");
  bool has5160 = false, has5161 = false;
  for (const LabelTemplate& t : found) {
    has5160 |= t.Name() == "Avery 5160";
    has5161 |= t.Name() == "Avery 5161";
    // Each hit is checked by the match key of name and description joined, so "avery 516" has to
    // appear there as "avery516", whatever the blanks and case.
    EXPECT_NE(MatchKey(t.Name() + t.description).find("avery516"), std::string::npos) << t.Name();
  }
  EXPECT_TRUE(has5160 && has5161);
  // An empty search text filters nothing out.
  EXPECT_EQ(catalog.List("").size(), catalog.all().size());
}

TEST(TemplateCatalog, TheBuiltInSheetsWorkWithoutTemplateFiles) {
  TempDir dir;
  // The folder "none" is not created, so Load finds nothing to read and the catalog holds just the
  // five built-in sheets.
  const TemplateCatalog catalog = TemplateCatalog::Load((dir.path() / "none").string());
  ASSERT_EQ(catalog.all().size(), 5u);
  for (const char* name : {"Avery 5160", "avery-5161", "5163", "L7160", "avery l7163"})
    EXPECT_TRUE(catalog.Find(name)) << name;
  const auto t = catalog.Find("L7160");
  EXPECT_EQ(t->PerSheet(), 21);
  // A4 is 297mm high: 297 * 72 / 25.4 = 841.89pt.
  EXPECT_NEAR(t->page_height, 841.89, 0.01);
}

TEST(TemplateCatalog, AFileOfItsOwnWithUnitsEquivalentsAndBrokenEntries) {
  TempDir dir;
  // The files are written by bare name and loaded from dir.path(), which works because TempDir
  // makes its folder the current one. A5 is defined here so that the templates can refer to it by
  // id.
  std::ofstream("paper-sizes.xml") << R"(<?xml version="1.0"?><Glabels-paper-sizes>
    <Paper-size id="A5" width="148mm" height="210mm"/></Glabels-paper-sizes>)";
  // A-1 mixes units and has two layouts, A-2 borrows its sheet through equiv, and Round brings its
  // own page size. Empty has no label and Broken has a width that is no number; neither may enter
  // the catalog.
  std::ofstream("my-templates.xml") << R"(<?xml version="1.0"?><Glabels-templates>
    <Template brand="Acme" part="A-1" size="A5" _description="Small">
      <Label-rectangle id="0" width="2in" height="10mm"><Markup-margin size="2pt"/>
        <Layout nx="1" ny="2" x0="1cm" y0="36" dx="0" dy="0.5in"/>
        <Layout nx="1" ny="1" x0="3in" y0="36" dx="0" dy="0"/></Label-rectangle></Template>
    <Template brand="Acme" part="A-2" equiv="A-1"/>
    <Template brand="Acme" part="Round" size="Other" width="100pt" height="100pt">
      <Label-round id="0" radius="20pt"><Layout nx="2" ny="1" x0="5" y0="5" dx="50" dy="0"/></Label-round></Template>
    <Template brand="Acme" part="Empty" size="A5"/>
    <Template brand="Acme" part="Broken" size="A5"><Label-rectangle width="x" height="1in"/></Template>
  </Glabels-templates>)";
  // XML that does not parse must not keep the other files in the folder from being read.
  std::ofstream("broken.xml") << "<not xml";
  const TemplateCatalog catalog = TemplateCatalog::Load(dir.path().string());
  const auto a1 = catalog.Find("acme a1");
  ASSERT_TRUE(a1);
  EXPECT_NEAR(a1->page_width, 148 * 72 / 25.4, 1e-9);
  EXPECT_DOUBLE_EQ(a1->label_width, 144);
  EXPECT_DOUBLE_EQ(a1->margin, 2);
  // The first layout gives (28.35, 36) and (28.35, 72), the second (216, 36). Ordered by row and
  // then column, the second layout's label comes between the two of the first.
  ASSERT_EQ(a1->PerSheet(), 3);
  // Row by row across both layouts: the top row holds the first label of each.
  EXPECT_NEAR(a1->origins[0].x, 72 / 2.54, 1e-9);
  EXPECT_DOUBLE_EQ(a1->origins[1].x, 216);
  EXPECT_DOUBLE_EQ(a1->origins[2].y, 72);
  const auto a2 = catalog.Find("Acme A-2");
  ASSERT_TRUE(a2);
  EXPECT_EQ(a2->PerSheet(), 3);
  const auto round = catalog.Find("acme round");
  ASSERT_TRUE(round);
  // A round label is as wide as its diameter, 2 * 20pt.
  EXPECT_DOUBLE_EQ(round->label_width, 40);
  EXPECT_DOUBLE_EQ(round->page_height, 100);
  EXPECT_FALSE(catalog.Find("acme empty"));
  EXPECT_FALSE(catalog.Find("acme broken"));
  // A-1, A-2 and Round are the three; the built-in sheets stay in the catalog beside what a folder
  // supplies.
  EXPECT_EQ(catalog.all().size(), 3u + 5u) << "three read, and the built-in sheets";
}

}  // namespace
}  // namespace qb
