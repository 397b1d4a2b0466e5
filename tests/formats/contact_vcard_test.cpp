// Contacts from vCards and back: what each property gives, what is kept as an extra, what the
// card fills in, the 3.0 and 4.0 forms, and a round trip that keeps every property.
#include "formats/contact_vcard.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/vcard_card.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

const std::string kB = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
const std::string kB4 = "BEGIN:VCARD\r\nVERSION:4.0\r\n";
const std::string kE = "END:VCARD\r\n";

// Expects exactly one card. When there is none it returns an empty contact, so the checks that
// follow fail with a message instead of reaching past the end of the list.
Contact Read(const std::string& text) {
  const VCardReadResult r = ReadVCards(text);
  EXPECT_EQ(r.cards.size(), 1u) << text;
  return r.cards.empty() ? Contact{} : ContactOfVCard(r.cards[0]);
}

TEST(ContactOfVCard, EveryFieldOfARichCard) {
  // Several properties come twice or hold escaped separators on purpose. A backslash before a
  // comma makes the comma part of the text, while a bare comma or semicolon separates.
  const Contact c = Read(kB +
                         "FN:Dr. Ann B. Lee\r\nN:Lee;Ann;B.;Dr.;PhD\r\nNICKNAME:Annie,Lee\r\n"
                         "ORG:ACME\\, Inc.;Sales;East\r\nTITLE:Boss\r\n"
                         "EMAIL;TYPE=INTERNET,WORK;TYPE=pref:ann@example.com\r\nEMAIL:mailto:ann@home.example\r\n"
                         "TEL;TYPE=WORK,VOICE:+44 20 7946 0958\r\nTEL;TYPE=cell;PREF=2:(212) 555-0100\r\n"
                         "ADR;TYPE=home:PO 1;Flat 2;1 Main St\\nBack door;Springfield;IL;62701;USA\r\n"
                         "BDAY:1980-04-01\r\nX-ANNIVERSARY:2001-06-02\r\nURL:http://ann.example.com\r\n"
                         "NOTE:line one\\nline two\r\nNOTE:more\r\nCATEGORIES:friends,work\\, old\r\nCATEGORIES:golf\r\n"
                         "UID:u-1\r\nREV:2027-01-04T12:00:00Z\r\nX-QUILLONDERBROOK-CODE:A\r\nX-QUILLONDERBROOK-TAG:1\r\n"
                         "X-SKYPE;TYPE=work:ann.lee\r\nFN:Second name\r\n" +
                         kE);
  EXPECT_EQ(c.formatted_name, "Dr. Ann B. Lee");
  EXPECT_EQ(c.family_name, "Lee");
  EXPECT_EQ(c.given_name, "Ann");
  EXPECT_EQ(c.additional_names, "B.");
  EXPECT_EQ(c.honorific_prefix, "Dr.");
  EXPECT_EQ(c.honorific_suffix, "PhD");
  // Kept as one text with its comma, unlike the categories, which are split into a list.
  EXPECT_EQ(c.nickname, "Annie,Lee");
  EXPECT_EQ(c.organization, "ACME, Inc.");
  // The first part of ORG is the organization; the parts after it are joined again with their
  // semicolon.
  EXPECT_EQ(c.department, "Sales;East");
  EXPECT_EQ(c.title, "Boss");
  // INTERNET is dropped from the type and "pref" becomes the number 1, with 0 for no preference.
  // The mailto: in front of the second address is removed.
  EXPECT_EQ(c.emails, (std::vector<ContactEmail>{{"ann@example.com", "work", 1}, {"ann@home.example", "", 0}}));
  // Each number is held as written and, beside it, in international form with only a plus and
  // digits. The second has no country code and is given +1. VOICE stays as a type, in small
  // letters.
  EXPECT_EQ(c.phones, (std::vector<ContactPhone>{{"+44 20 7946 0958", "+442079460958", "work,voice", 0},
                                                 {"(212) 555-0100", "+12125550100", "cell", 2}}));
  ASSERT_EQ(c.addresses.size(), 1u);
  // The values are type, preference, post office box, extended address, street, city, state,
  // postal code, country and label. The \n inside the street becomes a real line break.
  EXPECT_EQ(c.addresses[0], (ContactAddress{"home", 0, "PO 1", "Flat 2", "1 Main St\nBack door", "Springfield", "IL",
                                            "62701", "USA", ""}));
  EXPECT_EQ(c.birthday, "1980-04-01");
  EXPECT_EQ(c.anniversary, "2001-06-02");
  EXPECT_EQ(c.urls, std::vector<std::string>{"http://ann.example.com"});
  // A second NOTE is appended on a new line.
  EXPECT_EQ(c.notes, "line one\nline two\nmore");
  // The bare comma splits and the escaped one does not, so "work, old" is one category. The second
  // CATEGORIES property adds to the same list.
  EXPECT_EQ(c.categories, (std::vector<std::string>{"friends", "work, old", "golf"}));
  EXPECT_EQ(c.uid, "u-1");
  EXPECT_EQ(c.revision, "2027-01-04T12:00:00Z");
  // The code and tag are the card's; a property with no field, and a second FN, are extras.
  EXPECT_EQ(c.extra, (std::vector<std::string>{"X-SKYPE;TYPE=work:ann.lee", "FN:Second name"}));
}

