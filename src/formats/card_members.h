// The thirteen text members of a card by name: their order on the card, their names in files
// (the CSV header), their capacity, and how many characters the card form lets a user type
// into each. Gives generic access to a member's stored bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cards/card_record.h"

namespace qb {

enum class CardMember {
  FirstName, LastName, Company, Address1, Address2, City, State, ZipCode, Phone, Note1, Note2, Note3, Code
};

struct CardMemberInfo {
  CardMember member;
  std::string_view name;     // as written in a CSV header
  std::string_view option;   // as named on the command line ("first-name"), empty for none
  std::size_t capacity;      // characters the counted string holds
  std::size_t form_length;   // characters the card form stores into it
};

// In the order of the record.
inline constexpr std::array<CardMemberInfo, 13> kCardMembers{{
    {CardMember::FirstName, "FirstName", "first-name", 25, 25},
    {CardMember::LastName, "LastName", "last-name", 25, 25},
    {CardMember::Company, "Company", "company", 35, 35},
    {CardMember::Address1, "Address1", "address", 35, 35},
    {CardMember::Address2, "Address2", "address2", 35, 35},
    {CardMember::City, "City", "city", 20, 20},
    {CardMember::State, "State", "state", 2, 2},
    {CardMember::ZipCode, "ZipCode", "zip", 10, 9},
    {CardMember::Phone, "Phone", "phone", 14, 10},
    {CardMember::Note1, "Note1", "note", 47, 47},
    {CardMember::Note2, "Note2", "note2", 47, 47},
    {CardMember::Note3, "Note3", "note3", 47, 47},
    {CardMember::Code, "Code", "code", 1, 1},
}};

const CardMemberInfo& InfoOf(CardMember member);
std::string_view NameOf(CardMember member);
// The member called `name` in a header or on the command line: its CSV name or its option
// name, letter case not minding.
std::optional<CardMember> MemberNamed(std::string_view name);

// The member's significant bytes (as many as its length byte says).
std::string MemberBytes(const CardRecord& card, CardMember member);
// Sets the member's text, cut to its capacity.
void SetMemberBytes(CardRecord& card, CardMember member, std::string_view bytes);

}  // namespace qb
