// The words cache of PdfDocument against lines laid out whole: the same sizes and the same
// bytes of the file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "platform/pc_charset.h"

namespace qb::test {
namespace {

using Face = PdfDocument::Face;

struct Line {
  std::string text;
  double size;
  Face face;
};

// Every character of the PC character set beside a digit and a space, and the cases that
// kern, join or fall back: kerning pairs, ligatures, runs of blanks, two scripts, a script
// the font lacks, a blank line and an empty one.
std::vector<Line> Lines() {
  std::vector<Line> lines;
  std::string pc;
  for (int c = 1; c < 256; ++c) pc.push_back(static_cast<char>(c));
  const std::string all = PcToUtf8(pc);
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = at + 1;
    while (end < all.size() && (static_cast<unsigned char>(all[end]) & 0xC0) == 0x80) ++end;
    const std::string ch = all.substr(at, end - at);
    at = end;
    lines.push_back({"1" + ch + "2 " + ch + " 3" + ch + ch + "x", 10, Face::kSans});
    lines.push_back({ch + "0" + ch + "  " + ch, 11, Face::kSansBold});
    lines.push_back({"9" + ch + "9" + ch, 8.37, Face::kMono});
  }
  for (const Line& l :
       {Line{"AVAST TOYOTA WAVE LT. To, Ty, Va", 11, Face::kSans},
        Line{"AVERY-TYLER-WATTS, TOM      Phone# (555)123-4567", 10, Face::kSansBold},
        Line{"   LEADING SPACES TRAILING   ", 10, Face::kSans},
        Line{"fine flow ﬁne ﬂow office", 12, Face::kSans},
        Line{"ANA FEDOROVA Ана Фёдорова", 10.94, Face::kSans},
        Line{"MY LIST Ünïcødé 漢字", 12, Face::kSans},
        Line{"שלום world", 9, Face::kSans},
        Line{"e\u0301 combining", 9, Face::kSans},
        Line{" ", 10, Face::kSans},
        Line{"", 10, Face::kSans},
        Line{"12345-6789", 6.5, Face::kMono}})
    lines.push_back(l);
  return lines;
}

// The file without its dates, and the sizes measured, of the lines on pages of 40.
struct Written {
  std::string pdf;
  std::vector<TextSize> sizes;
};

Written Write(bool word_cache) {
  Written w;
  PdfDocument doc([&](std::string_view b) { return w.pdf.append(b), true; }, 612, 792,
                  PdfDocument::Settings{word_cache});
  int row = 0;
  for (const Line& l : Lines()) {
    if (row == 40) {
      doc.NextPage(612, 792);
      row = 0;
    }
    w.sizes.push_back(doc.Measure(l.text, l.size, l.face));
    doc.Text(20.3 + row % 3, 20.0 + 18.7 * row, l.text, l.size, l.face);
    if (row % 7 == 0) doc.Rule(20, 500, 18.0 + 18.7 * row);
    ++row;
  }
  // Blank lines between lines of text, and lines off the page, wholly or in part.
  doc.NextPage(300, 400);
  row = 0;
  for (const char* text : {"ABOVE", " ", "BETWEEN", "   ", "BELOW"}) doc.Text(30, 30 + 12.0 * row++, text, 10);
  doc.Text(320, 100, "OFF THE PAGE", 10);
  doc.Text(100, 450, "OFF THE PAGE", 10);
  doc.Text(-3, 150, "PARTLY OFF", 10);
  doc.Text(250, 390, "ACROSS THE CORNER", 10);
  doc.Text(30, 200, "AFTER", 10);
  EXPECT_TRUE(doc.Finish());
  w.pdf = std::regex_replace(w.pdf, std::regex(R"(/(CreationDate|ModDate) \(D:[^)]*\))"), "");
  return w;
}

TEST(PdfDocument, WordsShapedOnceGiveTheBytesOfLinesLaidOutWhole) {
  const Written cached = Write(true), whole = Write(false);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(cached.sizes.size(), whole.sizes.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(cached.sizes[i].width, whole.sizes[i].width) << lines[i].text;
    EXPECT_EQ(cached.sizes[i].height, whole.sizes[i].height) << lines[i].text;
  }
  EXPECT_GT(cached.pdf.size(), 1000u);
  EXPECT_TRUE(cached.pdf == whole.pdf) << "the files differ";
}

}  // namespace
}  // namespace qb::test