// A plain function pointer turns the part under test into one string, so a single table can cover
// phones, addresses, groups and extras.
struct FieldCase {
  const char* what;
  std::string vcard;
  std::string (*field)(const Contact&);
  std::string expected;
};

class ContactFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(ContactFieldTest, Reads) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(c.field(Read(c.vcard)), c.expected) << c.what;
}

// Gives text, a bar, then the international form. "-" means no phone was read, which differs from
// a phone without an international form, such as "020 7946 0958|".
std::string Phone0(const Contact& c) { return c.phones.empty() ? "-" : c.phones[0].text + "|" + c.phones[0].international; }
// Lists every address and not just the first, so a case shows which one received the label and
// whether a further one was made.
std::string Label0(const Contact& c) {
  std::string out;
  for (const auto& a : c.addresses) out += "[" + a.type + ":" + a.street + ":" + a.label + "]";
  return out;
}
std::string Kind(const Contact& c) {
  std::string out = c.kind;
  for (const auto& m : c.members) out += " " + m;
  return out;
}
std::string Email0(const Contact& c) { return c.emails.empty() ? "-" : c.emails[0].address + "|" + c.emails[0].type + "|" + std::to_string(c.emails[0].pref); }
std::string Extras(const Contact& c) {
  std::string out;
  for (const auto& e : c.extra) out += e + "|";
  return out;
}

// An extension joins the text but not the international form. A LABEL property goes to the address
// of its type, or to the one sharing its group prefix, as with item1; with no address to go to, it
// makes one that holds only the label. The kind is read in small letters whichever property
// carries it. In extras a property name is put in capitals, as X-ABLABEL shows, while group and
// value stay as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContactFieldTest,
    testing::Values(
        FieldCase{"4.0 tel URI with an extension", kB4 + "TEL;VALUE=uri;TYPE=work:tel:+1-201-555-0123;ext=456\r\n" + kE,
                  Phone0, "+1-201-555-0123 ext. 456|+12015550123"},
        FieldCase{"4.0 tel URI", kB4 + "TEL;VALUE=uri:tel:+44-20-7946-0958\r\n" + kE, Phone0, "+44-20-7946-0958|+442079460958"},
        FieldCase{"national number has no international form", kB + "TEL:020 7946 0958\r\n" + kE, Phone0, "020 7946 0958|"},
        FieldCase{"2.1 bare types and quoted-printable",
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;INTERNET;PREF:a@b.c\r\nEND:VCARD\r\n", Email0, "a@b.c||1"},
        FieldCase{"4.0 PREF", kB4 + "EMAIL;TYPE=home;PREF=3:x@y.z\r\n" + kE, Email0, "x@y.z|home|3"},
        FieldCase{"4.0 LABEL parameter", kB4 + "ADR;TYPE=work;LABEL=\"Main St 1, Suite 5\":;;Main St 1;;;;\r\n" + kE,
                  Label0, "[work:Main St 1:Main St 1, Suite 5]"},
        FieldCase{"3.0 LABEL property finds the address of its type",
                  kB + "ADR;TYPE=home:;;A;;;;\r\nADR;TYPE=work:;;B;;;;\r\nLABEL;TYPE=work:B\\nTown\r\n" + kE, Label0,
                  "[home:A:][work:B:B\nTown]"},
        FieldCase{"3.0 LABEL property of a group", kB + "ADR:;;A;;;;\r\nitem1.ADR:;;B;;;;\r\nitem1.LABEL:L\r\n" + kE, Label0,
                  "[:A:][:B:L]"},
        FieldCase{"3.0 LABEL property without an address", kB + "LABEL;TYPE=home:Somewhere\r\n" + kE, Label0,
                  "[home::Somewhere]"},
        FieldCase{"4.0 group", kB4 + "KIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:a\r\nMEMBER:mailto:b@c.d\r\n" + kE, Kind,
                  "group urn:uuid:a mailto:b@c.d"},
        FieldCase{"3.0 group of the address book server",
                  kB + "X-ADDRESSBOOKSERVER-KIND:GROUP\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:a\r\n" + kE, Kind, "group urn:uuid:a"},
        FieldCase{"a photo and a grouped label stay whole",
                  kB + "PHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n" + kE, Extras,
                  "PHOTO;ENCODING=b;TYPE=JPEG:AAAA|item1.X-ABLABEL:_$!<Other>!$_|"}));

