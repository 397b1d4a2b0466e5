// ContactImport: a contact read in is found by its UID, an e-mail address, or its name with a
// phone (or, with neither, by having just what the stored one has); a match is updated, left
// alone when identical, or skipped, as the rule says; contacts that look alike but differ
// stay apart, and so do two of one import.
#include "formats/contact_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/card_file.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "support/card.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// Takes its texts by value so that they can be moved into the contact. Only the text of a phone is
// set, so its international form stays at the default and matching must work from the text. An
// empty string in a list still makes an entry: {""} gives one phone with no text.
Contact Person(std::string given, std::string family, std::vector<std::string> emails = {},
               std::vector<std::string> phones = {}) {
  Contact c;
  c.given_name = std::move(given);
  c.family_name = std::move(family);
  for (std::string& e : emails) c.emails.push_back({.address = std::move(e)});
  for (std::string& p : phones) c.phones.push_back({.text = std::move(p)});
  return c;
}

// The card a contact gives here: its names in capitals, its city.
CardRecord CardOf(const Contact& c) {
  // Changes ASCII letters only; the bytes of an accented UTF-8 letter pass through as they are.
  const auto upper = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
  };
  std::string city;
  // The first address alone reaches the card, so a contact that gains the city Leeds also changes
  // its card, to LEEDS. A nickname, an e-mail or a phone leaves the card the same.
  if (!c.addresses.empty()) city = upper(c.addresses.front().locality);
  return test::Card{.last = upper(c.family_name), .first = upper(c.given_name), .city = city};
}

// Members are built in the order declared and destroyed in reverse: the keeper is given the cards
// and the store, so it must stand after them, and the folder, declared first, goes last.
class ContactImportTest : public testing::Test {
 protected:
  ContactImportTest() {
    cards.CreateMissingFiles();
    // EXPECT, since the ASSERT macros return from the function they stand in and cannot be used in
    // a constructor.
    EXPECT_TRUE(keeper.Open().ok());
  }

  // One import of `contacts` by `rule`: what became of each, then the indexes rebuilt.
  std::vector<ImportOutcome> Import(const std::vector<Contact>& contacts, DuplicateRule rule = DuplicateRule::kUpdate) {
    // A new ContactImport for each call is what makes two calls two imports. Contacts added by one
    // call can be matched by the next, but not by a later contact of the same call.
    ContactImport import(keeper, rule);
    std::vector<ImportOutcome> outcomes;
    {
      // Lives in a block of its own so that the batches are finished and destroyed before the
      // indexes are rebuilt below.
      CardFile::Batches batches(cards);
      for (const Contact& c : contacts) {
        outcomes.push_back(import.Store(c, CardOf(c)).outcome);
        batches.Step();
      }
      batches.Finish();
    }
    EXPECT_TRUE(store.TakeError().ok());
    CardList all = cards.NewList();
    CardRecord scratch;
    cards.RebuildIndexes(all, scratch, nullptr);
    // Overwritten by each call, so it holds the counts of the latest import, not a running total.
    last_counts = import.counts();
    return outcomes;
  }

  std::int32_t Cards() { return cards.CountCards(); }

  TempDir dir;
  CardFile cards;
  ContactStore store{""};
  ContactKeeper keeper{cards, store};
  ImportCounts last_counts;
};

using enum ImportOutcome;

// The first import fills records 1 to 3 in the order given, and the lookups by record number below
// count on that. The second shows that reading the same contacts again is not taken for a change.
TEST_F(ContactImportTest, AContactIsFoundByUidByEmailOrByNameWithPhone) {
  Contact ann = Person("Ann", "Lee", {"ann@example.com"}, {"+44 20 7946 0958"});
  ann.uid = "ann-1";
  Contact bob = Person("Bob", "Berg", {}, {"+1 212 555 0100"});
  Contact cy = Person("Cy", "Dunn", {"cy@example.com"});
  ASSERT_EQ(Import({ann, bob, cy}), (std::vector<ImportOutcome>{kAdded, kAdded, kAdded}));
  EXPECT_EQ(Import({ann, bob, cy}), (std::vector<ImportOutcome>{kUnchanged, kUnchanged, kUnchanged}));

  struct Case {
    const char* what;
    Contact read;
    ImportOutcome outcome;
  };
  Contact ann_moved = ann;
  ann_moved.emails.clear();  // found by the UID alone
  // The new city makes the contact differ from the stored one; without a difference the outcome
  // would be kUnchanged.
  ann_moved.addresses.push_back({.locality = "Leeds"});
  // The stored Cy has no phone, so name with phone cannot find him and the address has to. The
  // added number is what makes this an update.
  Contact cy_upper = Person("Cy", "Dunn", {"CY@Example.COM"}, {"555 0199"});
  // The stored Bob has no e-mail to compare, so the name and number decide. Both ways of writing
  // the number come to +12125550100.
  Contact bob_bare = Person("Bob", "Berg", {"bob@example.com"}, {"(212) 555-0100"});
  const Case cases[] = {
      {"by UID", ann_moved, kUpdated},
      {"by e-mail, letter case not minding", cy_upper, kUpdated},
      {"by name with the same number written otherwise", bob_bare, kUpdated},
  };
  for (const Case& c : cases) EXPECT_EQ(Import({c.read}), std::vector<ImportOutcome>{c.outcome}) << c.what;
  // Still the three cards of the first import: a missed match would have added a fourth.
  EXPECT_EQ(Cards(), 3);
  // Each update kept the stored UID and took the new texts.
  const std::optional<StoredContact> bob_now = store.ForRecord(2);
  // Record 2 is Bob, the second contact of the first import.
  ASSERT_TRUE(bob_now);
  EXPECT_EQ(bob_now->contact.emails.size(), 1u);
  EXPECT_EQ(bob_now->contact.phones[0].text, "(212) 555-0100");
  // Neither reading of Bob carried a UID, so this one was given to him in storing.
  EXPECT_FALSE(bob_now->contact.uid.empty());
  const std::optional<StoredContact> ann_now = store.ForUid("ann-1");
  ASSERT_TRUE(ann_now);
  EXPECT_EQ(ann_now->record, 1);
  EXPECT_EQ(cards.GetCard(1).City.str(), "LEEDS");
}

