// LDIF entries as contacts: Thunderbird's and abook's attributes, the syntax (folding, base64,
// comments), the limits, Thunderbird's LDIF written and read back, abook reading what we write,
// and the sniffers of vCard and LDIF.
#include "formats/ldif.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qb {
namespace {

// Thunderbird's export of one card, every attribute it writes.
const std::string kThunderbird =
    "dn: cn=Ann Lee,mail=ann@example.com\n"
    "objectclass: top\nobjectclass: person\nobjectclass: organizationalPerson\n"
    "objectclass: inetOrgPerson\nobjectclass: mozillaAbPersonAlpha\n"
    "givenName: Ann\nsn: Lee\ncn: Ann Lee\nmozillaNickname: annie\n"
    "mail: ann@example.com\nmozillaSecondEmail: ann2@example.org\nmodifytimestamp: 0\n"
    "telephoneNumber: 217-555-0101\nhomePhone: +44 20 7946 0958\nfacsimileTelephoneNumber: 217-555-0102\n"
    "pager: 217-555-0104\nmobile: 217-555-0103\n"
    "mozillaHomeStreet: Home St 2\nmozillaHomeStreet2: Flat 3\nmozillaHomeLocalityName: London\n"
    "mozillaHomeState: Greater London\nmozillaHomePostalCode: SW1A 2AA\nmozillaHomeCountryName: UK\n"
    "street: Main St 1\nmozillaWorkStreet2: Suite 5\nl: Springfield\nst: IL\npostalCode: 62701\nc: USA\n"
    "title: Boss\nou: Sales\no: ACME\nmozillaWorkUrl: http://work.example.com\n"
    "mozillaHomeUrl: http://home.example.com\nbirthyear: 1980\nbirthmonth: 4\nbirthday: 01\n"
    "mozillaCustom1: c1\nmozillaCustom3: c3\ndescription:: bGluZSBvbmUKbGluZSB0d28=\n\n";

// abook 0.6's export (abook --convert --outformat ldif) of one entry.
const std::string kAbook =
    "version: 1\n"
    "dn: cn=Ann Lee,mail=ann@example.com\ncn: Ann Lee\nmail: ann@example.com\nmail: ann2@example.org\n"
    "streetaddress: Main St 1\nstreetaddress2: Suite 5\nlocality: Springfield\nst: IL\npostalcode: 62701\n"
    "countryname: USA\nhomephone: +1 217 555 0100\ntelephonenumber: 217-555-0101\n"
    "facsimiletelephonenumber: 217-555-0102\ncellphone: 217-555-0103\nxmozillanickname: annie\n"
    "homeurl: http://ann.example.com\ndescription: likes tea\nanniversary: 2001-06-02\nou: friends,work\n"
    "objectclass: top\nobjectclass: person\n\n"
    "dn:: Y249SsO8cmdlbiBNw7xsbGVyLG1haWw9akBleGFtcGxlLmRl\ncn:: SsO8cmdlbiBNw7xsbGVy\nmail: j@example.de\n"
    "objectclass: top\nobjectclass: person\n\n";

// The attributes scattered over the entry have to end up in the right parts of one contact.
// Timestamp and object classes leave neither a problem nor an extra line behind.
TEST(LdifRead, ThunderbirdsAttributes) {
  const LdifReadResult r = ReadLdif(kThunderbird);
  EXPECT_TRUE(r.problems.empty());
  ASSERT_EQ(r.contacts.size(), 1u);
  const Contact& c = r.contacts[0];
  EXPECT_EQ(c.given_name, "Ann");
  EXPECT_EQ(c.family_name, "Lee");
  EXPECT_EQ(c.formatted_name, "Ann Lee");
  EXPECT_EQ(c.nickname, "annie");
  EXPECT_EQ(c.emails, (std::vector<ContactEmail>{{"ann@example.com", "", 0}, {"ann2@example.org", "", 0}}));
  // Phones keep the order of the file. Beside the text as typed stands a form with digits only:
  // 217-555-0101 gets +1 in front, while the number starting with +44 just loses its blanks.
  EXPECT_EQ(c.phones, (std::vector<ContactPhone>{{"217-555-0101", "+12175550101", "work", 0},
                                                 {"+44 20 7946 0958", "+442079460958", "home", 0},
                                                 {"217-555-0102", "+12175550102", "fax", 0},
                                                 {"217-555-0104", "+12175550104", "pager", 0},
                                                 {"217-555-0103", "+12175550103", "cell", 0}}));
  // The work address comes first although the home lines stand first in the entry. The two street
  // lines are joined by a line break.
  EXPECT_EQ(c.addresses,
            (std::vector<ContactAddress>{
                {"work", 0, "", "", "Main St 1\nSuite 5", "Springfield", "IL", "62701", "USA", ""},
                {"home", 0, "", "", "Home St 2\nFlat 3", "London", "Greater London", "SW1A 2AA", "UK", ""}}));
  EXPECT_EQ(c.title, "Boss");
  EXPECT_EQ(c.department, "Sales");
  EXPECT_EQ(c.organization, "ACME");
  EXPECT_EQ(c.urls, (std::vector<std::string>{"http://work.example.com", "http://home.example.com"}));
  // Built from three attributes, with the month 4 padded to 04.
  EXPECT_EQ(c.birthday, "1980-04-01");
  EXPECT_EQ(c.notes, "line one\nline two");
  // Custom fields keep their own numbers: the entry has no second one, and the third is not moved
  // up.
  EXPECT_EQ(c.extra, (std::vector<std::string>{"X-CUSTOM1:c1", "X-CUSTOM3:c3"}));
}

// abook uses other attribute names for the same things, and repeats mail where Thunderbird has a
// separate attribute for the second address.
TEST(LdifRead, AbooksAttributes) {
  const LdifReadResult r = ReadLdif(kAbook);
  EXPECT_TRUE(r.problems.empty());
  ASSERT_EQ(r.contacts.size(), 2u);
  const Contact& c = r.contacts[0];
  EXPECT_EQ(c.formatted_name, "Ann Lee");
  EXPECT_EQ(c.nickname, "annie");
  EXPECT_EQ(c.EmailsInPreference(), (std::vector<std::string>{"ann@example.com", "ann2@example.org"}));
  // The order is again that of the file: home, work, fax, cell.
  ASSERT_EQ(c.phones.size(), 4u);
  EXPECT_EQ(c.phones[0].text, "+1 217 555 0100");
  EXPECT_EQ(c.phones[0].type, "home");
  EXPECT_EQ(c.phones[3].type, "cell");
  // abook's one address has no kind.
  EXPECT_EQ(c.addresses, (std::vector<ContactAddress>{
                             {"", 0, "", "", "Main St 1\nSuite 5", "Springfield", "IL", "62701", "USA", ""}}));
  EXPECT_EQ(c.urls, std::vector<std::string>{"http://ann.example.com"});
  EXPECT_EQ(c.notes, "likes tea");
  EXPECT_EQ(c.anniversary, "2001-06-02");
  EXPECT_EQ(c.department, "friends,work");
  // The second entry has its name in base64, marked by the double colon, and it decodes to UTF-8.
  EXPECT_EQ(r.contacts[1].formatted_name, "J\xC3\xBCrgen M\xC3\xBCller");
}

// One input with the names and problems expected from it. A problem does not stop the reading, so
// a case can expect both.
struct SyntaxCase {
  const char* what;
  std::string input;
  std::vector<std::string> names;  // formatted_name of each contact
  std::vector<std::string> problems;  // "line: text"
};

class LdifSyntaxTest : public testing::TestWithParam<SyntaxCase> {};

// Contacts and problems are reduced to short strings first, so that a failure prints readable
// lists. The line number in each problem is part of what is checked.
TEST_P(LdifSyntaxTest, Reads) {
  const SyntaxCase& c = GetParam();
  const LdifReadResult r = ReadLdif(c.input);
  std::vector<std::string> names, problems;
  for (const Contact& contact : r.contacts) names.push_back(contact.formatted_name);
  for (const LdifProblem& p : r.problems) problems.push_back(std::to_string(p.line) + ": " + p.text);
  EXPECT_EQ(names, c.names) << c.what;
  EXPECT_EQ(problems, c.problems) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LdifSyntaxTest,
    testing::Values(
        SyntaxCase{"empty", "", {}, {}},
        SyntaxCase{"blank lines and comments only", "\n# a comment\n\n", {}, {}},
        SyntaxCase{"folded line", "dn: cn=x\ncn: Ann\n  Lee\n", {"Ann Lee"}, {}},
        SyntaxCase{"folded base64", "dn: cn=x\ncn:: SsO8cmdl\n biBNw7xsbGVy\n", {"J\xC3\xBCrgen M\xC3\xBCller"}, {}},
        SyntaxCase{"comment continued", "# one\n two\ndn: cn=x\ncn: A\n", {"A"}, {}},
        SyntaxCase{"CRLF and a byte-order mark", "\xEF\xBB\xBF" "dn: cn=x\r\ncn: A\r\n\r\ndn: cn=y\r\ncn: B\r\n", {"A", "B"}, {}},
        SyntaxCase{"no blank line at the end", "dn: cn=x\ncn: A", {"A"}, {}},
        SyntaxCase{"several blank lines between", "dn: cn=x\ncn: A\n\n\n\ndn: cn=y\ncn: B\n", {"A", "B"}, {}},
        SyntaxCase{"names in any case, options dropped", "DN: cn=x\nCN;lang-de: A\n", {"A"}, {}},
        SyntaxCase{"display name without cn", "dn: mail=a@b\ndisplayName: A\nmail: a@b\n", {"A"}, {}},
        SyntaxCase{"Latin-1 value", "dn: cn=x\ncn: M\xFCller\n", {"M\xC3\xBCller"}, {}},
        SyntaxCase{"value by reference", "dn: cn=x\ncn: A\njpegPhoto:< file:///x.jpg\n", {"A"},
                   {"3: jpegphoto: a value by reference is not read: line skipped"}},
        SyntaxCase{"bad base64", "dn: cn=x\ncn: A\nsn:: !!\n", {"A"}, {"3: sn: not base64: line skipped"}},
        SyntaxCase{"line without a colon", "dn: cn=x\ncn: A\ngarbage\n", {"A"}, {"3: no attribute name: line skipped"}},
        SyntaxCase{"a change record", "dn: cn=x\nchangetype: modify\nreplace: cn\ncn: A\n\ndn: cn=y\nchangetype: add\ncn: B\n",
                   {"B"}, {"1: an LDIF change, not an entry: entry skipped"}},
        SyntaxCase{"an entry with nothing of a contact", "version: 1\n\ndn: o=top\nobjectclass: top\n\ndn: cn=y\ncn: B\n",
                   {"B"}, {"3: entry holds no contact: entry skipped"}},
        SyntaxCase{"binary data", std::string("dn: cn=x\0\xFF\n\x01\x02:\n", 15), {},
                   {"2: no attribute name: line skipped", "1: entry holds no contact: entry skipped"}}));

// The attributes are added to a minimal entry. Those that do not make up a birthday are expected
// in extra, under their own names.
struct DateCase {
  std::string attributes;
  std::string birthday;
  std::vector<std::string> extra;
};

class LdifBirthdayTest : public testing::TestWithParam<DateCase> {};

// Reads the entry, writes the contact and reads that again; the two contacts must be equal in
// every compared field, not just in the birthday. The card passed to the writer is empty, so it
// cannot supply anything the contact lacks.
TEST_P(LdifBirthdayTest, ReadAndWrittenBack) {
  const DateCase& c = GetParam();
  const LdifReadResult r = ReadLdif("dn: cn=x\ncn: A\n" + c.attributes);
  ASSERT_EQ(r.contacts.size(), 1u);
  EXPECT_EQ(r.contacts[0].birthday, c.birthday) << c.attributes;
  EXPECT_EQ(r.contacts[0].extra, c.extra) << c.attributes;
  const LdifReadResult back = ReadLdif(WriteLdif(r.contacts[0], CardRecord{}));
  ASSERT_EQ(back.contacts.size(), 1u);
  EXPECT_EQ(back.contacts[0], r.contacts[0]) << c.attributes;
}

// Missing parts are marked by dashes: month and day without a year give --1205, a day alone gives
// ---05. If one part is unusable, as the year "soon" is, no birthday is made and the valid day
// goes to extra with it, so that both can be written back. A year must have four digits, so 198 is
// kept as text. The anniversary has a field of its own and touches neither.
INSTANTIATE_TEST_SUITE_P(Cases, LdifBirthdayTest,
                         testing::Values(DateCase{"birthyear: 1980\nbirthmonth: 4\n", "1980-04", {}},
                                         DateCase{"birthyear: 1980\n", "1980", {}},
                                         DateCase{"birthmonth: 12\nbirthday: 5\n", "--1205", {}},
                                         DateCase{"birthmonth: 12\n", "--12", {}},
                                         DateCase{"birthday: 5\n", "---05", {}},
                                         DateCase{"birthyear: soon\nbirthday: 5\n", "",
                                                  {"X-LDIF-BIRTHYEAR:soon", "X-LDIF-BIRTHDAY:5"}},
                                         DateCase{"birthyear: 198\n", "", {"X-LDIF-BIRTHYEAR:198"}},
                                         DateCase{"anniversary: 2001-06-02\n", "", {}}));

// A member whose name includes a mail address becomes a mailto: entry. One without an address,
// like Bob, keeps its name as it stands in the file.
TEST(LdifRead, GroupsOfNames) {
  const LdifReadResult r = ReadLdif(
      "dn: cn=Team\nobjectclass: top\nobjectclass: groupOfNames\ncn: Team\n"
      "member: cn=Ann Lee,mail=ann@example.com\nmember: cn=Bob\ndescription: the team\n");
  ASSERT_EQ(r.contacts.size(), 1u);
  EXPECT_EQ(r.contacts[0].kind, "group");
  EXPECT_EQ(r.contacts[0].members, (std::vector<std::string>{"mailto:ann@example.com", "cn=Bob"}));
  EXPECT_EQ(r.contacts[0].notes, "the team");
}

TEST(LdifRead, AnEntryPastTheLimitIsSkippedAndTheNextRead) {
  const std::string input = "dn: cn=x\ncn: " + std::string(100, 'a') + "\n\ndn: cn=y\ncn: B\n\n"
                            "dn: cn=z\ncn: C\ndescription: " + std::string(30, 'b') + "\n " + std::string(40, 'c') + "\n\n"
                            "dn: cn=w\ncn: D\n";
  std::istringstream in(input);
  std::vector<LdifProblem> problems;
  // Problems go to the callback while reading goes on, and are not returned by Next.
  LdifReader reader(in, RecordLimits{.longest = 64}, [&](LdifProblem p) { problems.push_back(std::move(p)); });
  Contact c;
  std::vector<std::string> names;
  std::vector<int> lines;
  // Next passes over the entries that are too long and returns the one after them, so the loop
  // sees B and D and nothing in between.
  while (reader.Next(c)) {
    names.push_back(c.formatted_name);
    lines.push_back(reader.line());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B", "D"}));
  // After Next, line() is the line on which the returned entry starts, and it still counts the
  // lines of those skipped.
  EXPECT_EQ(lines, (std::vector<int>{4, 12}));
  EXPECT_EQ(reader.skipped(), 2);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 1);
  EXPECT_EQ(problems[0].text, "LDIF entry longer than 64 bytes: entry skipped");
  EXPECT_EQ(problems[1].line, 7);
}

// The contact that reading kThunderbird should give. The writing test compares it with that text
// in both directions, so a change to one needs the same change in the other.
Contact Rich() {
  Contact c;
  c.given_name = "Ann";
  c.family_name = "Lee";
  c.formatted_name = "Ann Lee";
  c.nickname = "annie";
  c.emails = {{"ann@example.com", "", 0}, {"ann2@example.org", "", 0}};
  c.phones = {{"217-555-0101", "+12175550101", "work", 0}, {"+44 20 7946 0958", "+442079460958", "home", 0},
              {"217-555-0102", "+12175550102", "fax", 0}, {"217-555-0104", "+12175550104", "pager", 0},
              {"217-555-0103", "+12175550103", "cell", 0}};
  // Work stands before home, the order in which the reader returns addresses. With home first, the
  // comparison after reading back would fail.
  c.addresses = {{"work", 0, "", "", "Main St 1\nSuite 5", "Springfield", "IL", "62701", "USA", ""},
                 {"home", 0, "", "", "Home St 2\nFlat 3", "London", "Greater London", "SW1A 2AA", "UK", ""}};
  c.title = "Boss";
  c.department = "Sales";
  c.organization = "ACME";
  c.urls = {"http://work.example.com", "http://home.example.com"};
  c.birthday = "1980-04-01";
  c.notes = "line one\nline two";
  c.extra = {"X-CUSTOM1:c1", "X-CUSTOM3:c3"};
  return c;
}

TEST(LdifWrite, ThunderbirdsForm) {
  const std::string out = WriteLdif(Rich(), CardRecord{});
  // As Thunderbird writes it, but for its modifytimestamp.
  std::string expected = kThunderbird;
  // The 19 characters are the attribute with its value and line break. Everything else has to
  // match to the byte, including the order of the attributes, where the home address precedes the
  // work address.
  expected.erase(expected.find("modifytimestamp: 0\n"), 19);
  // The writer pads the month to two digits, so the 13 characters of the unpadded line are
  // replaced.
  expected.replace(expected.find("birthmonth: 4"), 13, "birthmonth: 04");
  EXPECT_EQ(out, expected);
  const LdifReadResult back = ReadLdif(out);
  ASSERT_EQ(back.contacts.size(), 1u);
  EXPECT_EQ(back.contacts[0], Rich());
}

// Covers the three reasons for a changed form: letters outside ASCII, a blank at the start of a
// value, and a line that is too long.
TEST(LdifWrite, ValuesThatNeedItAreBase64AndLongLinesFolded) {
  Contact c;
  c.formatted_name = "J\xC3\xBCrgen";
  c.emails = {{"j@example.de", "", 0}};
  c.notes = std::string(100, 'x');
  c.title = " leading blank";
  c.extra = {"X-LDIF-CUSTOMATTR:kept", "X-SKYPE:not LDIF"};
  const std::string out = WriteLdif(c, CardRecord{});
  // The dn contains the name, so the ü there forces base64 as well, although the mail address in
  // it is plain.
  EXPECT_NE(out.find("dn:: Y249SsO8cmdlbixtYWlsPWpAZXhhbXBsZS5kZQ==\n"), std::string::npos) << out;
  // The break in front of the searched text ties it to the start of a line, so that part of
  // another attribute cannot match.
  EXPECT_NE(out.find("\ncn:: SsO8cmdlbg==\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\ntitle:: IGxlYWRpbmcgYmxhbms=\n"), std::string::npos) << out;
  // "description: " has 13 characters, so with 63 more the first line is 76 long. The other 37
  // follow after the blank that marks the continuation, which makes up the 100.
  EXPECT_NE(out.find("\ndescription: " + std::string(63, 'x') + "\n " + std::string(37, 'x') + "\n"), std::string::npos)
      << out;
  // The X-LDIF- prefix marks an extra line that came from LDIF: it is removed again and the name
  // written in lower case. Extra lines without it are left out.
  EXPECT_NE(out.find("\ncustomattr: kept\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKYPE"), std::string::npos) << out;
  const LdifReadResult back = ReadLdif(out);
  ASSERT_EQ(back.contacts.size(), 1u);
  EXPECT_EQ(back.contacts[0].formatted_name, c.formatted_name);
  EXPECT_EQ(back.contacts[0].notes, c.notes);
  EXPECT_EQ(back.contacts[0].title, "leading blank");  // values are read trimmed
  EXPECT_EQ(back.contacts[0].extra, std::vector<std::string>{"X-LDIF-CUSTOMATTR:kept"});
}

// The contact has nothing but an e-mail address, so given name, family name, full name and phone
// come from the card. The card's ten digits are written as (212)555-0100.
TEST(LdifWrite, WhatTheContactLacksComesFromTheCardAndGroupsAreGroupsOfNames) {
  CardRecord card;
  card.FirstName.assign("ANN");
  card.LastName.assign("LEE");
  card.Phone.assign("2125550100");
  Contact c;
  c.emails = {{"a@b.c", "", 0}};
  EXPECT_EQ(WriteLdif(c, card),
            "dn: cn=ANN LEE,mail=a@b.c\nobjectclass: top\nobjectclass: person\nobjectclass: organizationalPerson\n"
            "objectclass: inetOrgPerson\nobjectclass: mozillaAbPersonAlpha\ngivenName: ANN\nsn: LEE\ncn: ANN LEE\n"
            "mail: a@b.c\ntelephoneNumber: (212)555-0100\n\n");
  Contact group;
  group.kind = "group";
  group.formatted_name = "Team, East";
  // A mailto: member is written as mail=, any other as uid=, because a member has to be a
  // distinguished name.
  group.members = {"mailto:a@b.c", "urn:uuid:1"};
  const std::string out = WriteLdif(group, CardRecord{});
  // The comma would separate two parts of the dn, so it is escaped there with a backslash. In cn,
  // an ordinary value, it stays as it is.
  EXPECT_EQ(out, "dn: cn=Team\\, East\nobjectclass: top\nobjectclass: groupOfNames\ncn: Team, East\n"
                 "member: mail=a@b.c\nmember: uid=urn:uuid:1\n\n");
  const LdifReadResult back = ReadLdif(out);
  ASSERT_EQ(back.contacts.size(), 1u);
  EXPECT_TRUE(back.contacts[0].is_group());
  EXPECT_EQ(back.contacts[0].members[0], "mailto:a@b.c");
}

// The start of a file and the answer of each sniffer to it. Both can be false, as for CSV.
struct SniffCase {
  const char* what;
  std::string head;
  bool vcard;
  bool ldif;
};

class SniffTest : public testing::TestWithParam<SniffCase> {};

// Each head goes to both sniffers, so a text claimed by the wrong one fails too.
TEST_P(SniffTest, Tells) {
  const SniffCase& c = GetParam();
  EXPECT_EQ(LooksLikeVCard(c.head), c.vcard) << c.what;
  EXPECT_EQ(LooksLikeLdif(c.head), c.ldif) << c.what;
}

// A head may stop anywhere: the LDIF samples are cut after 100 and 40 characters, in the middle of
// an entry, and must still be recognised. A vCard needs its whole first line, though, and that has
// to be the first text after a mark and blank space. For LDIF, dn needs its colon, which tells it
// from a CSV column of that name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SniffTest,
    testing::Values(SniffCase{"vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\n", true, false},
                    SniffCase{"vCard in lower case after blank lines and a mark", "\xEF\xBB\xBF\r\n\r\n  begin:vcard\n", true, false},
                    SniffCase{"vCard cut short", "BEGIN:VCA", false, false},
                    SniffCase{"Thunderbird's LDIF", kThunderbird.substr(0, 100), false, true},
                    SniffCase{"abook's LDIF", kAbook.substr(0, 40), false, true},
                    SniffCase{"LDIF after comments", "# exported\n continued\n\nversion: 1\ndn:: Y249", false, true},
                    SniffCase{"CSV", "First Name,Last Name,E-mail Address\n", false, false},
                    SniffCase{"CSV naming a dn column", "dn,cn\n", false, false},
                    SniffCase{"empty", "", false, false},
                    SniffCase{"text mentioning BEGIN:VCARD", "notes\nBEGIN:VCARD\n", false, false}));