// The names of the properties of a card, sorted.
std::vector<std::string> Names(const VCard& v) {
  // Names that repeat are kept, so losing one of two EMAIL properties shows, whereas a different
  // order does not.
  std::vector<std::string> out;
  for (const auto& p : v.properties) out.push_back(p.name);
  std::sort(out.begin(), out.end());
  return out;
}

// Chosen so that the forms that differ between versions occur: a preference, a number with a
// country code and one without, a label as parameter and one as property, an anniversary and an
// embedded photo. Three tests below start from it.
const std::string kRich = kB +
                          "FN:Ann Lee\r\nN:Lee;Ann;;;\r\nNICKNAME:Annie\r\nORG:ACME;Sales\r\nTITLE:Boss\r\n"
                          "EMAIL;TYPE=work,pref:ann@example.com\r\nEMAIL;TYPE=home:ann@home.example\r\n"
                          "TEL;TYPE=work:+44 20 7946 0958\r\nTEL;TYPE=cell:(212)555-0100\r\n"
                          "ADR;TYPE=work;LABEL=\"Main St 1, Suite 5\":;Suite 5;Main St 1;London;;SW1A 2AA;UK\r\n"
                          "ADR;TYPE=home:;;2 Side St;Austin;TX;78701;\r\nLABEL;TYPE=home:2 Side St\\nAustin\r\n"
                          "BDAY:1980-04-01\r\nX-ANNIVERSARY:2001-06-02\r\nURL:http://a.example\r\nNOTE:one\\ntwo\r\n"
                          "CATEGORIES:friends,golf\r\nX-SKYPE:ann.lee\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\n"
                          "X-QUILLONDERBROOK-CODE:A\r\nX-QUILLONDERBROOK-TAG:1\r\nUID:u-1\r\nREV:2027-01-04T12:00:00Z\r\n" +
                          kE;

TEST(VCardOfContact, ARoundTripKeepsEveryProperty) {
  const VCard in = ReadVCards(kRich).cards.at(0);
  const Contact contact = ContactOfVCard(in);
  // The code and tag are held by the card and not by the contact, so writing needs both to give
  // every property back.
  const CardRecord card = CardOfVCard(in).card;
  const VCard out = VCardOfContact(contact, card, VCardVersion::k30);
  EXPECT_EQ(Names(out), Names(in));
  const VCard again = ReadVCards(WriteVCard(out, VCardVersion::k30)).cards.at(0);
  // Stronger than the names above: after writing and reading again, every field must be equal, the
  // extras included.
  EXPECT_EQ(ContactOfVCard(again), contact);
  // The label of a line is the ADR's parameter, quoted; one of two lines a LABEL property.
  std::string text;
  // One property to a line, so a search that begins and ends with \n matches a whole line and not
  // a part of one.
  for (const auto& p : out.properties) text += ContentLine(p) + "\n";
  EXPECT_NE(text.find("\nADR;TYPE=work;LABEL=\"Main St 1, Suite 5\":;Suite 5;Main St 1;London;;SW1A 2AA;UK\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nLABEL;TYPE=home:2 Side St\\nAustin\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nX-QUILLONDERBROOK-CODE:A\nX-QUILLONDERBROOK-TAG:1\n"), std::string::npos) << text;
}

