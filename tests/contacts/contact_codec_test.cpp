// The undo record of a commit: encoded and decoded again it is the same; bytes cut short or
// added to are not taken for one.
#include "contacts/contact_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "support/card.h"

namespace qb {
namespace {

// Gives the fields values that differ from their defaults and mostly from one another, so a field
// dropped or swapped by the codec shows in the comparison. A new field of the record needs a value
// here and a check below.
UndoRecord SomeUndo() {
  UndoRecord undo;
  undo.uids = {"a", "b", "urn:uuid:ü"};
  // The three images cover both hashes present, only the first with all 64 bits set, and neither.
  // Record 70000 does not fit in 16 bits.
  undo.images[1] = {CardHash(test::Card{.last = "ADAMS"}), CardHash(test::Card{.last = "ADAMS-LEE"}), false};
  undo.images[2] = {~0ull, std::nullopt, true};
  undo.images[70000] = {std::nullopt, std::nullopt, false};
  StoredContact full;
  full.record = 1;
  Contact& c = full.contact;
  c.uid = "a";
  c.revision = "r";
  c.kind = "group";
  c.formatted_name = "Ann Adams";
  c.given_name = "Ann";
  c.family_name = "Adams";
  c.additional_names = "B";
  c.honorific_prefix = "Ms";
  c.honorific_suffix = "PhD";
  c.nickname = "Nan";
  c.organization = "Org";
  c.department = "Dep;Sub";
  c.title = "Boss";
  c.emails = {{"a@x", "work", 1}, {"b@y", "", 100}};
  c.phones = {{"+44 20", "+4420", "cell", 2}};
  c.addresses = {{"home", 1, "1", "2", "3\n4", "5", "6", "7", "8", "9"}};
  // Partial dates, a day without a year and a year alone, have to come back as the same text.
  c.birthday = "--0401";
  c.anniversary = "2000";
  c.urls = {"u"};
  // 300 bytes is more than a one-byte length could count.
  c.notes = std::string(300, 'n');
  c.categories = {"x", "y"};
  c.members = {"urn:uuid:m"};
  c.originals = {{"LastName", "Άδαμς"}};
  c.extra = {"X-A:1"};
  full.card = test::Card{.last = "ADAMS"};
  full.vdir = {"a.vcf", ~0ull, 1};
  // The second contact is left at its defaults, so an absent card is encoded too.
  undo.previous = {full, StoredContact{}};
  undo.vdir_captured = true;
  undo.vdir_before = "/old";
  return undo;
}

TEST(ContactCodec, AnUndoRecordComesBackAsItWas) {
  const UndoRecord undo = SomeUndo();
  UndoRecord back;
  ASSERT_TRUE(DecodeUndo(EncodeUndo(undo), back));
  EXPECT_EQ(back.uids, undo.uids);
  ASSERT_EQ(back.images.size(), undo.images.size());
  // With the sizes already equal, finding each expected record by at() also rules out extra ones.
  for (const auto& [r, images] : undo.images) {
    const UndoRecord::Images& b = back.images.at(r);
    EXPECT_EQ(b.before, images.before);
    EXPECT_EQ(b.after, images.after);
    EXPECT_EQ(b.removed, images.removed);
  }
  ASSERT_EQ(back.previous.size(), 2u);
  EXPECT_EQ(back.previous[0].contact, undo.previous[0].contact);
  EXPECT_EQ(back.previous[0].record, 1);
  EXPECT_TRUE(back.previous[0].card && *back.previous[0].card == *undo.previous[0].card);
  EXPECT_EQ(back.previous[0].vdir, undo.previous[0].vdir);
  EXPECT_FALSE(back.previous[1].card);
  EXPECT_TRUE(back.vdir_captured);
  EXPECT_EQ(back.vdir_before, "/old");
}

TEST(ContactCodec, ACardHashTellsCardsApartByEveryByte) {
  const CardRecord plain = test::Card{.last = "ADAMS"};
  EXPECT_EQ(CardHash(plain), CardHash(test::Card{.last = "ADAMS"}));
  EXPECT_NE(CardHash(plain), CardHash(test::Card{.last = "ADAMS", .tagged = true}));
  CardRecord past_length = plain;
  // Index 20 lies beyond the five letters of ADAMS, so the name reads the same while the hash must
  // differ.
  past_length.LastName.bytes[20] = 'x';  // a byte past the member's length
  EXPECT_NE(CardHash(plain), CardHash(past_length));
  // Undo records carry these hashes, so a changed hash function or record layout must not pass
  // unnoticed.
  EXPECT_EQ(CardHash(CardRecord{}), 0xfc1e4740f0f49bcfull) << "the same in every build";
}

TEST(ContactCodec, DamagedBytesAreNoUndoRecord) {
  const std::string bytes = EncodeUndo(SomeUndo());
  UndoRecord back;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The last case claims a count with no bytes behind it, so a count has to be checked against
  // what is left.
  const std::vector<Case> cases{
      {"empty", ""},
      {"cut short", bytes.substr(0, bytes.size() - 1)},
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"a byte too many", bytes + "x"},
      {"another version", "\x02" + bytes.substr(1)},
      {"a count past the end", std::string("\x01\xff\xff\xff\xff\x0f", 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeUndo(c.bytes, back));
  }
}

}  // namespace
}  // namespace qb