// abook reads what we write, and we read what abook writes.
bool HaveAbook() { return std::system("command -v abook >/dev/null 2>&1") == 0; }

// Runs a shell command inside dir and returns what it printed. HOME points there too, so the
// user's own abook files play no part. After 30 seconds timeout ends the command, which then
// counts as a failure. The directory is put in single quotes, so its path must not contain one. A
// failure is recorded with EXPECT, so the output is returned even then.
std::string RunIn(const std::string& dir, const std::string& command) {
  // Error output goes into the same file as the normal output, so a message from abook also ends
  // up in the text the tests search or parse.
  const std::string line = "cd '" + dir + "' && HOME='" + dir + "' timeout 30 " + command + " > out.txt 2>&1";
  const int status = std::system(line.c_str());
  std::ifstream f(dir + "/out.txt");
  std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The status is that of a shell: it has to have exited by itself, and with code 0. If cd fails,
  // the command is not run and the code is not 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
  return out;
}

TEST(LdifPeers, AbookReadsWhatWeWrite) {
  // Without abook the test is skipped and does not fail.
  if (!HaveAbook()) GTEST_SKIP() << "abook is not installed (scripts/deps.sh installs it)";
  TempDir tmp;
  Contact accented = Rich();
  accented.formatted_name = "J\xC3\xBCrgen M\xC3\xBCller";
  accented.emails = {{"j@example.de", "", 0}};
  // The stream is a temporary, destroyed at the end of this statement, so the file is closed and
  // complete before abook opens it. Two entries can simply follow each other because each one ends
  // with a blank line.
  std::ofstream(tmp.path() / "a.ldif", std::ios::binary) << WriteLdif(Rich(), CardRecord{}) << WriteLdif(accented, CardRecord{});
  const std::string out =
      RunIn(tmp.path().string(), "abook --convert --informat ldif --infile a.ldif --outformat abook --outfile -");
  // Lines are searched for singly, so their order and any others abook adds do not matter. The
  // break at the end makes sure the value stops there. abook's plain "phone" is the home number.
  for (const char* line : {"name=Ann Lee\n", "email=ann@example.com,ann2@example.org\n", "phone=+44 20 7946 0958\n",
                           "workphone=217-555-0101\n", "fax=217-555-0102\n", "mobile=217-555-0103\n", "nick=annie\n",
                           "name=J\xC3\xBCrgen M\xC3\xBCller\n", "email=j@example.de\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
}

TEST(LdifPeers, WeReadWhatAbookWrites) {
  if (!HaveAbook()) GTEST_SKIP() << "abook is not installed (scripts/deps.sh installs it)";
  TempDir tmp;
  // A small address book in abook's own format, with one full entry and one holding just a name
  // and an address.
  std::ofstream(tmp.path() / "book") << "[format]\nprogram=abook\nversion=0.6.1\n\n"
                                        "[0]\nname=Ann Lee\nemail=ann@example.com,ann2@example.org\naddress=Main St 1\n"
                                        "city=Springfield\nstate=IL\nzip=62701\nphone=+1 217 555 0100\nmobile=217-555-0103\n"
                                        "nick=annie\nnotes=likes tea\n\n[1]\nname=J\xC3\xBCrgen\nemail=j@example.de\n";
  const std::string out =
      RunIn(tmp.path().string(), "abook --convert --informat abook --infile book --outformat ldif --outfile -");
  const LdifReadResult r = ReadLdif(out);
  // The message is put together only if the check fails, and then there is a first problem to
  // show.
  EXPECT_TRUE(r.problems.empty()) << r.problems[0].text;
  ASSERT_EQ(r.contacts.size(), 2u) << out;
  const Contact& c = r.contacts[0];
  EXPECT_EQ(c.formatted_name, "Ann Lee");
  EXPECT_EQ(c.EmailsInPreference(), (std::vector<std::string>{"ann@example.com", "ann2@example.org"}));
  ASSERT_EQ(c.addresses.size(), 1u);
  // With a single street line no break is added at the end.
  EXPECT_EQ(c.addresses[0].street, "Main St 1");
  EXPECT_EQ(c.addresses[0].postcode, "62701");
  ASSERT_EQ(c.phones.size(), 2u);
  // phone comes first and mobile second, so the cell number has index 1. The size check above
  // guards the access.
  EXPECT_EQ(c.phones[1].type, "cell");
  EXPECT_EQ(c.nickname, "annie");
  EXPECT_EQ(c.notes, "likes tea");
  // The accented name has to survive both programs, in whatever form abook writes it to the file.
  EXPECT_EQ(r.contacts[1].formatted_name, "J\xC3\xBCrgen");
}

}  // namespace
}  // namespace qb
