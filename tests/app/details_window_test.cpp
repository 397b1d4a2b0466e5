// The Details window on the headless terminal: its lines, scrolling, adding, changing,
// deleting, the preferred mark, F10 and Esc, its help, and the screen left as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/details_lines.h"
#include "app/details_window.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "ui/colour_scheme.h"
#include "ui/line_input.h"
#include "ui/pick_list.h"
#include "ui/utilities.h"

namespace qb {
namespace {

constexpr std::uint8_t kEnter = 13, kEsc = 27;
constexpr std::uint8_t kF1 = 187, kF10 = 196, kHome = 199, kDown = 208, kEnd = 207, kIns = 210, kDel = 211;

Contact Ann() {
  Contact c;
  c.uid = "u-1";
  c.emails = {{"ann@work.example", "work", 0}, {"ann@home.example", "home", 0}};
  c.phones = {{"+44 20 7946 0958", "+442079460958", "cell", 1}, {"(212) 555-0100", "", "work", 0}};
  c.addresses = {{.type = "home", .street = "10 Downing Street", .locality = "London", .postcode = "SW1A 2AA",
                  .country = "United Kingdom"}};
  c.birthday = "1980-04-01";
  c.originals = {{"LastName", "Παπαδόπουλος"}};
  return c;
}

// One run of the window over `contact` on a screen filled with dots.
struct WindowRun {
  HeadlessTerminal term;
  ScreenKit kit{term};
  Utilities util{kit};
  LineInput input{kit};
  ColourScheme colours = ApplyColourScheme(kit);
  Dialogue dialogue{kit, util, input, colours};
  PickList pick{kit};
  bool kept = false;
  std::string before;  // the screen before, line by line

  void Go(Contact& contact) {
    kit.FillArea(1, 1, 80, 25, 7, 0, '.');
    for (int y = 1; y <= 25; ++y) before += HeadlessTerminal::LineOf(kit.cells(), y);
    term.SetPresentHook([this](const CellBuffer& cells) { last = cells; });
    DetailsWindow window(dialogue, pick);
    kept = window.Run(contact, "LEE, ANN");
  }
  std::string After() const {
    std::string s;
    for (int y = 1; y <= 25; ++y) s += HeadlessTerminal::LineOf(kit.cells(), y);
    return s;
  }
  // Line y of the last screen presented while the window was open.
  std::string Shown(int y) const { return HeadlessTerminal::LineOf(last, y); }
  CellBuffer last;
};

TEST(DetailsLines, OneLinePerDetailWithItsKind) {
  const std::vector<DetailLine> lines = DetailLinesOf(Ann());
  std::vector<std::pair<std::string, std::string>> got;
  for (const DetailLine& l : lines) got.emplace_back(l.label, l.text);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"E-mail (work)", "ann@work.example"},
                     {"E-mail (home)", "ann@home.example"},
                     {"Mobile", "+44 20 7946 0958"},
                     {"Work", "(212) 555-0100"},
                     {"Home address", "10 Downing Street, London SW1A 2AA, United Kingdom"},
                     {"Birthday", "1980-04-01"},
                     {"Original last name", "Παπαδόπουλος"}}));
  EXPECT_TRUE(lines[2].preferred);
  EXPECT_TRUE(DetailLinesOf(Contact{}).empty());

  // With the card: an original the card shows but for case and accents is not listed; one it
  // spells otherwise is, its place among the originals kept for the edits.
  Contact c = Ann();
  c.originals = {{"Company", "Acme Ltd"}, {"LastName", "Παπαδόπουλος"}, {"Phone", "(212) 555-0100"}};
  CardRecord card;
  card.Company = "ACME LTD";
  card.Phone = "2125550100";
  card.LastName = "PAPADOPOULOS";
  const std::vector<DetailLine> with_card = DetailLinesOf(c, &card);
  ASSERT_EQ(with_card.back().label, "Original last name");
  EXPECT_EQ(with_card.back().index, 1u);
  EXPECT_EQ(with_card.size(), DetailLinesOf(c).size() - 2);
}

