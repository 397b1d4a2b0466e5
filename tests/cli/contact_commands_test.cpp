// The contact commands through the real program: show, add, edit and delete by every kind of
// ID; find over the cards and their contacts, folded; the mutt and json formats; and import
// matching what the card file has (--duplicates) and telling its format by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/card_folder_fixture.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace qb::clitest {
namespace {

namespace fs = std::filesystem;

// Text without a newline is returned whole.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Lines of `text` that begin with `start`.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
  // An empty start matches at each line, so LinesStarting(text, "") splits the text into its
  // lines. A newline at the very end adds no empty line after it.
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < text.size();) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    if (text.compare(p, start.size(), start) == 0) lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

// A phone's export: no UIDs; e-mails, phones of four countries, names of two scripts.
const std::string kPeople =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xBCrgen M\xC3\xBCller\r\nN:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\n"
    "EMAIL;TYPE=home,pref:juergen@example.de\r\nEMAIL;TYPE=work:jm@firma.example\r\nTEL;TYPE=cell:+49 30 1234567\r\n"
    "ADR;TYPE=home:;;;Berlin;;10115;Germany\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dmitri \xD0\xA8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x87\r\n"
    "N:\xD0\xA8\xD0\xBE\xD1\x81\xD1\x82\xD0\xB0\xD0\xBA\xD0\xBE\xD0\xB2\xD0\xB8\xD1\x87;Dmitri;;;\r\n"
    "EMAIL:dmitri@example.ru\r\nTEL;TYPE=cell:+7 495 123-45-67\r\n"
    "ADR:;;;\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0;;;Russia\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana N\xC3\xBA\xC3\xB1\x65z\r\nN:N\xC3\xBA\xC3\xB1\x65z;Ana;;;\r\n"
    "ORG:Lef\xC3\xA8vre SA\r\nEMAIL;TYPE=work:ana@lefevre.example\r\nTEL;TYPE=work:+1 212 555 0100\r\n"
    "ADR;TYPE=work:;;;New York;NY;10001;USA\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nEMAIL;TYPE=home:ann@example.com\r\n"
    "TEL;TYPE=home:+44 20 7946 0958\r\nADR;TYPE=home:;;;London;;SW1A 2AA;United Kingdom\r\nEND:VCARD\r\n";

// A Google Contacts export with e-mails, phones of three countries, names of three scripts.
const std::string kGoogle =
    "First Name,Last Name,Organization Name,E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value,"
    "Phone 1 - Type,Phone 1 - Value,Address 1 - City,Address 1 - Postal Code\r\n"
    "Jürgen,Müller,,* Home,juergen@example.de,Work,jm@firma.example,Mobile,+49 30 1234567,Berlin,10115\r\n"
    "Dmitri,Шостакович,,Home,dmitri@example.ru,,,Mobile,+7 495 123-45-67,Москва,\r\n"
    "Ana,Núñez,Lefèvre SA,Work,ana@lefevre.example,,,Work,+1 212 555 0100,New York,10001\r\n"
    "Ann,Lee,,Home,ann@example.com,,,Home,+44 20 7946 0958,London,SW1A 2AA\r\n";

// Each test gets a new object and with it an empty folder of its own. Commands run inside that
// folder without --dir, so card.dat lies directly in it beside the files the test writes.
class ContactCommands : public ::testing::Test {
 protected:
  // input becomes the program's standard input, which "import -" reads.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunProgram(args, dir_.path(), input);
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  TempDir dir_;
};

