// CardRecord: one card, exactly the 357 bytes stored as a record of card.dat.
//
//   offset  width  member         index fed (key length)
//   0       26     FirstName      fname.ndx (26)
//   26      26     LastName       lname.ndx (26)
//   52      36     Company        company.ndx (36)
//   88      36     Address1       addr1.ndx (36)
//   124     36     Address2       -
//   160     21     City           city.ndx (21)
//   181     3      State          state.ndx (3)
//   184     11     ZipCode        zipcode.ndx (11)   digits typed into "#####-####"
//   195     15     Phone          phone.ndx (15)     characters typed into "(***) ###-####"
//   210     48     Note1          notes.ndx (48)
//   258     48     Note2          -
//   306     48     Note3          -
//   354     2      Code           code.ndx (2)
//   356     1      TagMark        tag.ndx (1)        1 = tagged
//
// Text members are counted strings (length byte, then the characters); bytes past the length
// are stored as they are.
#pragma once

#include <array>
#include <cstdint>

#include "platform/counted_string.h"

namespace qb {

inline constexpr std::size_t kCardRecordSize = 357;

struct CardRecord {
  CountedString<25> FirstName;
  CountedString<25> LastName;
  CountedString<35> Company;
  CountedString<35> Address1;
  CountedString<35> Address2;
  CountedString<20> City;
  CountedString<2> State;
  CountedString<10> ZipCode;
  CountedString<14> Phone;
  CountedString<47> Note1;
  CountedString<47> Note2;
  CountedString<47> Note3;
  CountedString<1> Code;
  std::uint8_t TagMark = 0;

  using Bytes = std::array<std::uint8_t, kCardRecordSize>;
  Bytes ToBytes() const;
  static CardRecord FromBytes(const std::uint8_t* bytes);
  void Clear() { *this = CardRecord{}; }  // all 357 bytes zero
  // True when the bytes can be a card: every length within its member's capacity, the tag
  // mark 0 or 1. Bytes that are not (a record slot never written whole) are never indexed.
  bool IsCard() const;
  bool operator==(const CardRecord& other) const { return ToBytes() == other.ToBytes(); }
};

static_assert(sizeof(CardRecord) == kCardRecordSize, "CardRecord must be exactly 357 bytes");

}  // namespace qb