TEST(DetailsLines, Edits) {
  Contact c = Ann();
  const std::vector<DetailLine> lines = DetailLinesOf(c);
  ASSERT_TRUE(ChangeDetail(c, lines[4], "1 High St; Oxford; ; OX1 1AA; UK"));
  EXPECT_EQ(c.addresses[0].locality, "Oxford");
  EXPECT_EQ(c.addresses[0].postcode, "OX1 1AA");
  EXPECT_EQ(EditText(c, DetailLinesOf(c)[4]), "1 High St; Oxford; ; OX1 1AA; UK");
  EXPECT_FALSE(ChangeDetail(c, lines[6], "X"));  // an original is not typed over
  EXPECT_FALSE(ChangeDetail(c, lines[0], "  "));
  ASSERT_TRUE(MarkPreferred(c, lines[1]));
  EXPECT_EQ(c.PreferredEmail(), "ann@home.example");
  EXPECT_FALSE(MarkPreferred(c, lines[5]));
  DeleteDetail(c, lines[0]);
  EXPECT_EQ(c.emails.size(), 1u);
  ASSERT_TRUE(ChangeDetail(c, DetailLinesOf(c)[1], "+1 212 555 0199"));
  EXPECT_EQ(c.phones[0].international, "");  // a changed number is read again where it is stored
}

TEST(DetailsWindow, ShowsTheLinesAndEscLeavesAllAsItWas) {
  WindowRun run;
  Contact c = Ann();
  run.term.Ext(kDown).Key(kEsc);
  run.Go(c);
  EXPECT_FALSE(run.kept);
  EXPECT_EQ(c, Ann());
  EXPECT_EQ(run.After(), run.before);
  EXPECT_NE(run.Shown(4).find(" Details: LEE, ANN "), std::string::npos);
  EXPECT_EQ(run.Shown(5).substr(4, 13), "E-mail (work)");
  EXPECT_EQ(run.Shown(5).substr(26, 16), "ann@work.example");
  EXPECT_EQ(run.Shown(7).substr(24, 1), "*");  // the preferred phone
  // The Greek original shown as the card would store it, not as raw bytes.
  EXPECT_EQ(run.Shown(11).substr(26, 13), "Papadopoulos ");
  // The second line is highlighted, the first not.
  const Cell high = run.last.at(30, 6), plain = run.last.at(30, 5);
  EXPECT_EQ(high.attr, (4 << 4) | 15);
  EXPECT_NE(plain.attr, high.attr);
}

TEST(DetailsWindow, AddChangeDeleteKeptByF10) {
  WindowRun run;
  Contact c = Ann();
  // Add an e-mail (work): the third kind in the list.
  run.term.Ext(kIns).Ext(kDown).Ext(kDown).Key(kEnter).Text("new@example.com").Key(kEnter);
  // Change the first line.
  run.term.Ext(kHome).Key(kEnter).Text("X").Key(kEnter);
  // Delete the last line (the original), answering yes.
  run.term.Ext(kEnd).Ext(kDel).Key('y');
  run.term.Ext(kF10);
  run.Go(c);
  EXPECT_TRUE(run.kept);
  ASSERT_EQ(c.emails.size(), 3u);
  EXPECT_EQ(c.emails[2].address, "new@example.com");
  EXPECT_EQ(c.emails[2].type, "work");
  EXPECT_TRUE(c.originals.empty());
  EXPECT_EQ(run.After(), run.before);
}

TEST(DetailsWindow, EscAbandonsTheEdits) {
  WindowRun run;
  Contact c = Ann();
  run.term.Ext(kDel).Key('y').Key('p').Key(kEsc);
  run.Go(c);
  EXPECT_FALSE(run.kept);
  EXPECT_EQ(c, Ann());
}

TEST(DetailsWindow, ScrollsALongList) {
  WindowRun run;
  Contact c;
  for (int i = 0; i < 30; ++i) c.emails.push_back({"a" + std::to_string(i) + "@example.com", "", 0});
  run.term.Ext(kEnd).Key(kEsc);
  run.Go(c);
  EXPECT_EQ(run.Shown(19).substr(26, 15), "a29@example.com");
  EXPECT_EQ(run.Shown(5).substr(26, 15), "a15@example.com");
  EXPECT_EQ(run.Shown(5).substr(77, 1), "\x18");
}

TEST(DetailsWindow, AnEmptyContactAndTheHelp) {
  WindowRun run;
  Contact c;
  std::string help;
  run.term.Ext(kF1).Then([&] { help = HeadlessTerminal::LineOf(run.last, 9); }).Key(' ').Key(kEsc);
  run.Go(c);
  EXPECT_NE(run.Shown(5).find("No details for this card yet: Ins adds one."), std::string::npos);
  EXPECT_NE(help.find("move through the lines"), std::string::npos);
  EXPECT_EQ(run.After(), run.before);
}

}  // namespace
}  // namespace qb
