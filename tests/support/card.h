// Card: a card as the tests write it, every member named where it is set:
//   test::Card{.last = "BELL", .first = "ANN", .city = "TROY", .tagged = true}
// Members left out are empty (untagged). A Card stands wherever a CardRecord is asked for; the
// record's bytes past each member's length are zero.
#pragma once

#include <string>
#include <string_view>

#include "cards/card_record.h"

namespace qb::test {

// The first member takes no text, so a card given by position ({"BELL", "ANN"}) does not
// compile: every member is named.
struct NamedMembersOnly {};

// The members in the order of an export line, then the tag.
struct Card {
  NamedMembersOnly named_members_only{};
  std::string last, first, company, addr1, addr2, city, state, zip, phone, note1, note2, note3, code;
  bool tagged = false;

  operator CardRecord() const {
    CardRecord r;
    r.LastName = last;
    r.FirstName = first;
    r.Company = company;
    r.Address1 = addr1;
    r.Address2 = addr2;
    r.City = city;
    r.State = state;
    r.ZipCode = zip;
    r.Phone = phone;
    r.Note1 = note1;
    r.Note2 = note2;
    r.Note3 = note3;
    r.Code = code;
    r.TagMark = tagged ? 1 : 0;
    return r;
  }
};

// The significant members of a card, joined by "|", and its tag mark: for comparing cards whose
// bytes past the members' lengths may differ.
inline std::string Members(const CardRecord& r) {
  std::string s;
  for (std::string_view m : {r.LastName.view(), r.FirstName.view(), r.Company.view(), r.Address1.view(),
                             r.Address2.view(), r.City.view(), r.State.view(), r.ZipCode.view(), r.Phone.view(),
                             r.Note1.view(), r.Note2.view(), r.Note3.view(), r.Code.view()})
    s.append(m).append("|");
  return s + std::to_string(r.TagMark);
}

}  // namespace qb::test