TEST_F(ContactCommands, AddShowEditAndDeleteByRecordUidOrText) {
  // The import creates the card file, without which add would be refused, and puts OLD in record
  // 1. That is why the card added next is number 2.
  ProgramResult r = Run({"import", "-"}, "LastName,FirstName\nOLD,ONE\n");
  ASSERT_EQ(r.code, 0) << r.err;
  r = Run({"add", "--first-name", "Ann", "--last-name", "Lee", "--email", "ann@example.com", "--phone",
           "+44 20 7946 0958", "--city", "London"});
  ASSERT_EQ(r.code, 0) << r.err;
  // add prints the record number, a tab, the UID and a newline on stdout; the messages for people
  // go to stderr.
  ASSERT_EQ(r.out.substr(0, 2), "2\t") << r.out;
  // Cuts off the two characters "2\t" in front and the newline at the end, 3 in all: from
  // "2\tabc\n", 6 characters long, 3 are taken.
  const std::string uid = r.out.substr(2, r.out.size() - 3);
  EXPECT_FALSE(uid.empty());
  // The card's own Phone field takes North American numbers only, so the British one is reported
  // as left out. The contact still keeps it, as the phone-number line of show proves below.
  EXPECT_EQ(r.err, "quillonderbrook: Phone: left out \"+44 20 7946 0958\" (not a North American number)\n"
                   "quillonderbrook: added card 2 (LEE, ANN)\n");
  // The kinds of ID in turn: record number, UID, a last name in small letters, and part of an
  // e-mail address. Each must lead to the same card.
  for (const std::string& id : {std::string("2"), uid, std::string("lee"), std::string("ann@example")}) {
    r = Run({"show", id});
    EXPECT_EQ(r.code, 0) << id << ": " << r.err;
    EXPECT_EQ(FirstLine(r.out), "record: 2") << id;
    EXPECT_NE(r.out.find("\nuid: " + uid + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nemail: ann@example.com\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nphone-number: +44 20 7946 0958"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nlast-name: LEE\n"), std::string::npos) << r.out;
  }
  // The card keeps no foreign number in its picture.
  EXPECT_EQ(LinesStarting(Run({"show", "2"}).out, "phone: "), std::vector<std::string>{});

  struct Edit {
    std::vector<std::string> args;
    std::string shown;  // a line show prints afterwards
  };
  // The edits run one after another on the same card and build on each other. The change of first
  // name stands last, since the message expected for the others still says ANN.
  const Edit edits[] = {
      {{"edit", "2", "--add-email", "ann.lee@work.example"}, "email: ann.lee@work.example"},
      {{"edit", uid, "--set", "nickname=Annie"}, "nickname: Annie"},
      {{"edit", "lee", "--set", "city=Köln"}, "city: KöLN"},
      {{"edit", "2", "--set", "first-name=Anna"}, "first-name: ANNA"},
  };
  for (const Edit& e : edits) {
    r = Run(e.args);
    ASSERT_EQ(r.code, 0) << e.args.back() << ": " << r.err;
    // The message names the card as it is after the change, hence ANNA for the edit that makes her
    // so.
    EXPECT_EQ(r.err, "quillonderbrook: changed card 2 (LEE, " + std::string(e.args.back() == "first-name=Anna" ? "ANNA" : "ANN") + ")\n");
    const std::string shown = Run({"show", "2"}).out;
    EXPECT_NE(shown.find("\n" + e.shown + "\n"), std::string::npos) << shown;
  }
  // The address is given in other capitals than it was stored with, and must be found all the
  // same.
  r = Run({"edit", "2", "--remove-email", "ANN@example.com"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Run({"show", "2"}).out.find("ann@example.com"), std::string::npos);
  EXPECT_EQ(FirstLine(Run({"find", "--format", "mutt", "lee"}).out), "quillonderbrook: 1 address found for lee");
  EXPECT_NE(Run({"find", "--format", "mutt", "lee"}).out.find("\nann.lee@work.example\t"), std::string::npos);
  // After four changes and a removal the indexes must still agree with the cards.
  EXPECT_EQ(Run({"check"}).code, 0);

  r = Run({"delete", uid});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "quillonderbrook: deleted card 2 (LEE, ANNA)\n");
  r = Run({"show", "2"});
  // Exit code 1 says that nothing was found, while 2 is for usage and other refusals.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quillonderbrook: no card is 2 (no record number, UID or card holding it)\n");
  // A deleted card must be gone from find as well, not just from show.
  EXPECT_EQ(Run({"find", "--format", "mutt", "ann.lee"}).code, 1);
  // The one card left is OLD, from the import at the start.
  EXPECT_EQ(Run({"check"}).out, "1 card, no problems found\n");
}

