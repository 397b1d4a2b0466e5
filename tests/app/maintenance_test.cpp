/*
 * Runs the Reindex, Backup, System Information and Screen Trouble items of the Utilities menu as
 * scripted sessions on a headless terminal; one plain table test covers the parsing of release
 * numbers. A test first queues keys and callbacks on the terminal, and nothing happens until the
 * application runs and takes them in that order. The callbacks copy out what the screen, the
 * tones, the files or the settings are at that point, and most of the comparing is done after the
 * run has ended. The card files lie in a temporary folder that is also the current one, and backup
 * drives A and B are folders named by environment variables.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "cards/card_indexes.h"
#include "ui/colour_scheme.h"
#include "app/system_figures.h"
#include "app_harness.h"
#include "platform/signals.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "store/record_store.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "ui/utilities.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

// The codes from 132 up are meant for Ext, which sends them as extended keys; the others go
// through Key. The same number sent the other way is a different key, as the backup test with the
// typed character 132 shows.
constexpr std::uint8_t kAltU = 150, kDown = 208, kLeft = 203, kRight = 205, kLeftButton = 133,
                       kRightButton = 132, kEsc = 27, kEnter = 13, kCtrlT = 20, kCtrlD = 4, kCtrlS = 19, kQuit = 17;

// The expected colours come from the scheme itself, so a test names the role of a colour (message,
// prompt, error) rather than its number.
const ColourScheme kColours = SchemeFor(true);

// The decimal number between prefix and suffix when the text is exactly prefix + digits + suffix.
std::optional<long long> NumberIn(const std::string& text, std::string_view prefix, std::string_view suffix) {
  // The length must exceed prefix and suffix together, so at least one digit is left and the two
  // cannot overlap in a short text.
  if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix)) return {};
  // With an 18-character prefix and the suffix " bytes" (6), the 27 characters of "Free Memory
  // : 640 bytes" leave 27 - 18 - 6 = 3, the "640".
  const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  // A minus sign is refused too, so a figure of -1 gives no number here.
  if (digits.find_first_not_of("0123456789") != std::string::npos) return {};
  return std::stoll(digits);
}

// Where a text centred on a line starts.
int Centred(std::string_view text) { return 40 - static_cast<int>(text.size()) / 2; }

// Cards named by last name only.
std::vector<Card> Named(std::initializer_list<const char*> lasts) {
  std::vector<Card> v;
  for (const char* l : lasts) v.push_back(Card{.last = l});
  return v;
}

// The members are public because the setup functions of the empty-file test reach them through a
// plain UtilitiesMenu&, which protected access would not allow even from a derived test class.
class UtilitiesMenu : public testing::Test {
 public:
  // The pending signal and the two drive variables belong to the process, not to the fixture, so
  // one test's values would otherwise reach the next test.
  void TearDown() override {
    SetPendingSignal(0);
    unsetenv("QB_DRIVE_A");
    unsetenv("QB_DRIVE_B");
  }
  // From the empty-file menu into Add mode, the cards, then back to browse mode.
  void StartWithCards(const std::vector<Card>& cards) {
    // Enter opens Add mode only from the menu shown for an empty card file, so this has to come
    // first in a script whose folder holds no cards yet.
    term_.Key(kEnter);
    for (const Card& c : cards) test::TypeCard(term_, c);
    term_.Key(kEsc);
  }
  // Alt+U opens the Utilities menu; the line's hot letter runs it.
  void Pick(char letter) { term_.Ext(kAltU).Key(static_cast<std::uint8_t>(letter)); }
  // The callback runs when the script reaches it, so it sees the result of the keys queued before
  // it. What it captures must still exist then: a local of a loop that only queues has to be
  // captured by value or through a shared_ptr.
  void Look(std::function<void()> fn) { term_.Then(std::move(fn)); }
  std::string ShownLast() const { return test::FieldText(term_, 23, 10, 25); }
  // Text and colours of a centred text as the terminal shows it.
  void ExpectCentred(int line, std::string_view text, int fg, int bg) const {
    // Columns count from 1. The 38 characters of "Put disk in drive A and press any key." start at
    // 40 - 19 = 21; an odd length rounds down, so 25 characters start at 40 - 12 = 28.
    const int x = Centred(text);
    EXPECT_EQ(term_.TextAt(x, line, static_cast<int>(text.size())), text) << "line " << line;
    // Only the first character's attribute is compared; it stands for the whole text.
    EXPECT_EQ(term_.cells().at(x, line).attr, MakeAttr(fg, bg)) << text;
  }
  // A window's double-line frame with its top left corner at (x, y), in those colours.
  void ExpectWindowAt(int x, int y, int fg, int bg) const {
    // 201 is the top left double-line corner in the PC character set.
    EXPECT_EQ(term_.cells().at(x, y).ch, 201) << x << "," << y;
    EXPECT_EQ(term_.cells().at(x, y).attr, MakeAttr(fg, bg)) << x << "," << y;
    // The shadow falls to the left and below: for a window at (20, 9) the cell looked at is (19,
    // 10), dark grey on black.
    EXPECT_EQ(term_.cells().at(x - 1, y + 1).attr, MakeAttr(8, 0)) << "shadow";
  }

  TempDir dir_;
  HeadlessTerminal term_;
};

// ---- Reindex ----

TEST_F(UtilitiesMenu, ReindexShowsItsWindowAndEachPassOnACleanLine) {
  StartWithCards({Card{.last = "BAKER"}, Card{.last = "ADAMS"}});
  std::vector<CellBuffer> shown;
  // Every frame with the Reindex title is kept, so a pass drawn twice or not at all changes the
  // count compared below.
  term_.SetPresentHook([&](const CellBuffer& cells) {
    if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos) shown.push_back(cells);
  });
  Pick('A');
  std::string line10_after;
  Look([&] { line10_after = term_.Line(10); });
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);

  // This first text also sets the numbering: the list's size is 1 when the lname text is built,
  // which makes it "File 1 of 11", and 11 when the tag text is built.
  std::vector<std::string> expected_texts{"Creating file list"};
  for (const char* f : {"lname", "fname", "company", "addr1", "city", "state", "zipcode", "phone", "notes", "code", "tag"})
    expected_texts.push_back("File " + std::to_string(expected_texts.size()) + " of 11  " + f + ".ndx");
  // The loop below uses an index into shown for expected_texts as well, so a difference in size
  // has to end the test here.
  ASSERT_EQ(shown.size(), expected_texts.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const CellBuffer& c = shown[i];
    SCOPED_TRACE(expected_texts[i]);
    // Columns 21-59 of line 12 hold the pass text alone: what a longer text left is cleared.
    std::string inner(39, ' ');
    // The position within the 39 columns is the centred column less 21: "Creating file list" has
    // 18 characters, starts at column 31 and so goes in at offset 10.
    inner.replace(static_cast<std::size_t>(Centred(expected_texts[i]) - 21), expected_texts[i].size(), expected_texts[i]);
    // LineOf gives a string counted from 0, so column 21 is index 20; columns 21 to 59 make 39
    // characters.
    EXPECT_EQ(HeadlessTerminal::LineOf(c, 12).substr(20, 39), inner);
    for (int x = 21; x <= 59; ++x) EXPECT_EQ(c.at(x, 12).attr, MakeAttr(kColours.MessageText, kColours.MessageBack));
    EXPECT_EQ(HeadlessTerminal::LineOf(c, 10).substr(static_cast<std::size_t>(Centred("*** Rebuilding Files ***") - 1), 24),
              "*** Rebuilding Files ***");
    EXPECT_EQ(HeadlessTerminal::LineOf(c, 14).substr(static_cast<std::size_t>(Centred("This may take a while!") - 1), 22),
              "This may take a while!");
    // The frame runs from (20, 9) to (60, 15), 188 being the bottom right double-line corner. That
    // is why the inside is columns 21 to 59.
    EXPECT_EQ(c.at(20, 9).ch, 201);
    EXPECT_EQ(c.at(60, 15).ch, 188);
    EXPECT_EQ(c.at(20, 9).attr, MakeAttr(kColours.MessageText, kColours.MessageBack));
    EXPECT_EQ(c.at(19, 10).attr, MakeAttr(8, 0));
  }
  EXPECT_EQ(line10_after.find("Rebuilding"), std::string::npos);  // the window is gone
  EXPECT_EQ(test::CheckIndexes(), "");
}

// A last-name index damaged, or lost, while the program was not running is rebuilt at the next
// start, in the Reindex window with the line saying why, before the first card is shown:
// every card and every tag is back, and card.dat and the note pad are as they were.
TEST_F(UtilitiesMenu, ADamagedOrLostLastNameIndexIsRebuiltAtTheStart) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;  // given lname.ndx's bytes
  };
  // Truncating on open makes the file exactly as long as the bytes given, which the two cutting
  // cases rely on.
  auto write = [](const std::string& bytes) { std::ofstream("lname.ndx", std::ios::binary | std::ios::trunc) << bytes; };
  const std::vector<Case> cases{
      {"removed", [](const std::string&) { fs::remove("lname.ndx"); }},
      {"cut to 0 bytes", [&](const std::string&) { write(std::string()); }},
      {"cut to 1,000 bytes", [&](const std::string& b) { write(b.substr(0, 1000)); }},
      {"a page of random bytes", [&](const std::string& b) {
         std::string out = b;
         // A fixed seed and unsigned 32-bit wraparound give the same bytes on each run, so a
         // failure can be repeated.
         std::uint32_t x = 12345;
         // Only the first 512 bytes are overwritten, and fewer if the file is shorter; the file
         // keeps its length.
         for (std::size_t i = 0; i < 512 && i < out.size(); ++i) {
           x = x * 1103515245u + 12345u;
           out[i] = static_cast<char>(x >> 24);
         }
         write(out);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new current folder, so the session starts on an empty card file, as
    // StartWithCards needs.
    TempDir dir;
    // A new terminal brings an empty script and no hook from the case before.
    term_ = HeadlessTerminal();
    StartWithCards(Named({"DAVIS", "BAKER", "ADAMS", "CLARK"}));
    // After adding, the first Down goes to the first card in last-name order. Two more pass BAKER
    // and reach CLARK, so the tags lie on the first and third of the four cards.
    term_.Ext(kDown).Key(kCtrlT);             // ADAMS
    term_.Ext(kDown).Ext(kDown).Key(kCtrlT);  // CLARK
    term_.Key(kQuit);
    ASSERT_EQ(test::RunApp(term_), 0);
    // Taken after the first run has ended and before the damage, so any change found later was
    // made by the second start.
    const std::string card_dat = test::FileBytes("card.dat"), notepad_dat = test::FileBytes("notepad.dat");
    // The first run ended cleanly and left no journal. The damage must therefore be noticed from
    // the index itself, and the reason shown is that indexes and card.dat disagree, not that the
    // last run ended badly.
    c.damage(test::FileBytes("lname.ndx"));

    HeadlessTerminal again;
    std::string reason;
    again.SetPresentHook([&](const CellBuffer& cells) {
      if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos)
        reason = HeadlessTerminal::LineOf(cells, 11);
    });
    auto seen = std::make_shared<std::vector<std::string>>();
    auto look = [&] {
      // The card's last name, with " *" added when the tag sign is on the screen, puts the name
      // and the tag into one string to compare.
      again.Then([&again, seen] { seen->push_back(test::FieldText(again, 23, 10, 25) + (again.TextAt(11, 20, 10) == "* Tagged *" ? " *" : "")); });
    };
    look();
    // One look before the first Down and four after it give five entries for four cards; the fifth
    // is ADAMS again because browsing wraps round.
    for (int i = 0; i < 4; ++i) {
      again.Ext(kDown);
      look();
    }
    again.Key(kQuit);
    EXPECT_EQ(test::RunApp(again), 0);
    EXPECT_NE(reason.find("Indexes and Card.dat disagree"), std::string::npos) << reason;
    EXPECT_EQ(*seen, (std::vector<std::string>{"ADAMS *", "BAKER", "CLARK *", "DAVIS", "ADAMS *"}));
    EXPECT_EQ(test::LastNamesInIndexOrder(), (std::vector<std::string>{"ADAMS", "BAKER", "CLARK", "DAVIS"}));
    // The order of last names above speaks for lname.ndx alone; this takes in the other indexes,
    // which were rebuilt along with it.
    EXPECT_EQ(test::CheckIndexes(), "");  // tag.ndx included: every card under its tag byte
    EXPECT_EQ(test::FileBytes("card.dat"), card_dat);
    EXPECT_EQ(test::FileBytes("notepad.dat"), notepad_dat);
    CardFile file;
    CardList tagged = file.NewList();
    file.ListTagged(tagged);
    EXPECT_EQ(tagged.Size(), 2);
    for (auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".LRF") << e.path();
  }
}

TEST_F(UtilitiesMenu, ReindexOfALongCardFileLetsGoOfItsRecordList) {
  std::vector<Card> cards;
  // Numbers from 1000 to 1139 all have four digits, so the order of the names as text is also the
  // order of the numbers and N1000 comes first.
  for (int i = 0; i < 140; ++i) cards.push_back(Card{.last = "N" + std::to_string(1000 + i)});
  StartWithCards(cards);
  Pick('A');
  std::size_t list_files = 0;
  std::string shown;
  Look([&] {
    // The folder is read while the program still runs, since a record list's file could be gone
    // after the end whether or not the rebuild had let go of it.
    for (auto& e : fs::directory_iterator(".")) list_files += e.path().extension() == ".LRF";
    shown = ShownLast();
  });
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(list_files, 1u);  // BrowseList's own; the list of every record is gone
  EXPECT_EQ(shown, "N1000");
  EXPECT_EQ(test::CheckIndexes(), "");
}

TEST_F(UtilitiesMenu, ReindexOfAnEmptyCardFileLeavesElevenEmptyIndexesAndNoCard) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the setups capture nothing; each gets the fixture
    // as its argument.
    void (*setup)(UtilitiesMenu&);
  };
  const Case cases[] = {
      {"fresh files", [](UtilitiesMenu& t) { t.term_.Key(kEsc); }},
      {"every card deleted",
       [](UtilitiesMenu& t) {
         t.StartWithCards(Named({"ADAMS", "BAKER", "CLARK"}));
         for (int i = 0; i < 3; ++i) t.term_.Key(kCtrlD).Key('y');
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    term_ = HeadlessTerminal();
    c.setup(*this);
    Pick('A');
    bool asked = false;
    // The flag stays set once the question has been seen, so a question that is already closed at
    // the next callback still counts.
    term_.SetPresentHook([&](const CellBuffer& cells) {
      asked = asked || HeadlessTerminal::LineOf(cells, 21).find("DELETE THIS CARD") != std::string::npos;
    });
    // Deleting the three cards in the second case shows the same question, so the flag is cleared
    // after the Reindex and only the Ctrl+D that follows counts.
    Look([&] { asked = false; });
    term_.Key(kCtrlD);  // with no current card this asks nothing
    // Should the question appear after all, the n answers it, and Ctrl+Q still ends the run.
    term_.Key('n').Key(kQuit);
    ScreenKit kit(term_);
    Application app(kit);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(test::StoredCards().empty());
    // An index without keys is 4 pages of 512 bytes, 2,048 in all. The size also shows that no
    // pages of the deleted cards' keys remain.
    for (const CardIndexInfo& info : kCardIndexes) EXPECT_EQ(fs::file_size(info.file), 4u * 512u) << info.file;
    EXPECT_EQ(test::CheckIndexes(), "");
  }
}

// ---- Backup ----

TEST_F(UtilitiesMenu, BackupThatCannotBeWrittenBeepsThreeTimesAndBlinksFailed) {
  struct Case {
    const char* name;
    const char* drive_a;  // nullptr: no disk in A
  };
  const Case cases[] = {
      {"no disk in the drive", nullptr},
      {"no such folder", "no/such/folder"},
      {"the drive is the card file's own folder", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    term_ = HeadlessTerminal();
    // Both branches are needed: the variable outlives a pass of the loop, so the case without a
    // disk must remove it.
    if (c.drive_a) setenv("QB_DRIVE_A", c.drive_a, 1);
    else unsetenv("QB_DRIVE_A");
    StartWithCards(Named({"ADAMS"}));
    // Saving first puts the card into card.dat, so the comparison at the end is made with a file
    // that holds it.
    term_.Key(kCtrlS);
    std::string card_dat;
    std::size_t tones_before = 0;
    bool backing_shown = false;
    // The "Backing" window is gone again before the next key is awaited, so no callback could see
    // it; the hook catches it as it is drawn. Its 35 characters start at column 23, index 22.
    term_.SetPresentHook([&](const CellBuffer& cells) {
      backing_shown = backing_shown || HeadlessTerminal::LineOf(cells, 12).substr(22, 35) == "*** Backing Card.dat to A drive ***";
    });
    Look([&] {
      card_dat = test::FileBytes("card.dat");
      tones_before = term_.tones().size();
    });
    Pick('B');
    term_.Key(kEnter);  // drive A, the first word
    std::string put_disk;
    Look([&] { put_disk = term_.TextAt(Centred("Put disk in drive A and press any key."), 12, 38); });
    term_.Key(' ');
    std::vector<HeadlessTerminal::ToneRecord> tones;
    std::string failed, any_key;
    int frame = 0, blink = 0, steady = 0;
    Look([&] {
      // Earlier keys may have sounded tones as well, so only those after the count taken before
      // the backup are kept.
      tones.assign(term_.tones().begin() + static_cast<long>(tones_before), term_.tones().end());
      failed = term_.TextAt(Centred("*** Backup Failed! ***"), 11, 22);
      any_key = term_.TextAt(Centred("press any key to continue"), 13, 25);
      frame = term_.cells().at(20, 9).attr;
      blink = term_.cells().at(Centred("*** Backup Failed! ***"), 11).attr;
      steady = term_.cells().at(Centred("press any key to continue"), 13).attr;
    });
    term_.Key(' ');
    std::string line11_after;
    Look([&] { line11_after = term_.Line(11); });
    term_.Key(kQuit);
    EXPECT_EQ(test::RunApp(term_), 0);
    EXPECT_EQ(put_disk, "Put disk in drive A and press any key.");
    EXPECT_TRUE(backing_shown);
    const HeadlessTerminal::ToneRecord beep[] = {{800, 150}, {600, 100}};
    // One beep is two tones, so three beeps are six records in this order.
    EXPECT_EQ(tones, (std::vector<HeadlessTerminal::ToneRecord>{beep[0], beep[1], beep[0], beep[1], beep[0], beep[1]}));
    EXPECT_EQ(failed, "*** Backup Failed! ***");
    EXPECT_EQ(any_key, "press any key to continue");
    EXPECT_EQ(frame, MakeAttr(kColours.ErrorText, kColours.ErrorBack));
    // Bit 0x80 of a text attribute makes the character blink. Only the failure line has it; the
    // line asking for a key has the same colours and stays steady.
    EXPECT_EQ(blink, 0x80 | MakeAttr(kColours.ErrorText, kColours.ErrorBack));
    EXPECT_EQ(steady, MakeAttr(kColours.ErrorText, kColours.ErrorBack));
    EXPECT_EQ(line11_after.find("Backup"), std::string::npos);
    // This matters most for the drive set to ".", where source and target are the same file and a
    // copy begun in spite of that could destroy the cards.
    EXPECT_EQ(test::FileBytes("card.dat"), card_dat);
    EXPECT_EQ(test::StoredCards().size(), 1u);
  }
}

TEST_F(UtilitiesMenu, BackupCopiesCardDatAsOnDiskToTheChosenDrive) {
  fs::create_directories("floppy_a");
  fs::create_directories("floppy_b");
  setenv("QB_DRIVE_A", (dir_.path() / "floppy_a").c_str(), 1);
  setenv("QB_DRIVE_B", (dir_.path() / "floppy_b").c_str(), 1);
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint8_t, bool>> keys;  // code, extended
    char drive;
  };
  const std::vector<Case> cases = {
      {"Enter on the first word", {{kEnter, false}}, 'A'},
      {"a", {{'a', false}}, 'A'},
      {"B", {{'B', false}}, 'B'},
      {"b", {{'b', false}}, 'B'},
      {"Right, Enter", {{kRight, true}, {kEnter, false}}, 'B'},
      {"Right, left button", {{kRight, true}, {kLeftButton, true}}, 'B'},
      {"Right, then the hot key a", {{kRight, true}, {'a', false}}, 'A'},
  };
  StartWithCards(Named({"ADAMS", "BAKER"}));
  term_.Key(kCtrlS);  // the cards reach card.dat on disk
  // Drive B holds a file beforehand, so the cases for B also show that an existing backup is
  // replaced.
  std::ofstream("floppy_b/card.dat") << "an older backup, longer than nothing";
  struct Seen {
    std::string put_disk, saved, any_key;
    int attr = 0;
    bool a_copied = false, b_copied = false, a_exact = false, b_exact = false;
  };
  auto seen = std::make_shared<std::vector<Seen>>();
  // All seven cases are queued into one session. The callbacks run long after this loop has ended,
  // which is why each has its own Seen through a shared_ptr and its own copy of the prompt.
  for (const Case& c : cases) {
    Pick('B');
    for (auto [code, extended] : c.keys) {
      if (extended) term_.Ext(code);
      else term_.Key(code);
    }
    const std::string put_disk = std::string("Put disk in drive ") + c.drive + " and press any key.";
    auto s = std::make_shared<Seen>();
    Look([this, s, put_disk] { s->put_disk = term_.TextAt(Centred(put_disk), 12, static_cast<int>(put_disk.size())); });
    term_.Key('x');
    Look([this, s, seen] {
      s->saved = term_.TextAt(Centred("*** File Saved ***"), 11, 18);
      s->any_key = term_.TextAt(Centred("press any key to continue"), 13, 25);
      s->attr = term_.cells().at(Centred("*** File Saved ***"), 11).attr;
      const std::string source = test::FileBytes("card.dat");
      s->a_copied = fs::exists("floppy_a/card.dat");
      // The file is there in every case, so a copy to B shows only by the old text being gone.
      s->b_copied = test::FileBytes("floppy_b/card.dat") != "an older backup, longer than nothing" && fs::exists("floppy_b/card.dat");
      s->a_exact = s->a_copied && test::FileBytes("floppy_a/card.dat") == source;
      s->b_exact = s->b_copied && test::FileBytes("floppy_b/card.dat") == source;
      // Both drives are put back as they were, so the next case cannot mistake this copy for its
      // own.
      fs::remove("floppy_a/card.dat");
      std::ofstream("floppy_b/card.dat") << "an older backup, longer than nothing";
      seen->push_back(*s);
    });
    term_.Key(' ');
  }
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  ASSERT_EQ(seen->size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Seen& s = (*seen)[i];
    EXPECT_EQ(s.put_disk, std::string("Put disk in drive ") + cases[i].drive + " and press any key.");
    EXPECT_EQ(s.saved, "*** File Saved ***");
    EXPECT_EQ(s.any_key, "press any key to continue");
    EXPECT_EQ(s.attr, MakeAttr(kColours.MessageText, kColours.MessageBack));
    EXPECT_EQ(s.a_copied, cases[i].drive == 'A');
    EXPECT_EQ(s.b_copied, cases[i].drive == 'B');
    EXPECT_TRUE(cases[i].drive == 'A' ? s.a_exact : s.b_exact);
  }
}

TEST_F(UtilitiesMenu, CancellingEitherBackupQuestionCopiesNothing) {
  fs::create_directories("floppy");
  setenv("QB_DRIVE_A", (dir_.path() / "floppy").c_str(), 1);
  struct Case {
    const char* name;
    std::uint8_t code;
    bool extended;
    bool at_drive_question;  // else at "Put disk in drive"
    bool copies;
  };
  const Case cases[] = {
      {"Esc at the drive", kEsc, false, true, false},
      {"right button at the drive", kRightButton, true, true, false},
      {"Esc at the disk", kEsc, false, false, false},
      {"right button at the disk", kRightButton, true, false, false},
      {"the typed character 132 at the disk", 132, false, false, true},
  };
  StartWithCards(Named({"ADAMS"}));
  auto results = std::make_shared<std::vector<std::pair<bool, bool>>>();  // disk question seen, copied
  auto disk_asked = std::make_shared<bool>(false);
  // Gathers whether the disk question was drawn at any time during a case; the callback queued at
  // the start of each case clears it.
  term_.SetPresentHook([disk_asked](const CellBuffer& cells) {
    *disk_asked = *disk_asked || HeadlessTerminal::LineOf(cells, 12).find("Put disk in drive A") != std::string::npos;
  });
  for (const Case& c : cases) {
    Look([disk_asked] { *disk_asked = false; });
    Pick('B');
    // Enter takes drive A and so brings up the second question, where the last three cases are
    // decided.
    if (!c.at_drive_question) term_.Key(kEnter);
    if (c.extended) term_.Ext(c.code);
    else term_.Key(c.code);
    if (c.copies) term_.Key(' ');  // closes the "File Saved" window
    Look([results, disk_asked] {
      results->emplace_back(*disk_asked, fs::exists("floppy/card.dat"));
      // Removed after each case; otherwise one copy would make the cases after it look as if they
      // had copied.
      fs::remove("floppy/card.dat");
    });
  }
  std::string shown;
  Look([&] { shown = ShownLast(); });
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  ASSERT_EQ(results->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ((*results)[i].first, !cases[i].at_drive_question);
    EXPECT_EQ((*results)[i].second, cases[i].copies);
  }
  EXPECT_EQ(shown, "ADAMS");  // back in browse mode on the same card
}

TEST_F(UtilitiesMenu, BackupQuestionAndItsWindows) {
  StartWithCards(Named({"ADAMS"}));
  Pick('B');
  std::string prompt, words;
  int high = 0, other = 0;
  Look([&] {
    // The prompt's 24 characters fill columns 25 to 48, so (A) begins at 49 and (B) at 53.
    prompt = term_.TextAt(25, 12, 24);
    words = term_.TextAt(49, 12, 7);
    high = term_.cells().at(49, 12).attr;
    other = term_.cells().at(53, 12).attr;
    // The window must be checked inside the callback, because it is on the screen only while the
    // question waits for its answer.
    ExpectWindowAt(23, 10, kColours.PromptText, kColours.PromptBack);
  });
  term_.Key('a');
  Look([&] {
    ExpectWindowAt(19, 10, kColours.MessageText, kColours.MessageBack);
    ExpectCentred(12, "Put disk in drive A and press any key.", kColours.MessageText, kColours.MessageBack);
  });
  term_.Key(kEsc).Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(prompt, "Back up to What Drive?  ");
  EXPECT_EQ(words, "(A) (B)");
  // The chosen word is shown in the prompt's background colour on colour 7, so (A) is the first
  // choice and Enter alone takes it.
  EXPECT_EQ(high, MakeAttr(kColours.PromptBack, 7));
  EXPECT_EQ(other, MakeAttr(kColours.PromptText, kColours.PromptBack));
}

// ---- System information ----

struct InfoLines {
  std::string title;
  std::vector<std::string> lines;  // lines 13-19 from column 23, without trailing blanks
  int attr = 0, frame = 0;
  // Read while the window is up, so that its total can be compared with the one on the screen.
  DiskFigures disk;
};

TEST_F(UtilitiesMenu, SystemInformationShowsTheFiguresOfTheRun) {
  struct Case {
    const char* name;
    bool no_cards;
    bool hide_card_dat;
    const char* cards_line;
  };
  const Case cases[] = {
      {"three cards", false, false, "Total Number of Cards : 3"},
      {"no card in browse mode", true, false, "Total Number of Cards : 0"},
      {"card.dat not there", false, true, "Total Number of Cards : 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    term_ = HeadlessTerminal();
    if (c.no_cards) {
      term_.Key(kEsc);  // the empty card file's menu left
    } else {
      StartWithCards(Named({"ADAMS", "BAKER", "CLARK"}));
      term_.Key(kCtrlS);
    }
    // The file is moved away while the program runs. Its size then shows as -1, but the number of
    // cards is still 3.
    if (c.hide_card_dat) Look([] { fs::rename("card.dat", "card.sav"); });
    Pick('C');
    InfoLines info;
    std::int32_t size_then = 0;
    VersionNumbers version;
    Look([&] {
      info.title = term_.TextAt(Centred("** System Information **"), 8, 24);
      for (int y = 13; y <= 19; ++y) {
        // Columns 23 to 59 are 37 characters; the blanks after a figure are cut off so the lines
        // can be compared exactly.
        std::string s = term_.TextAt(23, y, 37);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        info.lines.push_back(s);
      }
      info.attr = term_.cells().at(23, 13).attr;
      info.frame = term_.cells().at(20, 7).attr;
      info.disk = CurrentDiskFigures();
      size_then = FileSizeOf("card.dat");
      version = KernelVersion();
    });
    term_.Key(' ');
    std::string line8_after;
    Look([&] {
      line8_after = term_.Line(8);
      // The file gets its name back before Ctrl+Q, so the program ends with card.dat in place.
      if (c.hide_card_dat) fs::rename("card.sav", "card.dat");
    });
    term_.Key(kQuit);
    EXPECT_EQ(test::RunApp(term_), 0);
    ASSERT_EQ(info.lines.size(), 7u);
    EXPECT_EQ(info.title, "** System Information **");
    EXPECT_EQ(info.frame, MakeAttr(kColours.MessageText, kColours.MessageBack));
    EXPECT_EQ(info.attr, MakeAttr(kColours.MessageText, kColours.MessageBack));
    // Free memory changes from moment to moment, so only the form of the line is checked, not its
    // value.
    EXPECT_TRUE(NumberIn(info.lines[0], "Free Memory     : ", " bytes")) << info.lines[0];
    EXPECT_EQ(info.lines[1], "Total Disk Size : " + std::to_string(info.disk.total) + " bytes");
    const std::optional<long long> free_space = NumberIn(info.lines[2], "Free Disk Space : ", " bytes");
    ASSERT_TRUE(free_space) << info.lines[2];
    // Free space may change between the program's reading and the test's, so it is only held
    // against the total.
    EXPECT_LE(*free_space, info.disk.total);
    EXPECT_EQ(info.lines[3], "DOS Version #   : " + std::to_string(version.major) + "." + std::to_string(version.minor));
    // The line above compares the screen with KernelVersion itself and would agree even if both
    // held an empty version, so that is ruled out here.
    EXPECT_NE(version, VersionNumbers{});
    EXPECT_EQ(info.lines[4], "Data File Name  : card.dat");
    EXPECT_EQ(info.lines[5], "Data File Size  : " + std::to_string(c.hide_card_dat ? -1 : size_then) + " bytes");
    if (!c.hide_card_dat) {
      EXPECT_GT(size_then, 0);
    }
    EXPECT_EQ(info.lines[6], c.cards_line);
    EXPECT_EQ(line8_after.find("System Information"), std::string::npos);
  }
}

TEST_F(UtilitiesMenu, TotalNumberOfCardsIsTheNumberReachableInBrowseMode) {
  StartWithCards(Named({"MOORE", "ADAMS", "ZANE", "BAKER", "MILLER"}));
  term_.Ext(kDown).Key(kCtrlD).Key('y');  // ADAMS deleted
  std::string total;
  Pick('C');
  // "Total Number of Cards : " is 24 characters and the count is one digit, so 30 columns end in
  // the 5 blanks expected below.
  Look([&] { total = term_.TextAt(23, 19, 30); });
  term_.Key(' ');
  auto walked = std::make_shared<std::vector<std::string>>();
  // Six steps are more than the four cards left, so the walk is sure to come back to its first
  // name.
  for (int i = 0; i < 6; ++i) {
    term_.Ext(kDown);
    Look([this, walked] { walked->push_back(ShownLast()); });
  }
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  // Every card once, then the walk wraps round.
  std::size_t reachable = 1;
  while (reachable < walked->size() && (*walked)[reachable] != (*walked)[0]) ++reachable;
  // Entries 1 to 3 differ from entry 0 and entry 4 repeats it, so the count stops at 4. It works
  // because the last names are all different.
  EXPECT_EQ(reachable, 4u);
  EXPECT_EQ(total, "Total Number of Cards : " + std::to_string(reachable) + "     ");
}

TEST(ReleaseNumbers, TheFirstTwoNumbersOfTheReleaseText) {
  struct Case {
    const char* release;
    VersionNumbers v;
  };
  // Numbers after the second are ignored, a missing or unreadable second number is 0, and a text
  // that does not begin with a number gives 0 for both.
  const Case cases[] = {
      {"6.1.0-18-amd64", {6, 1}}, {"6.18.44-fc-v3296", {6, 18}}, {"5", {5, 0}}, {"4.x", {4, 0}},
      {"10.0", {10, 0}},          {"", {0, 0}},                   {"abc", {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseReleaseNumbers(c.release), c.v) << c.release;
}

// ---- Screen trouble ----

TEST_F(UtilitiesMenu, ScreenTroubleAsksBothQuestionsAndSetsTheSettingsByTheAnswers) {
  using Keys = std::vector<std::pair<std::uint8_t, bool>>;
  struct Case {
    const char* name;
    Keys snow, flicker;
    // A Yes to snow turns retrace waiting on, while a Yes to flicker turns direct video off. Esc
    // and the right button count as No.
    bool retrace_wait, direct_video;
  };
  const std::vector<Case> cases = {
      {"Y, N", {{'Y', false}}, {{'N', false}}, true, true},
      {"y, y", {{'y', false}}, {{'y', false}}, true, false},
      {"n, Y", {{'n', false}}, {{'Y', false}}, false, false},
      {"Esc, then Yes to flicker", {{kEsc, false}}, {{'y', false}}, false, false},
      {"right button, right button", {{kRightButton, true}}, {{kRightButton, true}}, false, true},
      {"Enter on No twice", {{kEnter, false}}, {{kEnter, false}}, false, true},
      {"Left and Enter, Right and left button", {{kLeft, true}, {kEnter, false}}, {{kRight, true}, {kLeftButton, true}}, true,
       false},
      {"Yes highlighted then the hot key n", {{kLeft, true}, {'n', false}}, {{kLeft, true}, {'N', false}}, false, true},
  };
  auto press = [this](const Keys& keys) {
    for (auto [code, extended] : keys) {
      if (extended) term_.Ext(code);
      else term_.Key(code);
    }
  };
  StartWithCards(Named({"ADAMS"}));
  ScreenKit kit(term_);
  // Built before the script is queued because the callbacks below refer to it; the checks after it
  // fix the settings before any answer is given.
  Application app(kit);
  EXPECT_FALSE(app.text_output.RetraceWait);
  EXPECT_TRUE(app.text_output.DirectVideo);
  auto settings = std::make_shared<std::vector<std::pair<bool, bool>>>();
  auto asked = std::make_shared<std::vector<std::string>>();
  for (const Case& c : cases) {
    Pick('F');
    Look([this, asked] { asked->push_back(term_.TextAt(18, 12, 45)); });
    press(c.snow);
    Look([this, asked] { asked->push_back(term_.TextAt(15, 12, 51)); });
    press(c.flicker);
    // The settings carry over from case to case within the one session, so a No must set them back
    // and not merely leave them: "n, Y" follows a case that left RetraceWait on.
    Look([&app, settings] { settings->emplace_back(app.text_output.RetraceWait, app.text_output.DirectVideo); });
  }
  term_.Key(kQuit);
  EXPECT_EQ(app.Run(), 0);
  ASSERT_EQ(settings->size(), cases.size());
  // Each case adds two texts, snow at 2 * i and flicker at 2 * i + 1.
  ASSERT_EQ(asked->size(), 2 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ((*asked)[2 * i], "Do you see \"Snow\" on the screen? : (Y)es (N)o");
    EXPECT_EQ((*asked)[2 * i + 1], "Does the screen Flicker when Scrolling? :(Y)es (N)o");
    EXPECT_EQ((*settings)[i], std::make_pair(cases[i].retrace_wait, cases[i].direct_video));
  }
}

TEST_F(UtilitiesMenu, ScreenTroubleWindowsStartOnNo) {
  StartWithCards(Named({"ADAMS"}));
  Pick('F');
  Look([&] {
    ExpectWindowAt(17, 10, kColours.PromptText, kColours.PromptBack);
    EXPECT_EQ(term_.cells().at(18, 12).attr, MakeAttr(kColours.PromptText, kColours.PromptBack));
    EXPECT_EQ(term_.cells().at(53, 12).attr, MakeAttr(kColours.PromptText, kColours.PromptBack));  // (Y)es
    // The snow text starts at column 18 and has 35 characters before its answers, so (Y)es is at
    // 53 and (N)o at 59.
    EXPECT_EQ(term_.cells().at(59, 12).attr, MakeAttr(kColours.PromptBack, 7));                   // (N)o
    EXPECT_EQ(term_.cursor().x, 59);
    EXPECT_EQ(term_.cursor().y, 12);
  });
  term_.Key(kEnter);
  Look([&] {
    ExpectWindowAt(14, 10, kColours.PromptText, kColours.PromptBack);
    EXPECT_EQ(term_.cells().at(56, 12).attr, MakeAttr(kColours.PromptText, kColours.PromptBack));  // (Y)es
    EXPECT_EQ(term_.cells().at(62, 12).attr, MakeAttr(kColours.PromptBack, 7));                   // (N)o
    // Column 17 held the first window's corner; it now lies in the top edge of the wider second
    // window, where 205 is the horizontal double line.
    EXPECT_EQ(term_.TextAt(17, 10, 1), std::string(1, static_cast<char>(205)));  // the first window is closed
  });
  term_.Key(kEnter);
  std::string line12_after;
  Look([&] { line12_after = term_.Line(12); });
  term_.Key(kQuit);
  EXPECT_EQ(test::RunApp(term_), 0);
  EXPECT_EQ(line12_after.find("Flicker"), std::string::npos);
}

}  // namespace
}  // namespace qb
