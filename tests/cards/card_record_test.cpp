#include "cards/card_record.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

// Byte positions of the members, from the record's table, with a byte of each member's text.
TEST(CardRecordLayout, MembersLieAtTheirOffsets) {
  CardRecord c;
  c.FirstName = "JOHN";
  c.LastName = "SMITH";
  c.Company = "ACME";
  c.Address1 = "1 MAIN ST";
  c.Address2 = "SUITE 2";
  c.City = "SPRINGFIELD";
  c.State = "IL";
  c.ZipCode = "627011234";
  c.Phone = "2175551234";
  c.Note1 = "N1";
  c.Note2 = "N2";
  c.Note3 = "N3";
  c.Code = "X";
  c.TagMark = 1;
  CardRecord::Bytes b = c.ToBytes();
  struct Member {
    std::size_t offset;
    const char* text;
  };
  for (const Member& m : {Member{0, "JOHN"}, Member{26, "SMITH"}, Member{52, "ACME"}, Member{88, "1 MAIN ST"},
                          Member{124, "SUITE 2"}, Member{160, "SPRINGFIELD"}, Member{181, "IL"}, Member{184, "627011234"},
                          Member{195, "2175551234"}, Member{210, "N1"}, Member{258, "N2"}, Member{306, "N3"},
                          Member{354, "X"}}) {
    std::string text(m.text);
    EXPECT_EQ(b[m.offset], text.size()) << m.text;
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(m.offset) + 1, b.begin() + static_cast<long>(m.offset + 1 + text.size())), text);
  }
  EXPECT_EQ(b[356], 1);
  EXPECT_EQ(b[5], 0);  // past the length: zero in a fresh card
  EXPECT_EQ(CardRecord::FromBytes(b.data()), c);
}

TEST(CardRecordLayout, BytesPastTheLengthSurviveTheRoundTrip) {
  CardRecord::Bytes raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7 + 3);
  raw[0] = 2;  // a short first name with other bytes after it
  EXPECT_EQ(CardRecord::FromBytes(raw.data()).ToBytes(), raw);
}

}  // namespace
}  // namespace qb