// The cases run against a store that grows, so each must also stay apart from the ones added
// before it.
TEST_F(ContactImportTest, ContactsThatLookAlikeButDifferStayApart) {
  ASSERT_EQ(Import({Person("John", "Smith", {"john@one.example"}, {"212 555 0100"}),
                    Person("Ann", "Lee", {"lee@family.example"})}),
            (std::vector<ImportOutcome>{kAdded, kAdded}));
  struct Case {
    const char* what;
    Contact read;
  };
  // John at two.example shares name and number with John at one.example, yet differing e-mail
  // addresses keep them two people. Bob in the test above matched by name and number because his
  // stored contact had no address at all.
  const Case cases[] = {
      {"the same name and phone, another e-mail", Person("John", "Smith", {"john@two.example"}, {"212 555 0100"})},
      {"the same e-mail, another name", Person("Bo", "Lee", {"lee@family.example"})},
      {"the same name, no e-mail, no phone", Person("John", "Smith")},
      {"the same name, another phone", Person("John", "Smith", {}, {"212 555 0199"})},
  };
  for (const Case& c : cases) EXPECT_EQ(Import({c.read}), std::vector<ImportOutcome>{kAdded}) << c.what;
  // Two from the first import and one for each of the four cases.
  EXPECT_EQ(Cards(), 6);
}

// A stored contact can be matched once in an import. The second import therefore pairs its two
// with the two stored ones; in the third, the last of three finds both taken and is added, which
// gives 2 + 1 = 3 cards.
TEST_F(ContactImportTest, TwoAlikeInOneImportStayTwoAndAreFoundAgainOneEach) {
  const Contact a = Person("John", "Smith", {}, {"212 555 0100"});
  ASSERT_EQ(Import({a, a}), (std::vector<ImportOutcome>{kAdded, kAdded}));
  EXPECT_EQ(Import({a, a}), (std::vector<ImportOutcome>{kUnchanged, kUnchanged}));
  EXPECT_EQ(Import({a, a, a}), (std::vector<ImportOutcome>{kUnchanged, kUnchanged, kAdded}));
  EXPECT_EQ(Cards(), 3);
}

// With no UID, e-mail or phone to go by, only equal content counts as a match. A changed city
// therefore gives a new contact, not an update: Rome is added beside Troy.
TEST_F(ContactImportTest, CardOnlyContactsAreFoundByHavingTheSame) {
  Contact bare = Person("Ann", "Lee");
  bare.addresses.push_back({.locality = "Troy"});
  ASSERT_EQ(Import({bare}), std::vector<ImportOutcome>{kAdded});
  EXPECT_EQ(Import({bare}), std::vector<ImportOutcome>{kUnchanged});
  bare.addresses[0].locality = "Rome";
  EXPECT_EQ(Import({bare}), std::vector<ImportOutcome>{kAdded});
}