TEST_F(ContactCommands, BadUsageAndIdsThatNameNoOneCard) {
  // Two cards share a last name, so "smith" names two of them while "bob" names one.
  ASSERT_EQ(Run({"import", "-"}, "LastName,FirstName\nSMITH,ANN\nSMITH,BOB\n").code, 0);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string message;  // the first line on stderr
  };
  // The order matters in one place: delete succeeds and changes the file, so it comes last and the
  // rows before it still find both cards. A text that fits two cards gives 2, as the user must say
  // more; one that fits none gives 1.
  const Case cases[] = {
      {{"show"}, 2, "quillonderbrook: missing the ID of the card (a record number, a UID or a text)"},
      {{"show", "1", "2"}, 2, "quillonderbrook: unexpected argument 2"},
      {{"show", "smith"}, 2, "quillonderbrook: smith is found on 2 cards: name one by its record number or UID"},
      {{"show", "nobody"}, 1, "quillonderbrook: no card is nobody (no record number, UID or card holding it)"},
      {{"show", "9"}, 1, "quillonderbrook: no card is 9 (no record number, UID or card holding it)"},
      {{"edit", "1"}, 2, "quillonderbrook: edit needs --set, --add-email or --remove-email"},
      {{"edit", "1", "--set", "shoe-size=42"}, 2, "quillonderbrook: unknown field 'shoe-size' for --set (one of "},
      {{"edit", "1", "--set", "nickname"}, 2, "quillonderbrook: --set takes FIELD=VALUE, not nickname"},
      {{"edit", "1", "--add-email", "nobody"}, 2, "quillonderbrook: --add-email takes an e-mail address, not nobody"},
      {{"edit", "1", "--remove-email", "x@y.example"}, 1, "quillonderbrook: card 1 has no e-mail address x@y.example"},
      {{"add"}, 2, "quillonderbrook: add needs a name, a company, an e-mail address or another field"},
      {{"add", "--email"}, 2, "quillonderbrook: option --email needs a value"},
      {{"delete", "bob"}, 0, "quillonderbrook: deleted card 2 (SMITH, BOB)"},
  };
  for (const Case& c : cases) {
    // Read anew for each case and compared after it, so the case that changed the file is the one
    // that fails.
    const std::string before = ReadFile(Path("card.dat"));
    const ProgramResult r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back() << "\n" << r.err;
    if (!c.message.empty()) {
      EXPECT_EQ(FirstLine(r.err).substr(0, c.message.size()), c.message);
    }
    // A command that fails must leave card.dat the same to the byte; delete is the one row that is
    // meant to change it.
    if (c.args[0] != "delete") {
      EXPECT_EQ(ReadFile(Path("card.dat")), before) << c.args.back();
    }
  }
  // "bob" is on one card: deleted.
  EXPECT_EQ(Run({"check"}).out, "1 card, no problems found\n");
}

