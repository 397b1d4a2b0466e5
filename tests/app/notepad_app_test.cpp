// The note pad inside the whole program: from browse mode and from inside the card form.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app_harness.h"
#include "notepad/note_pad_record.h"
#include "platform/signals.h"
#include "store/record_store.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

using test::Card;

constexpr std::uint8_t kEsc = 27, kCtrlE = 5, kCtrlQ = 17, kDown = 208, kF1 = 187, kF5 = 191, kF10 = 196;

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Line n of the note pad as notepad.dat holds it on disk (record 1).
std::string StoredLine(const std::string& file, int n) {
  const std::size_t at = 512 + 31 * static_cast<std::size_t>(n - 1);
  if (file.size() < 2048) return "<no record>";
  return file.substr(at + 1, static_cast<unsigned char>(file[at]));
}

class NotePadInApp : public testing::Test {
 protected:
  void TearDown() override { SetPendingSignal(0); }
  // From the empty-file menu into Add mode, the cards, Esc: browse mode shows the last card.
  void StartWithCards(const std::vector<Card>& cards) {
    term_.Key(13);
    for (const Card& c : cards) test::TypeCard(term_, c);
    term_.Key(kEsc);
  }
  bool NotePadShown() const { return term_.TextAt(36, 6, 8) == "Note Pad"; }

  TempDir dir_;
  HeadlessTerminal term_;
};

TEST_F(NotePadInApp, F5InBrowseModeSavesThePadAndReturnsToTheSameCard) {
  StartWithCards({Card{.last = "KAY", .first = "BO"}, Card{.last = "LEE", .first = "ANN"}});
  std::string before, after, title, on_disk;
  bool shown = false;
  term_.Then([&] { before = test::FieldText(term_, 23, 10, 25); });
  term_.Ext(kF5);
  term_.Then([&] { shown = NotePadShown(); });
  term_.Text("call ann").Ext(kF10);
  term_.Then([&] {
    after = test::FieldText(term_, 23, 10, 25);
    title = test::Trimmed(term_, 6);
    on_disk = Contents("notepad.dat");  // written out when the note pad closed
  });
  term_.Ext(kDown);  // browse mode goes on: Up and Down still walk the cards
  std::string next;
  term_.Then([&] { next = test::FieldText(term_, 23, 10, 25); });
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(before, "LEE");  // the last card added
  EXPECT_EQ(after, "LEE");
  EXPECT_NE(title.find("Browse Mode"), std::string::npos);
  EXPECT_EQ(StoredLine(on_disk, 1), "CALL ANN");
  EXPECT_EQ(next, "KAY");  // BrowseList stood on its last entry: Down shows the first card
}

TEST_F(NotePadInApp, EscInBrowseModeNotePadDoesNotOpenTheMenu) {
  StartWithCards({Card{.last = "LEE", .first = "ANN"}});
  std::string line3;
  term_.Ext(kF5).Text("dropped").Key(kEsc);
  term_.Then([&] { line3 = test::Trimmed(term_, 3); });
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  // The menu bar image as the main screen draws it, not an open menu.
  EXPECT_NE(line3.find("Utilities     Search       Add"), std::string::npos);
  EXPECT_EQ(StoredLine(Contents("notepad.dat"), 1), "<no record>");
}

TEST_F(NotePadInApp, F5InsideAddModeReturnsToTheFormWithItsTypingIntact) {
  term_.Key(13);  // Add mode from the empty-file menu
  term_.Text("jo");
  term_.Ext(kF5);
  bool shown = false, help = false;
  term_.Then([&] { shown = NotePadShown(); });
  term_.Ext(kF1);  // inside the note pad: its own help
  term_.Then([&] { help = term_.Line(4).find("******* Note Pad Help *******") != std::string::npos; });
  term_.Key(' ');
  term_.Text("call jo").Ext(kF10);
  std::string field, title, edit_line;
  CursorState cursor;
  term_.Then([&] {
    field = test::FieldText(term_, 23, 9, 25);
    title = test::Trimmed(term_, 6);
    edit_line = test::Trimmed(term_, 23);
    cursor = term_.cursor();
  });
  term_.Text("hn").Key(13).Text("smith").Ext(kF10);
  term_.Key(kEsc);
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(help);
  EXPECT_EQ(field, "JO");
  EXPECT_NE(title.find("Add Mode"), std::string::npos);
  EXPECT_NE(edit_line.find("F1=Help  F10=Save  ESC=Abort"), std::string::npos);
  EXPECT_EQ(cursor.x, 25);
  EXPECT_EQ(cursor.y, 9);
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].second.FirstName.str(), "JOHN");
  EXPECT_EQ(cards[0].second.LastName.str(), "SMITH");
  EXPECT_EQ(StoredLine(Contents("notepad.dat"), 1), "CALL JO");
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(NotePadInApp, EscInANotePadOpenedDuringAnEditGoesOnWithTheEdit) {
  StartWithCards({Card{.last = "LEE", .first = "ANN"}});
  term_.Key(kCtrlE);
  term_.Key(13).Text("x");  // last name field: LEEX
  term_.Ext(kF5).Text("not kept").Key(kEsc);
  std::string field;
  term_.Then([&] { field = test::FieldText(term_, 23, 10, 25); });
  term_.Text("y").Ext(kF10);
  term_.Key(kCtrlQ);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(field, "LEEX");
  auto cards = test::StoredCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].second.LastName.str(), "LEEXY");
  EXPECT_EQ(StoredLine(Contents("notepad.dat"), 1), "<no record>");
  EXPECT_EQ(test::CheckIndexes(), "");
}

}  // namespace
}  // namespace qb