TEST_F(ContactImportTest, TheRuleChoosesWhatAMatchBecomes) {
  const Contact ann = Person("Ann", "Lee", {"ann@example.com"});
  Contact changed = ann;
  // The nickname does not reach the card CardOf makes, so the two differ in the contact alone, and
  // that must be enough for an update.
  changed.nickname = "Annie";
  struct Case {
    DuplicateRule rule;
    std::vector<ImportOutcome> outcomes;  // of ann, then changed
    std::int32_t cards;                   // afterwards
  };
  // The order matters, as the cases share one store. Skipping leaves the stored Ann as she was, so
  // the update case still finds her identical first. After it she has the nickname, which does not
  // matter to kAdd: it adds both, 1 + 2 = 3.
  const Case cases[] = {
      {DuplicateRule::kSkip, {kUnchanged, kSkipped}, 1},
      {DuplicateRule::kUpdate, {kUnchanged, kUpdated}, 1},
      {DuplicateRule::kAdd, {kAdded, kAdded}, 3},
  };
  ASSERT_EQ(Import({ann}), std::vector<ImportOutcome>{kAdded});
  for (const Case& c : cases) {
    // Each in an import of its own, so that the second meets the first's contact.
    std::vector<ImportOutcome> got = Import({ann}, c.rule);
    const std::vector<ImportOutcome> second = Import({changed}, c.rule);
    got.insert(got.end(), second.begin(), second.end());
    EXPECT_EQ(got, c.outcomes) << static_cast<int>(c.rule);
    EXPECT_EQ(Cards(), c.cards) << static_cast<int>(c.rule);
  }
  // The counts of the last import alone, which held one contact under kAdd.
  EXPECT_EQ(last_counts.Line(), "1 added, 0 updated, 0 unchanged, 0 skipped");
}

TEST_F(ContactImportTest, AnUpdateKeepsTheTagTheCodeAndTheVdirState) {
  Contact ann = Person("Ann", "Lee", {"ann@example.com"});
  ASSERT_EQ(Import({ann}), std::vector<ImportOutcome>{kAdded});
  CardRecord card = cards.GetCard(1);
  cards.SetTag(1, card, 1);
  card.Code = "A";
  // The old card is read again because SetTag has run since the first reading; the new one differs
  // from it in its code.
  cards.ReplaceCard(1, cards.GetCard(1), card);
  StoredContact stored = *store.ForRecord(1);
  stored.vdir = {"ann.vcf", 1, 2};
  store.Put(stored);
  // A real change is needed here: an identical contact would be left alone and prove nothing about
  // what an update keeps.
  ann.addresses.push_back({.locality = "Troy"});
  ASSERT_EQ(Import({ann}), std::vector<ImportOutcome>{kUpdated});
  const CardRecord now = cards.GetCard(1);
  EXPECT_EQ(now.TagMark, 1);
  EXPECT_EQ(now.Code.str(), "A");
  // The new city shows that the card was rewritten, so the tag and code above were carried over
  // and not merely left untouched.
  EXPECT_EQ(now.City.str(), "TROY");
  EXPECT_EQ(store.ForRecord(1)->vdir, (VdirState{"ann.vcf", 1, 2}));
}

TEST(ContactMatching, NamesPhonesAndEmailsCompareAsAPersonWouldCompareThem) {
  // Outer spaces go, letters become small and lose their accents, and one space joins given and
  // family name.
  EXPECT_EQ(MatchName(Person("  Jürgen ", "MÜLLER")), "jurgen muller");
  Contact org;
  // The organization serves as the name when there is no personal one; its full stop stays.
  org.organization = "ACME Corp.";
  EXPECT_EQ(MatchName(org), "acme corp.");
  EXPECT_EQ(MatchName(Contact{}), "");
  struct Phones {
    std::string a, b;
    bool same;
  };
  // The last pair matters most: two empty numbers are not a shared phone, or contacts with blank
  // phones would match by name alone.
  const Phones phones[] = {
      {"+1 212 555 0100", "(212) 555-0100", true},
      {"+44 20 7946 0958", "+442079460958", true},
      {"+44 20 7946 0958", "+44 20 7946 0959", false},
      {"", "", false},
  };
  for (const Phones& p : phones)
    EXPECT_EQ(SharePhone(Person("a", "b", {}, {p.a}), Person("a", "b", {}, {p.b})), p.same) << p.a << " " << p.b;
  // One common address among several is enough, whatever its letter case.
  EXPECT_TRUE(ShareEmail(Person("a", "b", {"Ann@X.example"}), Person("a", "b", {"x@y", "ann@x.example"})));
  EXPECT_FALSE(ShareEmail(Person("a", "b", {"ann@x.example"}), Person("a", "b", {})));
  Contact a = Person("Ann", "Lee"), b = a;
  // Neither the UID nor the revision counts as content, so a contact exported again with a new
  // revision is still unchanged.
  a.uid = "1";
  b.uid = "2";
  b.revision = "2027-01-01T00:00:00Z";
  EXPECT_TRUE(SameContent(a, b));
  b.nickname = "x";
  EXPECT_FALSE(SameContent(a, b));
  EXPECT_EQ(DuplicateRuleNamed("skip"), DuplicateRule::kSkip);
  EXPECT_EQ(DuplicateRuleNamed("often"), std::nullopt);
  CardRecord x = test::Card{.last = "LEE"}, y = x;
  // The tag is not compared, in keeping with an update that preserves it; the city is.
  y.TagMark = 1;
  EXPECT_TRUE(SameCardMembers(x, y));
  y.City = "TROY";
  EXPECT_FALSE(SameCardMembers(x, y));
}

}  // namespace
}  // namespace qb