TEST_F(ContactCommands, FindFoldsCaseAndAccentsAcrossScriptsAndPhonesByDigits) {
  WriteFile(Path("people.vcf"), kPeople);
  ProgramResult r = Run({"import", "people.vcf"});
  ASSERT_EQ(r.code, 0) << r.err;
  struct Case {
    std::string text;
    // Spelled as the card has them, in capitals and with Cyrillic names written in Latin letters,
    // whatever script the search text is in.
    std::vector<std::string> last_names;  // of the cards found, in last-name order
  };
  // Searches reach past the card's own fields to the contact: Шостакович is found in either case
  // though the card says SHOSTAKOVICH, lefevre finds Ana by her company, firma.example finds an
  // address, and sw1a finds a British postcode.
  const Case cases[] = {
      {"muller", {"MÜLLER"}},
      {"MÜLLER", {"MÜLLER"}},
      {"шостакович", {"SHOSTAKOVICH"}},
      {"ШОСТАКОВИЧ", {"SHOSTAKOVICH"}},
      {"nunez", {"NUÑEZ"}},  // Ú has no capital in the PC set: the card spells it U
      {"lefevre", {"NUÑEZ"}},
      {"7946 0958", {"LEE"}},
      {"+7 495 123", {"SHOSTAKOVICH"}},
      {"firma.example", {"MÜLLER"}},
      {"sw1a", {"LEE"}},
      {"москва", {"SHOSTAKOVICH"}},
  };
  for (const Case& c : cases) {
    r = Run({"find", "--format", "tsv", c.text});
    EXPECT_EQ(r.code, 0) << c.text << ": " << r.err;
    std::vector<std::string> found;
    // The empty start asks for all lines; the heading, which begins with FirstName, is passed
    // over.
    for (const std::string& line : LinesStarting(r.out, "")) {
      if (line.empty() || line.starts_with("FirstName\t")) continue;
      const std::size_t tab = line.find('\t');
      // The last name is the second column, between the first tab and the second. In "ANN\tLEE\tX"
      // the tabs stand at 3 and 7, so 7 - 3 - 1 = 3 characters are taken from position 4.
      found.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    EXPECT_EQ(found, c.last_names) << c.text << "\n" << r.out;
  }
  r = Run({"find", "nobody-here"});
  // No match is an answer and not a misuse, so the code is 1 and no usage text follows.
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quillonderbrook: no card matches nobody-here\n");
}

TEST_F(ContactCommands, MuttGivesEveryAddressOfEveryMatchAndSaysWhenNoneHasOne) {
  WriteFile(Path("people.vcf"), kPeople);
  ASSERT_EQ(Run({"import", "people.vcf"}).code, 0);
  // Max has no e-mail address, which makes him a match that mutt can do nothing with.
  ASSERT_EQ(Run({"import", "-"}, "LastName,FirstName\nSchmidt,Max\n").code, 0);
  ProgramResult r = Run({"find", "--format", "mutt", "muller"});
  EXPECT_EQ(r.code, 0) << r.err;
  // The first line is a status message, then comes one line per address: address, tab, name, tab.
  // Mutt shows the first line to the user and reads the rest as results. The name is the contact's
  // Jürgen Müller, not the card's capitals.
  EXPECT_EQ(r.out, "quillonderbrook: 2 addresses found for muller\n"
                   "juergen@example.de\tJürgen Müller\t\n"
                   "jm@firma.example\tJürgen Müller\t\n");
  r = Run({"find", "--format", "mutt", "max"});
  EXPECT_EQ(r.code, 1);
  // With this format even a failure is told on stdout, in the place of the status line, where mutt
  // looks for it. A match without an address is kept apart from no match at all.
  EXPECT_EQ(r.out, "quillonderbrook: 1 card matches max, with no e-mail address\n");
  r = Run({"find", "--format", "mutt", "nobody-here"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "quillonderbrook: no match for nobody-here\n");
  // --field holds for mutt as for every format.
  r = Run({"find", "--format", "mutt", "--field", "city", "berlin"});
  EXPECT_EQ(r.code, 0) << r.err;
  // Jürgen alone lives in Berlin, and both of his addresses are listed.
  EXPECT_EQ(FirstLine(r.out), "quillonderbrook: 2 addresses found for berlin");
}

TEST_F(ContactCommands, JsonCarriesWhatTheContactHolds) {
  WriteFile(Path("people.vcf"), kPeople);
  ASSERT_EQ(Run({"import", "people.vcf"}).code, 0);
  const ProgramResult r = Run({"find", "--format", "json", "lee"});
  ASSERT_EQ(r.code, 0) << r.err;
  // One object carries both sides: LastName is the card's field in capitals, while the e-mail, the
  // phone and the postcode are the contact's, spelled as they were imported.
  EXPECT_NE(r.out.find("\"LastName\": \"LEE\""), std::string::npos) << r.out;
  // Ann is the fourth vCard of kPeople, and the import numbers its cards in the order of the file.
  EXPECT_NE(r.out.find("\"Record\": 4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"Emails\": [{\"address\": \"ann@example.com\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"text\": \"+44 20 7946 0958\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"postcode\": \"SW1A 2AA\""), std::string::npos) << r.out;
}

// A contact read again is found by its UID, an e-mail address, or its name with a phone; what
// becomes of it is --duplicates' choice.
TEST_F(ContactCommands, ImportingAgainUpdatesSkipsOrAddsAsTold) {
  WriteFile(Path("people.vcf"), kPeople);
  ProgramResult r = Run({"import", "people.vcf"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Takes the last line that begins with "imported" and cuts it after " skipped", which is 8
  // characters long, so that anything said behind the counts does not matter. If there is no such
  // line the whole of stderr comes back and shows in the failure.
  const auto summary = [](const ProgramResult& run) {
    const std::vector<std::string> lines = LinesStarting(run.err, "quillonderbrook: imported");
    return lines.empty() ? run.err : lines.back().substr(0, lines.back().find(" skipped") + 8);
  };
  EXPECT_EQ(summary(r), "quillonderbrook: imported 4 cards (4 added, 0 updated), 0 unchanged, 0 skipped");
  const std::string cards = ReadFile(Path("card.dat"));
  r = Run({"import", "people.vcf"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(summary(r), "quillonderbrook: imported 0 cards (0 added, 0 updated), 4 unchanged, 0 skipped");
  // An import that changes nothing must not rewrite a card differently either: the file stays the
  // same to the byte.
  EXPECT_EQ(ReadFile(Path("card.dat")), cards);

  // Ann's city changed (found by her e-mail), Jürgen's first e-mail gone (found by the other),
  // and a new one.
  std::string changed = kPeople;
  changed.replace(changed.find("London"), 6, "Leeds");
  const std::size_t gone = changed.find("EMAIL;TYPE=home,pref:juergen@example.de\r\n");
  // Erases the whole line, its newline included, so no empty line is left inside the vCard.
  changed.erase(gone, changed.find('\n', gone) + 1 - gone);
  changed += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo Berg\r\nN:Berg;Bo;;;\r\nEMAIL:bo@example.se\r\nEND:VCARD\r\n";
  WriteFile(Path("changed.vcf"), changed);
  struct Case {
    std::string rule;
    std::string counts;
    int holds;
  };
  // The cases run in this order on one card file, and the counts follow from it. With skip, Bo is
  // added to the 4 cards, Ann and Jürgen are skipped, and the other two are unchanged: 5. With
  // update, Bo is unchanged as well, making 3, and Ann and Jürgen are updated: still 5. With add,
  // all 5 contacts go in again: 10.
  const Case cases[] = {
      {"skip", "imported 1 card (1 added, 0 updated), 2 unchanged, 2 skipped", 5},
      {"update", "imported 2 cards (0 added, 2 updated), 3 unchanged, 0 skipped", 5},
      {"add", "imported 5 cards (5 added, 0 updated), 0 unchanged, 0 skipped", 10},
  };
  for (const Case& c : cases) {
    r = Run({"import", "--duplicates", c.rule, "changed.vcf"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(summary(r), "quillonderbrook: " + c.counts) << c.rule;
    EXPECT_EQ(Run({"check"}).out, std::to_string(c.holds) + " cards, no problems found\n") << c.rule;
    if (c.rule == "update") {
      // Ann's new city; Jürgen's other address left.
      EXPECT_NE(Run({"show", "ann@example.com"}).out.find("\ncity: LEEDS\n"), std::string::npos);
      // Looked up by the address he still has, as the other should be gone after the update.
      const std::string juergen = Run({"show", "jm@firma.example"}).out;
      // The list must match exactly: an update puts the file's addresses in place of the old ones
      // and does not merge the two.
      EXPECT_EQ(LinesStarting(juergen, "email: "), std::vector<std::string>{"email: jm@firma.example (work)"}) << juergen;
    }
  }
  // A rule that is none of the known ones is bad usage.
  EXPECT_EQ(Run({"import", "--duplicates", "often", "changed.vcf"}).code, 2);
}

// Two contacts of one file that look alike on the card stay two, and stay two when the file is
// read again.
TEST_F(ContactCommands, ContactsThatLookAlikeOnTheCardStayTwo) {
  // Same name, and nothing but the e-mail address to tell them apart. The card's fields come out
  // the same for both.
  const std::string vcards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Smith\r\nN:Smith;John;;;\r\nEMAIL:john@one.example\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:John Smith\r\nN:Smith;John;;;\r\nEMAIL:john@two.example\r\nEND:VCARD\r\n";
  WriteFile(Path("phone.vcf"), vcards);
  // The first run must not take the second John for a repeat of the first; the second run must
  // match each John to his own card and add none.
  for (int run = 0; run < 2; ++run) {
    const ProgramResult r = Run({"import", "phone.vcf"});
    ASSERT_EQ(r.code, 0) << r.err;
    // In the order of the index, which leaves equal names in no order of their own.
    std::vector<std::string> lines = LinesStarting(Run({"find", "--format", "mutt", "smith"}).out, "");
    // Sorting makes the comparison independent of the index. The status line ends up last, since
    // "quillonderbrook" sorts after "john".
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"john@one.example\tJohn Smith\t", "john@two.example\tJohn Smith\t",
                                               "quillonderbrook: 2 addresses found for smith"}))
        << run;
  }
  EXPECT_EQ(Run({"check"}).out, "2 cards, no problems found\n");
}

// The presets write the header and columns of the programs that import them, and say what
// their columns cannot hold.
TEST_F(ContactCommands, CsvPresetsWriteWhatThoseProgramsImport) {
  WriteFile(Path("people.vcf"), kPeople);
  ASSERT_EQ(Run({"import", "people.vcf"}).code, 0);
  // With the three added here Ann has four addresses, one more than the outlook preset writes.
  ASSERT_EQ(Run({"edit", "ann@example.com", "--add-email", "a2@example.com"}).code, 0);
  ASSERT_EQ(Run({"edit", "ann@example.com", "--add-email", "a3@example.com"}).code, 0);
  ASSERT_EQ(Run({"edit", "ann@example.com", "--add-email", "a4@example.com"}).code, 0);
  struct Case {
    std::string preset;
    std::string header_start;
    std::string summary;  // the start of the line on stderr
  };
  // The outlook text begins with the UTF-8 byte order mark. Its literal is split in two because F
  // is a hex digit: written together, \xBF would take the F of First into the escape. The google
  // row expects no particular remark after the count, and the thunderbird row expects one but
  // leaves its words open.
  const Case cases[] = {
      {"google", "First Name,", "quillonderbrook: exported 4 cards"},
      {"outlook", "\xEF\xBB\xBF" "First Name,", "quillonderbrook: exported 4 cards; the e-mail \"a4@example.com\" not written"},
      {"thunderbird", "First Name,Last Name,Display Name,", "quillonderbrook: exported 4 cards; "},
  };
  for (const Case& c : cases) {
    const ProgramResult r = Run({"export", "--preset", c.preset});
    ASSERT_EQ(r.code, 0) << c.preset << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with(c.header_start)) << c.preset << "\n" << FirstLine(r.out);
    EXPECT_NE(r.out.find("ann@example.com"), std::string::npos) << c.preset;
    // Compared as a beginning, so further remarks may follow on the line.
    EXPECT_TRUE(r.err.starts_with(c.summary)) << c.preset << ": " << r.err;
  }
  // An unknown preset is bad usage, and so is a preset together with a format it does not belong
  // to.
  EXPECT_EQ(Run({"export", "--preset", "excel"}).code, 2);
  EXPECT_EQ(Run({"export", "--format", "dos", "--preset", "google"}).code, 2);
}

// Thunderbird's LDIF, read without --format and written back.
TEST_F(ContactCommands, LdifIsReadAsContactsAndWrittenBack) {
  // Two entries with a blank line between them: a person with two addresses under different
  // attributes, and a company that has neither givenName nor sn.
  const std::string ldif =
      "dn: cn=Ann Lee,mail=ann@example.com\nobjectclass: top\nobjectclass: person\ngivenName: Ann\nsn: Lee\n"
      "cn: Ann Lee\nmail: ann@example.com\nmozillaSecondEmail: ann.lee@work.example\ntelephoneNumber: +44 20 7946 "
      "0958\nl: London\npostalCode: SW1A 2AA\n\n"
      "dn: cn=ACME Corp.\nobjectclass: top\ncn: ACME Corp.\no: ACME Corp.\nmail: info@acme.example\n\n";
  WriteFile(Path("book.ldif"), ldif);
  ProgramResult r = Run({"import", "book.ldif"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("quillonderbrook: 2 cards stored from book.ldif; the card file holds 2"), std::string::npos)
      << r.err;
  // Both attributes, mail and mozillaSecondEmail, become addresses of the one contact, in that
  // order.
  EXPECT_EQ(Run({"find", "--format", "mutt", "lee"}).out,
            "quillonderbrook: 2 addresses found for lee\nann@example.com\tAnn Lee\t\nann.lee@work.example\tAnn Lee\t\n");
  // A company makes no person.
  EXPECT_NE(Run({"show", "info@acme.example"}).out.find("\ncompany: ACME CORP.\n"), std::string::npos);
  r = Run({"export", "--format", "ldif"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The first address must go back to mail and the second to mozillaSecondEmail, the attributes
  // they were read from.
  EXPECT_NE(r.out.find("mail: ann@example.com\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mozillaSecondEmail: ann.lee@work.example\n"), std::string::npos) << r.out;
  WriteFile(Path("out.ldif"), r.out);
  r = Run({"import", "out.ldif"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Reading the program's own export finds both contacts unchanged, so what was written is enough
  // to recognise them and differs in nothing that would count as an update.
  EXPECT_NE(r.err.find("quillonderbrook: 0 added, 0 updated, 2 unchanged, 0 skipped"), std::string::npos) << r.err;
}

TEST_F(ContactCommands, ImportTellsVCardsByTheirContentOrNameAndRefusesAFormatTheFileIsNot) {
  // The same bytes go under a telling name, a.vcf, and a neutral one, a.txt, and through standard
  // input, which has no name. For the last two the content alone can decide.
  const std::string vcard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Adams\r\nN:Adams;Ann;;;\r\nEND:VCARD\r\n";
  WriteFile(Path("a.vcf"), vcard);
  WriteFile(Path("a.txt"), vcard);
  WriteFile(Path("b.csv"), "LastName\nZED\n");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string said;  // the first line on stderr
  };
  // said stays empty where the import succeeds, as it is compared for refusals only. Those name
  // the file, what it holds, what was asked for, and that nothing was imported.
  const Case cases[] = {
      {{"import", "a.vcf"}, 0, ""},
      {{"import", "a.txt"}, 0, ""},
      {{"import", "-"}, 0, ""},
      {{"import", "--format", "csv", "a.vcf"}, 2,
       "quillonderbrook: a.vcf holds vCards, not CSV rows (import it without --format, or with --format vcard); "
       "nothing imported"},
      {{"import", "--format", "dos", "a.txt"}, 2,
       "quillonderbrook: a.txt holds vCards, not comma-delimited lines (import it without --format, or with --format "
       "vcard); nothing imported"},
      {{"import", "--format", "vcard", "b.csv"}, 2,
       "quillonderbrook: b.csv does not hold vCards (--format vcard); nothing imported"},
      {{"import", "--format", "ldif", "a.vcf"}, 2,
       "quillonderbrook: a.vcf holds vCards, not LDIF entries (import it without --format, or with --format vcard); "
       "nothing imported"},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty cards folder, so what is found there afterwards comes from
    // this import.
    fs::remove_all(Path("cards"));
    fs::create_directory(Path("cards"));
    std::vector<std::string> args = {"--dir", "cards"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The vCard is sent on standard input for "-" alone; the other cases read their file from the
    // folder the program starts in.
    const ProgramResult r = RunProgram(args, dir_.path(), c.args.back() == "-" ? vcard : "");
    EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.err;
    if (c.code == 0) {
      EXPECT_EQ(RunProgram({"--dir", "cards", "find", "--format", "tsv", "adams"}, dir_.path()).code, 0)
          << c.args.back();
    } else {
      EXPECT_EQ(FirstLine(r.err), c.said);
      // The refusal has to come before a card file is created: not one file may be there.
      EXPECT_TRUE(FilesIn(Path("cards")).empty()) << c.args.back();
    }
  }
}

// A Google export with e-mails, exported to vCard and to CSV, each read into a fresh folder:
// the e-mails kept, the cards the same, and reading it again adds nothing.
TEST_F(ContactCommands, AnExportReadIntoAFreshFolderKeepsEverythingAndReadingItAgainAddsNothing) {
  WriteFile(Path("google.csv"), kGoogle);
  ASSERT_EQ(Run({"import", "google.csv"}).code, 0);
  const std::string mutt = Run({"find", "--format", "mutt", "example"}).out;
  // The lines are the status and five addresses: two of Jürgen's and one each for Dmitri, Ana and
  // Ann. The word example occurs in all of them, so one search lists everybody.
  EXPECT_EQ(LinesStarting(mutt, "").size(), 6u) << mutt;  // the status line, five addresses
  // The cards as their members show them (records and bytes past the members aside).
  const std::string cards = Run({"export", "--format", "dos"}).out;
  ASSERT_EQ(Run({"export", "--format", "vcard", "--output", "out.vcf"}).code, 0);
  ASSERT_EQ(Run({"export", "--format", "csv", "--output", "out.csv"}).code, 0);
  struct Case {
    std::string file;
    std::string added;  // the summary's line of a first import
    std::string again;  // and of the second
  };
  // The summary is worded differently for the two formats, so each row has its own texts; the
  // counts are the same, 4 added at first and 4 unchanged the second time.
  const Case cases[] = {
      {"out.vcf", "imported 4 cards (4 added, 0 updated), 0 unchanged, 0 skipped",
       "imported 0 cards (0 added, 0 updated), 4 unchanged, 0 skipped"},
      {"out.csv", "4 cards stored from out.csv; the card file holds 4", "0 added, 0 updated, 4 unchanged, 0 skipped"},
  };
  for (const Case& c : cases) {
    // Dropping the 4 characters of "out." leaves the extension, so the folders are fresh-vcf and
    // fresh-csv and neither import sees the other's cards.
    const std::string folder = "fresh-" + c.file.substr(4);
    fs::create_directory(Path(folder));
    // The file name is taken from where the program starts, not from the folder given with --dir,
    // so both exports can stay where they were written.
    ProgramResult r = RunProgram({"--dir", folder, "import", c.file}, dir_.path());
    ASSERT_EQ(r.code, 0) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find("quillonderbrook: " + c.added), std::string::npos) << r.err;
    // The whole output is compared with that of the first folder: the same addresses and names in
    // the same order.
    EXPECT_EQ(RunProgram({"--dir", folder, "find", "--format", "mutt", "example"}, dir_.path()).out, mutt) << c.file;
    EXPECT_EQ(RunProgram({"--dir", folder, "export", "--format", "dos"}, dir_.path()).out, cards) << c.file;
    r = RunProgram({"--dir", folder, "import", c.file}, dir_.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("quillonderbrook: " + c.again), std::string::npos) << c.file << ": " << r.err;
    // The second import must leave the count at 4, with indexes that still agree with the cards.
    EXPECT_EQ(RunProgram({"--dir", folder, "check"}, dir_.path()).out, "4 cards, no problems found\n") << c.file;
  }
}

}  // namespace
}  // namespace qb::clitest