// Checks the forms that change from 3.0 to 4.0 and then that reading them gives the same contact
// again.
TEST(VCardOfContact, FourPointZeroForms) {
  const VCard in = ReadVCards(kRich).cards.at(0);
  const Contact contact = ContactOfVCard(in);
  const std::string text = WriteVCard(VCardOfContact(contact, CardOfVCard(in).card, VCardVersion::k40), VCardVersion::k40);
  // The preference leaves TYPE for PREF=1. The number with a plus becomes a tel URI with hyphens
  // for spaces, while the one without stays text. The label's line break is written ^n inside the
  // parameter, and the photo becomes a data URI.
  for (const char* line : {"VERSION:4.0\r\n", "EMAIL;TYPE=work;PREF=1:ann@example.com\r\n",
                           "TEL;TYPE=work;VALUE=uri:tel:+44-20-7946-0958\r\n", "TEL;TYPE=cell:(212)555-0100\r\n",
                           "ADR;TYPE=home;LABEL=2 Side St^nAustin:;;2 Side St;Austin;TX;78701;\r\n",
                           "ANNIVERSARY:2001-06-02\r\n", "PHOTO:data:image/jpeg;base64,AAAA\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // The old forms must be gone and not just joined by new ones, or a reader would meet the
  // preference or the label twice.
  EXPECT_EQ(text.find("TYPE=pref"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\nLABEL"), std::string::npos) << text;
  // Read back, the contact is the same but for the number and the photo written as URIs.
  Contact back = ContactOfVCard(ReadVCards(text).cards.at(0));
  ASSERT_EQ(back.phones.size(), 2u);
  EXPECT_EQ(back.phones[0].text, "+44-20-7946-0958");
  // The spaces came back as hyphens, but the international form is the same.
  EXPECT_EQ(back.phones[0].international, "+442079460958");
  // The two known differences, checked by now, are set back to the original values so that one
  // comparison covers everything else.
  back.phones[0].text = contact.phones[0].text;
  EXPECT_EQ(back.extra, (std::vector<std::string>{"X-SKYPE:ann.lee", "PHOTO:data:image/jpeg;base64,AAAA"}));
  back.extra = contact.extra;
  EXPECT_EQ(back, contact);
}

TEST(VCardOfContact, AGroupIsKindGroupInEitherVersion) {
  Contact group;
  group.kind = "group";
  group.formatted_name = "Team";
  group.members = {"urn:uuid:a", "urn:uuid:b"};
  group.uid = "g-1";
  // An empty card, so nothing in the output can come from it.
  const CardRecord card;
  EXPECT_EQ(WriteVCard(VCardOfContact(group, card, VCardVersion::k40), VCardVersion::k40),
            kB4 + "KIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:a\r\nMEMBER:urn:uuid:b\r\nUID:g-1\r\n" + kE);
  // Version 3.0 requires an N property, so an empty one is written for the group; 4.0 does
  // without. Kind and members go under the X-ADDRESSBOOKSERVER names here, and reading turns them
  // back into the same fields.
  EXPECT_EQ(WriteVCard(VCardOfContact(group, card, VCardVersion::k30), VCardVersion::k30),
            kB + "X-ADDRESSBOOKSERVER-KIND:group\r\nFN:Team\r\nN:;;;;\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:a\r\n"
                 "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:b\r\nUID:g-1\r\n" +
                 kE);
  EXPECT_EQ(ContactOfVCard(ReadVCards(WriteVCard(VCardOfContact(group, card, VCardVersion::k30))).cards.at(0)), group);
}

// The first half writes a contact that holds little more than an e-mail address, so names,
// address, phone and note are filled from the card. The second half gives the contact its own
// values and expects those instead.
TEST(VCardOfContact, WhatTheContactLacksComesFromTheCard) {
  CardRecord card;
  card.FirstName.assign("ANN");
  card.LastName.assign("LEE");
  card.Company.assign("ACME");
  card.Address1.assign("1 MAIN ST");
  card.Address2.assign("SUITE 5");
  card.City.assign("AUSTIN");
  card.State.assign("TX");
  // Nine digits are written as 78701-1234, and the ten digits of the phone as (212)555-0100.
  card.ZipCode.assign("787011234");
  card.Phone.assign("2125550100");
  card.Note1.assign("ONE");
  // The second note line is left empty and still keeps its place: the NOTE has a blank line
  // between ONE and THREE.
  card.Note3.assign("THREE");
  card.Code.assign("A");
  Contact c;
  c.uid = "u-2";
  c.emails = {{"ann@example.com", "", 0}};
  // The text that the card's capitals stand for, filed under the name of the card's member. It is
  // written in place of LEE, in FN as well as in N.
  c.originals["LastName"] = "Lée";
  EXPECT_EQ(WriteVCard(VCardOfContact(c, card, VCardVersion::k30), VCardVersion::k30),
            kB + "FN:ANN Lée\r\nN:Lée;ANN;;;\r\nORG:ACME\r\nEMAIL:ann@example.com\r\nTEL:(212)555-0100\r\n"
                 "ADR:;;1 MAIN ST\\nSUITE 5;AUSTIN;TX;78701-1234;\r\nNOTE:ONE\\n\\nTHREE\r\n"
                 "X-QUILLONDERBROOK-CODE:A\r\nUID:u-2\r\n" +
                 kE);
  // What the contact holds wins over the card.
  c.given_name = "Ann";
  // The contact's own field wins over the card's LEE and over the original text set above.
  c.family_name = "Lee";
  c.phones = {{"+44 20 7946 0958", "+442079460958", "work", 0}};
  // Replaces the card's note lines and is not added to them; the search below, with a line end on
  // both sides, would miss a longer note.
  c.notes = "whole notes";
  const std::string text = WriteVCard(VCardOfContact(c, card, VCardVersion::k30));
  EXPECT_NE(text.find("\r\nN:Lee;Ann;;;\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nTEL;TYPE=work:+44 20 7946 0958\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nNOTE:whole notes\r\n"), std::string::npos) << text;
}

// One input with the result expected in each version. The input may be in either form, so each
// case tests one real conversion or none, plus that a line already in the wanted form is left
// alone.
struct VersionCase {
  const char* what;
  std::string line;  // a content line in either version's form
  std::string v30;
  std::string v40;
};

class ToVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(ToVersionTest, Converts) {
  const VersionCase& c = GetParam();
  // Each version starts from a fresh property made from the same line, so the result for 4.0 does
  // not depend on the conversion to 3.0.
  for (auto [version, expected] : {std::pair{VCardVersion::k30, c.v30}, std::pair{VCardVersion::k40, c.v40}}) {
    VCard v;
    v.properties.push_back(PropertyOfContentLine(c.line));
    ToVersion(v, version);
    EXPECT_EQ(ContentLine(v.properties[0]), expected) << c.what;
    // Again changes nothing.
    ToVersion(v, version);
    EXPECT_EQ(ContentLine(v.properties[0]), expected) << c.what;
  }
}

// Only a preference of 1 has a TYPE=pref form, so PREF=2 stays a parameter even in 3.0. A number
// becomes a URI only when it begins with a plus. An embedded photo changes between ENCODING=b with
// TYPE=JPEG and a data URI of image/jpeg, while a photo given by link is the same in both. Unknown
// properties pass through.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToVersionTest,
    testing::Values(
        VersionCase{"preference", "EMAIL;TYPE=work,pref:a@b.c", "EMAIL;TYPE=work,pref:a@b.c", "EMAIL;TYPE=work;PREF=1:a@b.c"},
        VersionCase{"a lower preference", "EMAIL;PREF=2:a@b.c", "EMAIL;PREF=2:a@b.c", "EMAIL;PREF=2:a@b.c"},
        VersionCase{"global number", "TEL:+1 212 555 0100", "TEL:+1 212 555 0100", "TEL;VALUE=uri:tel:+1-212-555-0100"},
        VersionCase{"local number", "TEL:555-0100", "TEL:555-0100", "TEL:555-0100"},
        VersionCase{"tel URI with extension", "TEL;VALUE=uri:tel:+1-212-555-0100;ext=7", "TEL:+1-212-555-0100 ext. 7",
                    "TEL;VALUE=uri:tel:+1-212-555-0100;ext=7"},
        VersionCase{"photo", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA", "PHOTO;ENCODING=b;TYPE=JPEG:AAAA",
                    "PHOTO:data:image/jpeg;base64,AAAA"},
        VersionCase{"4.0 photo", "PHOTO:data:image/png;base64,BBBB", "PHOTO;ENCODING=b;TYPE=PNG:BBBB",
                    "PHOTO:data:image/png;base64,BBBB"},
        VersionCase{"photo by link", "PHOTO;VALUE=uri:http://x/y.jpg", "PHOTO;VALUE=uri:http://x/y.jpg",
                    "PHOTO;VALUE=uri:http://x/y.jpg"},
        VersionCase{"kind", "KIND:group", "X-ADDRESSBOOKSERVER-KIND:group", "KIND:group"},
        VersionCase{"anniversary", "X-ANNIVERSARY:2001-06-02", "X-ANNIVERSARY:2001-06-02", "ANNIVERSARY:2001-06-02"},
        VersionCase{"anything else", "X-SKYPE;TYPE=work:ann", "X-SKYPE;TYPE=work:ann", "X-SKYPE;TYPE=work:ann"}));

// `written` is just what follows the equals sign, with the quotes when there are any.
struct ParameterCase {
  VCardParameter parameter;
  std::string written;
};

class ParameterValueTest : public testing::TestWithParam<ParameterCase> {};

// Reads the value back in two ways, as a single content line and as part of a whole card, because
// both must undo the quoting and the caret escapes.
TEST_P(ParameterValueTest, QuotesWhatNeedsIt) {
  const ParameterCase& c = GetParam();
  EXPECT_EQ(ParameterValue(c.parameter), c.written);
  // And reads back as it was.
  const VCardProperty p = PropertyOfContentLine("X;" + c.parameter.name + "=" + c.written + ":v");
  // A comma, semicolon or colon that was not protected could split the value or end it early, so
  // the count is checked before the first parameter is used.
  ASSERT_EQ(p.parameters.size(), 1u);
  EXPECT_EQ(p.parameters[0].value, c.parameter.value);
  const VCardReadResult r = ReadVCards(kB + "X;" + c.parameter.name + "=" + c.written + ":v\r\n" + kE);
  ASSERT_EQ(r.cards.size(), 1u);
  EXPECT_EQ(r.cards[0].properties.at(0).parameters.at(0).value, c.parameter.value);
}

// A comma, colon or semicolon puts the value in quotes, except that the comma in TYPE separates
// two types and must stay bare. Quotes cannot protect a line break or a quote, which become ^n and
// ^'. The caret of a literal ^n is doubled, or it would read back as a line break; in a^b it needs
// no escape, since ^b means nothing special.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterValueTest,
    testing::Values(ParameterCase{{"LABEL", "Main St 1, Suite 5"}, "\"Main St 1, Suite 5\""},
                    ParameterCase{{"LABEL", "a:b"}, "\"a:b\""}, ParameterCase{{"LABEL", "a;b"}, "\"a;b\""},
                    ParameterCase{{"TYPE", "work,voice"}, "work,voice"}, ParameterCase{{"LABEL", "plain"}, "plain"},
                    ParameterCase{{"LABEL", "line\nnext"}, "line^nnext"},
                    ParameterCase{{"LABEL", "say \"hi\", ^n"}, "\"say ^'hi^', ^^n\""},
                    ParameterCase{{"LABEL", "a^b"}, "a^b"}));

// python3-vobject reads a label with a comma as one value, and the rest of what 3.0 writes.
TEST(VCardOfContact, VobjectReadsTheLabelAsOneValue) {
  // The import is tried first, so a machine without Python or the module skips the test instead of
  // failing it.
  if (std::system("/usr/bin/python3 -c 'import vobject' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-vobject is not installed";
  TempDir tmp;
  const VCard in = ReadVCards(kRich).cards.at(0);
  // Binary mode keeps the CRLF line ends as written. The stream is a temporary, closed at the end
  // of the statement, so the file is complete before the script opens it.
  std::ofstream(tmp.path() / "a.vcf", std::ios::binary)
      << WriteVCard(VCardOfContact(ContactOfVCard(in), CardOfVCard(in).card, VCardVersion::k30), VCardVersion::k30);
  // The script puts a bar for the line break in the label and sorts the addresses, so its output
  // is three lines that do not depend on the order of the properties.
  std::ofstream(tmp.path() / "read.py") << "import vobject\n"
                                            "c = vobject.readOne(open('a.vcf', encoding='utf-8').read())\n"
                                            "print(c.adr.params['LABEL'])\n"
                                            "print(c.label.value.replace('\\n', '|'))\n"
                                            "print(sorted(e.value for e in c.email_list))\n";
  // The change of folder lets the script and its output use bare file names. Error output goes to
  // the same file, so a Python traceback appears in the failure message.
  const std::string command = "cd '" + tmp.path().string() + "' && /usr/bin/python3 read.py > out.txt 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream f(tmp.path() / "out.txt");
  const std::string out((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The value from system is a wait status: WEXITSTATUS means something only once WIFEXITED holds,
  // so the two are tested in this order.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  // A list of one element on the first line proves that the quoted comma did not split the label
  // in two.
  EXPECT_EQ(out, "['Main St 1, Suite 5']\n2 Side St|Austin\n['ann@example.com', 'ann@home.example']\n");
}

}  // namespace
}  // namespace qb
