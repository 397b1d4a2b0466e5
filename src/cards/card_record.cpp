/*
 * Converts a card to and from its stored bytes and checks its lengths. One visitor sets the member
 * order for both directions, so changing it changes the stored format.
 */
#include "cards/card_record.h"

#include <cstring>

namespace qb {
namespace {

// Visits the members in their stored order with their byte spans.
template <typename Card, typename Fn>
void ForEachMember(Card& c, Fn&& fn) {
  fn(c.FirstName.bytes);
  fn(c.LastName.bytes);
  fn(c.Company.bytes);
  fn(c.Address1.bytes);
  fn(c.Address2.bytes);
  fn(c.City.bytes);
  fn(c.State.bytes);
  fn(c.ZipCode.bytes);
  fn(c.Phone.bytes);
  fn(c.Note1.bytes);
  fn(c.Note2.bytes);
  fn(c.Note3.bytes);
  fn(c.Code.bytes);
}

}  // namespace

CardRecord::Bytes CardRecord::ToBytes() const {
  Bytes out{};
  std::size_t at = 0;
  ForEachMember(*this, [&](const auto& member) {
    std::memcpy(out.data() + at, member.data(), member.size());
    at += member.size();
  });
  // The text members fill offsets 0 to 355, which leaves 356 for the tag mark.
  out[at] = TagMark;
  return out;
}

bool CardRecord::IsCard() const {
  bool within = TagMark <= 1;
  // The size counts the length byte too: City has 21 bytes, so a length of 20 passes and 21 fails.
  ForEachMember(*this, [&](const auto& member) { within = within && member[0] < member.size(); });
  return within;
}

CardRecord CardRecord::FromBytes(const std::uint8_t* bytes) {
  CardRecord c;
  std::size_t at = 0;
  ForEachMember(c, [&](auto& member) {
    std::memcpy(member.data(), bytes + at, member.size());
    at += member.size();
  });
  c.TagMark = bytes[at];
  return c;
}

}  // namespace qb
