// vCards as cards and cards as vCards: which property feeds which member, the text rules of the
// card form, and the merge that keeps what a card cannot hold.
#include "formats/vcard_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>


namespace qb {
namespace {

// Reads a text that must hold exactly one card. The empty card returned when there is none keeps
// the index in range; a fatal ASSERT cannot be used in a function that returns a value.
VCard One(const std::string& text) {
  const VCardReadResult r = ReadVCards(text);
  EXPECT_EQ(r.cards.size(), 1u) << text;
  return r.cards.empty() ? VCard{} : r.cards[0];
}

// The body's last line must end in \r\n, or END:VCARD would be joined to it.
std::string V3(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n"; }

// The members of a card as one line, "|" between them, the tag mark last.
std::string Members(const CardRecord& c) {
  // Fourteen values with thirteen bars, so an empty member still holds its place: three bars at
  // the start mean no first name, last name or company.
  return c.FirstName.str() + "|" + c.LastName.str() + "|" + c.Company.str() + "|" + c.Address1.str() + "|" +
         c.Address2.str() + "|" + c.City.str() + "|" + c.State.str() + "|" + c.ZipCode.str() + "|" + c.Phone.str() +
         "|" + c.Note1.str() + "|" + c.Note2.str() + "|" + c.Note3.str() + "|" + c.Code.str() + "|" +
         std::to_string(c.TagMark);
}

struct MapCase {
  const char* what;
  std::string vcard;
  std::string members;
};

class VCardToCardTest : public testing::TestWithParam<MapCase> {};

TEST_P(VCardToCardTest, Stores) {
  EXPECT_EQ(Members(CardOfVCard(One(GetParam().vcard)).card), GetParam().members) << GetParam().what;
}

// A formatted name without N splits at its last blank, unless it reads as a company, as "ACME
// Corp." does. Street lines after the first share Address2, joined by a comma. Preference decides
// only among phones that fit the card, so a PREF=1 London number gives way to +1 212 555 0100, and
// a preferred fax gives way to the cell. In the last row the C of \x90\x43OLE is escaped because a
// plain C would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, VCardToCardTest,
    testing::Values(
        MapCase{"names and company", V3("N:Adams;Ann;;;\r\nFN:Ann Adams\r\nORG:Acme\\, Inc.;Sales\r\n"),
                "ANN|ADAMS|ACME, INC.|||||||||||0"},
        MapCase{"formatted name only", V3("FN:Jean Paul Sartre\r\n"), "JEAN PAUL|SARTRE||||||||||||0"},
        MapCase{"formatted name that is the company", V3("FN:Acme\r\nORG:Acme\r\n"), "||ACME|||||||||||0"},
        MapCase{"address with two street lines",
                V3("ADR;TYPE=work:;Suite 5;1 Main St\\nBuilding B\\nRear;Boston;MA;02110-1234;USA\r\n"),
                "|||1 MAIN ST|BUILDING B, REAR|BOSTON|MA|021101234||||||0"},
        MapCase{"preferred address of two", V3("ADR:;;1 Home Rd;Lee;NH;03824;\r\nADR;TYPE=work,pref:;;2 Work St;Dover;NH;03820;\r\n"),
                "|||2 WORK ST||DOVER|NH|03820||||||0"},
        MapCase{"PREF=1 beats a later TYPE-less number", V3("TEL:111 222 3333\r\nTEL;PREF=1:(212) 555-0100\r\n"),
                "||||||||2125550100|||||0"},
        MapCase{"fax only when nothing else", V3("TEL;TYPE=fax,pref:2125550199\r\nTEL;TYPE=cell:+1 617.555.0123\r\n"),
                "||||||||6175550123|||||0"},
        MapCase{"tel uri of 4.0", "BEGIN:VCARD\r\nVERSION:4.0\r\nTEL;VALUE=uri;TYPE=voice:tel:+1-212-555-0100;ext=12\r\nEND:VCARD\r\n",
                "||||||||2125550100|||||0"},
        MapCase{"a foreign number is left off the card", V3("TEL:+49 30 1234 5678\r\n"), "|||||||||||||0"},
        MapCase{"the first North American number", V3("TEL;PREF=1:+44 20 7946 0958\r\nTEL:+1 212 555 0100\r\n"),
                "||||||||2125550100|||||0"},
        MapCase{"a state written in full", V3("ADR:;;1 Main St;Austin;Texas;78701;USA\r\n"),
                "|||1 MAIN ST||AUSTIN|TX|78701||||||0"},
        MapCase{"a postcode of another country", V3("ADR:;;10 Downing St;London;;SW1A 2AA;United Kingdom\r\n"),
                "|||10 DOWNING ST||LONDON||||||||0"},
        MapCase{"Greek whole", V3("N:\xCE\xA0\xCE\xB1\xCF\x80\xCE\xB1\xCE\xB4\xCF\x8C\xCF\x80\xCE\xBF\xCF\x85\xCE\xBB\xCE\xBF\xCF\x82;;;;\r\n"),
                "|PAPADOPOULOS||||||||||||0"},
        MapCase{"e-mail only", V3("EMAIL:ann.lee@example.com\r\n"), "|ANN.LEE||||||||||||0"},
        MapCase{"a company's formatted name", V3("FN:ACME Corp.\r\n"), "||ACME CORP.|||||||||||0"},
        MapCase{"an organisation", "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:Widgets\r\nEND:VCARD\r\n",
                "||WIDGETS|||||||||||0"},
        MapCase{"note lines and our own properties",
                V3("NOTE:first\\nsecond\\, more\\nthird\r\nX-QUILLONDERBROOK-CODE:b\r\nX-QUILLONDERBROOK-TAG:1\r\n"),
                "|||||||||FIRST|SECOND, MORE|THIRD|B|1"},
        MapCase{"a long note wraps at a blank",
                V3("NOTE:" + std::string(40, 'a') + " " + std::string(20, 'b') + "\r\n"),
                "|||||||||" + std::string(40, 'A') + "|" + std::string(20, 'B') + "|||0"},
        MapCase{"accents in the PC set and transliterated",
                V3("N:M\xC3\xBCller;J\xC3\xB8rgen;;;\r\nORG:\xC3\x89\x63ole \xE2\x82\xAC\r\n"),
                "JORGEN|M\x9ALLER|\x90\x43OLE EUR|||||||||||0"}));

TEST(VCardToCard, ChangesAreNamed) {
  // Thirty x are five more than LastName holds, which gives (xxxxx). The changes follow the order
  // of the card's members, so FirstName is first although N starts with the last name.
  const CardFromVCard r = CardOfVCard(One(V3("N:" + std::string(30, 'x') + ";\xE2\x98\x83;;;\r\nADR:;;;;;AB-12;\r\n")));
  EXPECT_EQ(r.changes, (std::vector<std::string>{"FirstName: replaced \"\xE2\x98\x83\" (\xE2\x98\x83 -> ?)",
                                                 "LastName: shortened \"" + std::string(30, 'x') + "\" (xxxxx)",
                                                 "ZipCode: left out \"AB-12\" (not a US zip code)"}));
  EXPECT_EQ(r.card.FirstName.str(), "?");
  EXPECT_EQ(r.card.ZipCode.str(), "");
}

// The texts go straight into the members, so they must already be as a card stores them: capitals,
// and a phone of bare digits.
CardRecord Card(const std::string& first, const std::string& last, const std::string& phone) {
  CardRecord c;
  c.FirstName = first;
  c.LastName = last;
  c.Phone = phone;
  return c;
}

TEST(CardToVCard, FreshCardBytes) {
  CardRecord c = Card("ANN", "ADAMS", "2125550100");
  c.Company = "ACME, INC.";
  c.Address1 = "1 MAIN ST";
  c.Address2 = "SUITE 5";
  c.City = "BOSTON";
  c.State = "MA";
  c.ZipCode = "021101234";
  // Note2 stays empty between two filled notes. It is written as an empty line in NOTE, so that
  // THREE comes back in Note3 when the vCard is read again.
  c.Note1 = "LINE; ONE";
  c.Note3 = "THREE";
  c.Code = "A";
  c.TagMark = 1;
  // The null pointers stand for no previous vCard and no snapshot, so everything is written from
  // the members.
  EXPECT_EQ(WriteVCard(VCardOfCard(c, "u-1", nullptr, nullptr, "2026-12-20T12:00:00Z")),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:ANN ADAMS\r\nN:ADAMS;ANN;;;\r\nORG:ACME\\, INC.\r\n"
            "ADR:;;1 MAIN ST\\nSUITE 5;BOSTON;MA;02110-1234;\r\nTEL:(212)555-0100\r\n"
            "NOTE:LINE\\; ONE\\n\\nTHREE\r\nX-QUILLONDERBROOK-CODE:A\r\nX-QUILLONDERBROOK-TAG:1\r\nUID:u-1\r\n"
            "REV:2026-12-20T12:00:00Z\r\nEND:VCARD\r\n");
  // Read back, it gives the same card.
  EXPECT_EQ(Members(CardOfVCard(VCardOfCard(c, "u-1", nullptr, nullptr, "x")).card), Members(c));
}

// vCard 3.0 requires FN, so a card without a name has to take it from the company.
TEST(CardToVCard, CompanyOnlyNamesTheCard) {
  CardRecord c;
  c.Company = "ACME";
  const VCard v = VCardOfCard(c, "u", nullptr, nullptr, "now");
  ASSERT_NE(v.Find("FN"), nullptr);
  EXPECT_EQ(v.Find("FN")->value, "ACME");
}

// Much of this has no place on a card: the middle name, the prefix, the e-mail, the second phone,
// the birthday, the photo and X-FOO. The next two tests expect it to come through untouched.
const std::string kRich = V3(
    "FN:Ann Adams\r\nN:Adams;Ann;Q.;Dr.;\r\nORG:Acme;Sales\r\nEMAIL;TYPE=INTERNET:ann@acme.example\r\n"
    "TEL;TYPE=work:+1 212 555 0100\r\nTEL;TYPE=cell:+1 917 555 0101\r\nADR;TYPE=work:;;1 Main St;Boston;MA;02110;USA\r\n"
    "BDAY:1970-01-02\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nX-FOO;X-BAR=baz:qux\r\nUID:abc\r\nREV:2020-01-01T00:00:00Z\r\n");

TEST(CardToVCard, UnchangedCardGivesThePreviousVCard) {
  const VCard previous = One(kRich);
  const CardRecord card = CardOfVCard(previous).card;
  // The card is its own snapshot here, so no member counts as changed: the text comes back byte
  // for byte, and even REV keeps its old date instead of the time passed in.
  EXPECT_EQ(WriteVCard(VCardOfCard(card, "abc", &previous, &card, "2026-12-20T12:00:00Z")), kRich);
}

TEST(CardToVCard, ChangedMembersReplaceOnlyTheirPart) {
  const VCard previous = One(kRich);
  // The snapshot is the card as the previous vCard gave it, and only members that differ from it
  // are written. LastName is ADAMS in both, so the vCard keeps "Adams"; FirstName differs and
  // comes out as ANNE. FN is then put together anew from the parts of N.
  const CardRecord snapshot = CardOfVCard(previous).card;
  CardRecord card = snapshot;
  card.Phone = "2125550199";
  card.City = "SALEM";
  card.FirstName = "ANNE";
  const std::string out = WriteVCard(VCardOfCard(card, "abc", &previous, &snapshot, "2026-12-20T12:00:00Z"));
  EXPECT_EQ(out, V3("FN:Dr. ANNE Q. Adams\r\nN:Adams;ANNE;Q.;Dr.;\r\nORG:Acme;Sales\r\nEMAIL;TYPE=INTERNET:ann@acme.example\r\n"
                    "TEL;TYPE=work:(212)555-0199\r\nTEL;TYPE=cell:+1 917 555 0101\r\n"
                    "ADR;TYPE=work:;;1 Main St;SALEM;MA;02110;USA\r\n"
                    "BDAY:1970-01-02\r\nPHOTO;ENCODING=b;TYPE=JPEG:AAAA\r\nX-FOO;X-BAR=baz:qux\r\nUID:abc\r\n"
                    "REV:2026-12-20T12:00:00Z\r\n"));
}

TEST(CardToVCard, ATypedPhoneLeavesTheNumbersOfOtherCountries) {
  const VCard previous =
      One(V3("FN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;PREF=1:+44 20 7946 0958\r\nTEL;TYPE=cell:+1 212 555 0100\r\n"));
  const CardRecord snapshot = CardOfVCard(previous).card;
  // The preferred number is foreign, so Phone came from the second TEL, and that is the one the
  // typed number must replace.
  ASSERT_EQ(snapshot.Phone.str(), "2125550100");
  CardRecord card = snapshot;
  card.Phone = "2125550199";
  EXPECT_EQ(WriteVCard(VCardOfCard(card, "u", &previous, &snapshot, "now")),
            V3("FN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;PREF=1:+44 20 7946 0958\r\nTEL;TYPE=cell:(212)555-0199\r\n"
               "UID:u\r\nREV:now\r\n"));

  // Here no TEL fed the card's Phone, so the typed number is added as a TEL of its own and nothing
  // is replaced.
  const VCard abroad = One(V3("FN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL:+44 20 7946 0958\r\n"));
  const CardRecord shown = CardOfVCard(abroad).card;
  ASSERT_TRUE(shown.Phone.empty());
  card = shown;
  card.Phone = "2125550199";
  EXPECT_EQ(WriteVCard(VCardOfCard(card, "u", &abroad, &shown, "now")),
            V3("FN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL:+44 20 7946 0958\r\nTEL:(212)555-0199\r\nUID:u\r\nREV:now\r\n"));
}

TEST(CardToVCard, EmptiedMembersRemoveTheirProperty) {
  const VCard previous = One(kRich);
  const CardRecord snapshot = CardOfVCard(previous).card;
  CardRecord card = snapshot;
  card.Phone = "";
  card.Address1 = "";
  card.City = "";
  card.State = "";
  card.ZipCode = "";
  const VCard v = VCardOfCard(card, "abc", &previous, &snapshot, "now");
  // The cell number stays; the address keeps its country, so it stays too.
  int tels = 0;
  for (const auto& p : v.properties) tels += p.name == "TEL";
  EXPECT_EQ(tels, 1);
  ASSERT_NE(v.Find("ADR"), nullptr);
  // Seven fields make six separators. Only the country is left, as no card member holds it and so
  // none can clear it.
  EXPECT_EQ(v.Find("ADR")->value, ";;;;;;USA");
}

TEST(VCardEmails, MostPreferredFirst) {
  // TYPE=pref moves b to the front, the other two keep their order, and the mailto: prefix is
  // taken off.
  const VCard v = One(V3("EMAIL:a@x\r\nEMAIL;TYPE=pref:b@x\r\nEMAIL:mailto:c@x\r\n"));
  EXPECT_EQ(EmailsOf(v), (std::vector<std::string>{"b@x", "a@x", "c@x"}));
}

}  // namespace
}  // namespace qb
