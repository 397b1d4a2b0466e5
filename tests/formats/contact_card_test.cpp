// A contact's card, a typed card's contact, and a card's edit carried into its contact.
#include "formats/contact_card.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace qb {
namespace {

using M = CardMember;
using Originals = std::map<std::string, std::string>;

// The card's members as printed output shows them, "|" between them.
std::string Shown(const CardRecord& c) {
  std::string out;
  for (const CardMemberInfo& info : kCardMembers) {
    // The loop ends at Code, so the code stays out of the comparison. The result has twelve
    // members with eleven bars between them, empty members included.
    if (info.member == M::Code) break;
    out += (info.member == M::FirstName ? "" : "|") + MemberToUtf8(c, info.member);
  }
  return out;
}

// One row of the table: a contact, the card it must give, and the texts it must keep beside that
// card.
struct CardCase {
  const char* what;
  // Receives an empty contact and sets the fields the row is about.
  std::function<void(Contact&)> fill;
  // First|Last|Company|Address1|Address2|City|State|Zip|Phone|Note1|Note2|Note3
  std::string shown;
  // Keyed by the card member's name; holds the contact's own text where the card shows it
  // otherwise or not at all. Empty when the card shows the texts exactly as they are.
  Originals originals;
};

class CardOfContactTest : public testing::TestWithParam<CardCase> {};

TEST_P(CardOfContactTest, ShowsWhatTheCardCanHoldAndKeepsTheRest) {
  const CardCase& c = GetParam();
  Contact contact;
  c.fill(contact);
  // Copied before the conversion, because CardOfContact writes the originals into the contact it
  // is given.
  const Contact given = contact;
  CardTextConverter text(TextSource::kImported);
  const CardOfContactResult r = CardOfContact(contact, text);
  EXPECT_EQ(Shown(r.card), c.shown) << c.what;
  EXPECT_EQ(contact.originals, c.originals) << c.what;
  Contact without = contact;
  // With the earlier originals put back, one comparison covers the contact's other fields,
  // including those added to it later.
  without.originals = given.originals;
  EXPECT_EQ(without, given) << c.what << ": only the originals change";
}

// Builds an address from the parts the tests vary. The extended address and the preference keep
// their defaults and are set by the row that needs them.
ContactAddress Address(std::string street, std::string city, std::string region, std::string postcode,
                       std::string country = "") {
  ContactAddress a;
  a.street = std::move(street);
  a.locality = std::move(city);
  a.region = std::move(region);
  a.postcode = std::move(postcode);
  a.country = std::move(country);
  return a;
}

// Leaves the international form unset, as the rows give just the written text. A pref of 0 stands
// for no preference.
ContactPhone Phone(std::string text, std::string type = "", int pref = 0) {
  ContactPhone p;
  p.text = std::move(text);
  p.type = std::move(type);
  p.pref = pref;
  return p;
}

const std::string kUE = "\u00DC";  // Ü, a PC capital
const std::string kEA = "\u00C9";  // É, a PC capital

// Each row is run as its own test. Texts already in the form the card shows leave no original, so
// many rows are written in capitals to keep the originals down to the point being tested.
INSTANTIATE_TEST_SUITE_P(
    Table, CardOfContactTest,
    testing::Values(
        CardCase{"Greek names whole, no mixed script",
                 [](Contact& c) {
                   // Both names are rewritten in Latin letters from end to end, and the Greek
                   // spelling survives in the originals.
                   c.given_name = "Γιώργος";
                   c.family_name = "Παπαδόπουλος";
                 },
                 "GIORGOS|PAPADOPOULOS||||||||||",
                 {{"FirstName", "Γιώργος"}, {"LastName", "Παπαδόπουλος"}}},
        CardCase{"names raised to the PC capitals",
                 [](Contact& c) {
                   // The accented letters have capitals in the PC character set, so they are
                   // raised and not stripped of their accents. The change of case alone is enough
                   // for an original to be kept.
                   c.given_name = "José";
                   c.family_name = "Müller";
                 },
                 "JOS" + kEA + "|M" + kUE + "LLER||||||||||",
                 {{"FirstName", "José"}, {"LastName", "Müller"}}},
        CardCase{"the additional names follow the given name",
                 [](Contact& c) {
                   c.given_name = "ANN";
                   // Joined to the given name with a blank, which gives "ANN MARIE" in the first
                   // name's member.
                   c.additional_names = "MARIE";
                   c.family_name = "LEE";
                 },
                 "ANN MARIE|LEE||||||||||", {}},
        CardCase{"a British address and phone stay off the card, whole in the contact",
                 [](Contact& c) {
                   c.family_name = "HOLMES";
                   // The postcode does not have the form of a zip code, so its member stays empty
                   // while street and city are still shown. An original is kept for the empty
                   // member too, which is how the postcode is not lost.
                   c.addresses.push_back(Address("221B Baker Street", "London", "", "NW1 6XE", "United Kingdom"));
                   c.phones.push_back(Phone("+44 20 7946 0958"));
                 },
                 "|HOLMES||221B BAKER STREET||LONDON||||||",
                 {{"Address1", "221B Baker Street"}, {"City", "London"}, {"ZipCode", "NW1 6XE"},
                  {"Phone", "+44 20 7946 0958"}}},
        CardCase{"the first North American number, never a squeezed foreign one",
                 [](Contact& c) {
                   c.family_name = "LEE";
                   // This number comes first in the list but is passed over. The next one loses
                   // its +1 and is shown as (212)555-0000, with its written form as the original.
                   c.phones.push_back(Phone("+7 495 123-45-67"));
                   c.phones.push_back(Phone("+1 212 555 0000"));
                 },
                 "|LEE|||||||(212)555-0000|||", {{"Phone", "+1 212 555 0000"}}},
        CardCase{"the preferred number first, a fax last",
                 [](Contact& c) {
                   c.family_name = "LEE";
                   // The fax loses although its preference is 1. Of the other two, the one with
                   // preference 2 wins over the one with none, even though it comes later.
                   c.phones.push_back(Phone("(212)555-0001", "fax", 1));
                   c.phones.push_back(Phone("(212)555-0002"));
                   c.phones.push_back(Phone("(212)555-0003", "work", 2));
                 },
                 "|LEE|||||||(212)555-0003|||", {}},
        CardCase{"a state written in full as its code",
                 [](Contact& c) {
                   c.family_name = "LEE";
                   // Texas becomes TX and needs an original; the zip code is already written as
                   // the card shows it and needs none.
                   c.addresses.push_back(Address("1 MAIN ST", "AUSTIN", "Texas", "78701-1234"));
                 },
                 "|LEE||1 MAIN ST||AUSTIN|TX|78701-1234||||", {{"State", "Texas"}}},
        CardCase{"a five-digit postcode of another country is no zip",
                 [](Contact& c) {
                   c.family_name = "SCHMIDT";
                   // 10117 has the form of a zip code, so it is the country that keeps it off the
                   // card.
                   c.addresses.push_back(Address("UNTER DEN LINDEN 1", "BERLIN", "", "10117", "Germany"));
                 },
                 "|SCHMIDT||UNTER DEN LINDEN 1||BERLIN||||||", {{"ZipCode", "10117"}}},
        CardCase{"the preferred address; further street lines, extended address and box on line 2",
                 [](Contact& c) {
                   c.family_name = "LEE";
                   c.addresses.push_back(Address("9 OTHER RD", "BOSTON", "MA", "02101"));
                   ContactAddress a = Address("1 MAIN ST\nBUILDING C", "AUSTIN", "TX", "78701");
                   a.extended = "SUITE 5";
                   // Puts this address ahead of the Boston one, which was added first but has no
                   // preference.
                   a.pref = 1;
                   c.addresses.push_back(a);
                 },
                 "|LEE||1 MAIN ST|BUILDING C, SUITE 5|AUSTIN|TX|78701||||", {}},
        CardCase{"an e-mail-only contact is named by the display name",
                 [](Contact& c) {
                   // With no separate names given, the display name is split at its blank into
                   // first and last name.
                   c.formatted_name = "Ann Lee";
                   c.emails.push_back({"ann.lee@example.com", "", 0});
                 },
                 "ANN|LEE||||||||||", {{"FirstName", "Ann"}, {"LastName", "Lee"}}},
        CardCase{"an e-mail-only contact without a name by the address's local part",
                 [](Contact& c) { c.emails.push_back({"ann.lee@example.com", "", 0}); },
                 "|ANN.LEE||||||||||", {{"LastName", "ann.lee"}}},
        CardCase{"a display name that is only the e-mail address gives its local part",
                 [](Contact& c) {
                   // The part before the @ becomes the last name; it is not split at its dot.
                   c.formatted_name = "ann.lee@example.com";
                   c.emails.push_back({"ann.lee@example.com", "", 0});
                 },
                 "|ANN.LEE||||||||||", {{"LastName", "ann.lee"}}},
        CardCase{"a display name written last name first",
                 [](Contact& c) { c.formatted_name = "LEE, ANN"; },
                 "ANN|LEE||||||||||", {}},
        CardCase{"a company-only contact is a company card",
                 [](Contact& c) {
                   c.formatted_name = "ACME Corp.";
                   // The same text as the display name, so it is taken as the company and the name
                   // members stay empty.
                   c.organization = "ACME Corp.";
                 },
                 "||ACME CORP.|||||||||", {{"Company", "ACME Corp."}}},
        CardCase{"a display name that is a company's makes no person",
                 [](Contact& c) { c.formatted_name = "ACME Corp."; },
                 "||ACME CORP.|||||||||", {{"Company", "ACME Corp."}}},
        CardCase{"an organisation's vCard",
                 [](Contact& c) {
                   // The kind decides here: "ACME" alone has nothing in it that marks a company.
                   c.kind = "org";
                   c.formatted_name = "ACME";
                 },
                 "||ACME|||||||||", {}},
        CardCase{"notes of three lines keep their places; longer ones flow, kept whole",
                 [](Contact& c) {
                   c.family_name = "LEE";
                   // Four lines with the empty one do not fit in three members, so the empty line
                   // is dropped and the rest move up. The whole text is kept once, under Note1.
                   c.notes = "one\n\nthree\nfour";
                 },
                 "|LEE||||||||ONE|THREE|FOUR", {{"Note1", "one\n\nthree\nfour"}}}));

TEST(ContactOfCard, TheTypedCardsMembersAsTheContactsFields) {
  CardRecord card;
  card.FirstName = "ANN";
  // Byte 0x81 is the small ü of the PC character set; the contact must receive it as UTF-8. The
  // escape ends at the L, which is no hexadecimal digit.
  card.LastName = "M\x81LLER";
  card.Company = "ACME";
  card.Address1 = "1 MAIN ST";
  card.Address2 = "SUITE 5";
  card.City = "AUSTIN";
  card.State = "TX";
  card.ZipCode = "787011234";
  card.Phone = "2125550000";
  card.Note1 = "ONE";
  // Note2 stays empty on purpose: its blank line in the contact's notes keeps THREE in third
  // place.
  card.Note3 = "THREE";
  card.Code = "X";
  const Contact c = ContactOfCard(card);
  EXPECT_EQ(c.given_name, "ANN");
  EXPECT_EQ(c.family_name, "MüLLER");
  EXPECT_EQ(c.formatted_name, "ANN MüLLER");
  EXPECT_EQ(c.organization, "ACME");
  ASSERT_EQ(c.addresses.size(), 1u);
  // The second address line becomes a second street line, and the zip code, stored as bare digits,
  // gets its dash. The country must stay empty, as the comparison covers it too.
  EXPECT_EQ(c.addresses[0], Address("1 MAIN ST\nSUITE 5", "AUSTIN", "TX", "78701-1234"));
  ASSERT_EQ(c.phones.size(), 1u);
  EXPECT_EQ(c.phones[0].text, "(212)555-0000");
  // Ten digits are a whole North American number, so +1 is put before them.
  EXPECT_EQ(c.phones[0].international, "+12125550000");
  EXPECT_EQ(c.notes, "ONE\n\nTHREE");
  // The card is the source here, so there is no other text to keep.
  EXPECT_TRUE(c.originals.empty());
  EXPECT_TRUE(c.uid.empty());

  // Its card again is the card, but for the code, which is the card's own.
  CardTextConverter text(TextSource::kImported);
  // The small ü would come back as a capital, since imported names are raised, and the cards would
  // differ. A plain name lets the round trip be compared.
  card.LastName = "LEE";
  Contact again = ContactOfCard(card);
  const CardRecord back = CardOfContact(again, text).card;
  EXPECT_EQ(Shown(back), Shown(card));
  EXPECT_TRUE(back.Code.empty());
  EXPECT_TRUE(again.originals.empty());

  // A card with only its second address line keeps it there.
  CardRecord second;
  second.LastName = "LEE";
  second.Address2 = "SUITE 5";
  Contact with_second = ContactOfCard(second);
  EXPECT_EQ(with_second.addresses.at(0).street, "\nSUITE 5");
  EXPECT_EQ(Shown(CardOfContact(with_second, text).card), Shown(second));

  const Contact company = ContactOfCard([] {
    CardRecord k;
    k.Company = "ACME";
    // Three blanks stand in place of the area code. The phone is still carried over, but without
    // an international form.
    k.Phone = "   5551234";
    return k;
  }());
  EXPECT_EQ(company.formatted_name, "ACME");
  EXPECT_TRUE(company.addresses.empty());
  ASSERT_EQ(company.phones.size(), 1u);
  EXPECT_EQ(company.phones[0].international, "");  // seven digits are no whole number
}

// A contact imported with texts the card shows otherwise, and its card.
struct Imported {
  // Holds its originals already, as after an import.
  Contact contact;
  // The card as first shown; the tests pass it as the state before an edit.
  CardRecord card;
};

// Gives one contact that differs from its card in several ways: a name in another script, mixed
// case, and a postcode and phone that the card leaves empty.
Imported Holmes() {
  Imported i;
  i.contact.given_name = "Σέρλοκ";
  i.contact.family_name = "Holmes";
  i.contact.formatted_name = "Σέρλοκ Holmes";
  i.contact.organization = "Baker & Co";
  i.contact.addresses.push_back(Address("221B Baker Street", "London", "", "NW1 6XE", "United Kingdom"));
  i.contact.phones.push_back(Phone("+44 20 7946 0958", "home"));
  i.contact.emails.push_back({"sherlock@example.com", "", 0});
  i.contact.notes = "consulting detective";
  CardTextConverter text(TextSource::kImported);
  // Also fills the contact's originals, so it must come after the last field is set.
  i.card = CardOfContact(i.contact, text).card;
  return i;
}

TEST(ApplyCardChange, AChangedMemberReplacesItsFieldAndDropsItsOriginal) {
  Imported i = Holmes();
  // Makes sure there is an original to drop; otherwise the count of zero further down would prove
  // nothing.
  ASSERT_EQ(i.contact.originals.count("FirstName"), 1u);
  CardRecord after = i.card;
  after.FirstName = "SHERLOCK";
  after.City = "CAMBRIDGE";
  Contact c = i.contact;
  // The edit is found by comparing the two cards member by member, so the first must be the card
  // the contact showed before the change.
  ApplyCardChange(c, i.card, after);
  EXPECT_EQ(c.given_name, "SHERLOCK");
  // Just the given name is exchanged inside the display name; the last name keeps its small
  // letters, although the card has HOLMES.
  EXPECT_EQ(c.formatted_name, "SHERLOCK Holmes");
  EXPECT_EQ(c.originals.count("FirstName"), 0u);
  EXPECT_EQ(c.originals.count("City"), 0u);
  ASSERT_EQ(c.addresses.size(), 1u);
  EXPECT_EQ(c.addresses[0].locality, "CAMBRIDGE");
  // What was not changed keeps the contact's texts.
  EXPECT_EQ(c.family_name, "Holmes");
  // The last name was not edited, so its original must outlive the edit of the first name.
  EXPECT_EQ(c.originals.at("LastName"), "Holmes");
  EXPECT_EQ(c.addresses[0].street, "221B Baker Street");
  EXPECT_EQ(c.addresses[0].postcode, "NW1 6XE");
  EXPECT_EQ(c.addresses[0].country, "United Kingdom");
  EXPECT_EQ(c.phones, i.contact.phones);
  EXPECT_EQ(c.emails, i.contact.emails);
  EXPECT_EQ(c.notes, "consulting detective");
  EXPECT_EQ(c.organization, "Baker & Co");
}

TEST(ApplyCardChange, NothingChangedChangesNothing) {
  Imported i = Holmes();
  Contact c = i.contact;
  CardRecord after = i.card;
  // The code and the tag mark belong to the card alone, so changing them must leave the contact
  // equal, originals included.
  after.Code = "Q";
  after.TagMark = 1;
  ApplyCardChange(c, i.card, after);
  EXPECT_EQ(c, i.contact);
}

TEST(ApplyCardChange, APhoneTypedBesideAForeignOneIsAddedAndAClearedOneRemoved) {
  Imported i = Holmes();
  // The British number is in the contact but not on the card, so a typed number counts as new and
  // must not replace it.
  ASSERT_TRUE(i.card.Phone.empty());
  CardRecord typed = i.card;
  typed.Phone = "2125550000";
  Contact c = i.contact;
  ApplyCardChange(c, i.card, typed);
  ASSERT_EQ(c.phones.size(), 2u);
  EXPECT_EQ(c.phones[0], i.contact.phones[0]);
  EXPECT_EQ(c.phones[1].text, "(212)555-0000");
  EXPECT_EQ(c.phones[1].international, "+12125550000");
  // The card's phone is now the second in the list, as the foreign number is passed over. The next
  // edits have to reach this same entry.
  EXPECT_EQ(CardPhoneIndex(c), 1);

  CardRecord changed = typed;
  changed.Phone = "2125550001";
  // The card before the change is now the typed one; each step starts from the card the previous
  // step left.
  ApplyCardChange(c, typed, changed);
  ASSERT_EQ(c.phones.size(), 2u);
  EXPECT_EQ(c.phones[1].text, "(212)555-0001");

  CardRecord cleared = changed;
  cleared.Phone = "";
  ApplyCardChange(c, changed, cleared);
  // Clearing removes the entry that the card showed and leaves the foreign number untouched.
  EXPECT_EQ(c.phones, i.contact.phones);
}

TEST(ApplyCardChange, AddressLinesAndNotes) {
  Imported i = Holmes();
  CardRecord after = i.card;
  // The card had no second line, so the text is added after a line break, and the unedited first
  // line keeps its mixed case.
  after.Address2 = "FLAT 2";
  // Typed into a member that was empty on the card, it still replaces the postcode the contact
  // held.
  after.ZipCode = "02139";
  after.Note1 = "RETIRED";
  Contact c = i.contact;
  ApplyCardChange(c, i.card, after);
  EXPECT_EQ(c.addresses[0].street, "221B Baker Street\nFLAT 2");
  EXPECT_EQ(c.addresses[0].postcode, "02139");
  EXPECT_EQ(c.addresses[0].country, "");  // a zip code's address is in the United States
  EXPECT_EQ(c.notes, "RETIRED");
  EXPECT_EQ(c.originals.count("ZipCode"), 0u);
  EXPECT_EQ(c.originals.count("Note1"), 0u);
  // Address1 was not edited, so its original stays although the same street field has gained a
  // line.
  EXPECT_EQ(c.originals.count("Address1"), 1u);

  // The first address line cleared keeps the second in its place.
  CardRecord no_first = after;
  no_first.Address1 = "";
  ApplyCardChange(c, after, no_first);
  EXPECT_EQ(c.addresses[0].street, "\nFLAT 2");
  CardTextConverter text(TextSource::kImported);
  // The contact must give the edited card again. This also depends on the cleared country, since a
  // zip code beside a foreign country would stay off the card.
  EXPECT_EQ(Shown(CardOfContact(c, text).card), Shown(no_first));

  // An address typed onto a contact that had none.
  Contact bare;
  bare.family_name = "LEE";
  CardRecord before;
  before.LastName = "LEE";
  CardRecord with = before;
  with.City = "AUSTIN";
  // There is no address to change, so one is created to hold the city.
  ApplyCardChange(bare, before, with);
  ASSERT_EQ(bare.addresses.size(), 1u);
  EXPECT_EQ(bare.addresses[0].locality, "AUSTIN");
  // The same cards the other way round: with the city cleared the address has nothing left in it
  // and is removed, not kept empty.
  ApplyCardChange(bare, with, before);
  EXPECT_TRUE(bare.addresses.empty());
}

}  // namespace
}  // namespace qb
