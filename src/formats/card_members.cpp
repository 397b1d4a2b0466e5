/*
 * Lets callers loop over a card's text members or look one up by name. Reading and writing share
 * one switch that picks the counted string, while names and sizes come from kCardMembers.
 */
#include "formats/card_members.h"

#include <cctype>

namespace qb {
namespace {

// Calls fn with the counted string of the member.
template <typename Card, typename Fn>
decltype(auto) WithMember(Card& c, CardMember m, Fn&& fn) {
  // Card is deduced as const or not, so one switch serves both reading and writing. Code is
  // handled after it so that every path returns.
  switch (m) {
    case CardMember::FirstName: return fn(c.FirstName);
    case CardMember::LastName: return fn(c.LastName);
    case CardMember::Company: return fn(c.Company);
    case CardMember::Address1: return fn(c.Address1);
    case CardMember::Address2: return fn(c.Address2);
    case CardMember::City: return fn(c.City);
    case CardMember::State: return fn(c.State);
    case CardMember::ZipCode: return fn(c.ZipCode);
    case CardMember::Phone: return fn(c.Phone);
    case CardMember::Note1: return fn(c.Note1);
    case CardMember::Note2: return fn(c.Note2);
    case CardMember::Note3: return fn(c.Note3);
    case CardMember::Code: break;
  }
  return fn(c.Code);
}

// The casts are needed because tolower is undefined for negative values other than EOF.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// The enum value is the row number, so kCardMembers must keep the enum's order: State is 6 and
// uses row 6.
const CardMemberInfo& InfoOf(CardMember member) { return kCardMembers[static_cast<std::size_t>(member)]; }

std::string_view NameOf(CardMember member) { return InfoOf(member).name; }

std::optional<CardMember> MemberNamed(std::string_view name) {
  // "ADDRESS" finds Address1 through its option name. An empty option is passed over, or an empty
  // name would match it.
  for (const CardMemberInfo& info : kCardMembers)
    if (SameLetters(name, info.name) || (!info.option.empty() && SameLetters(name, info.option)))
      return info.member;
  return std::nullopt;
}

std::string MemberBytes(const CardRecord& card, CardMember member) {
  return WithMember(card, member, [](const auto& s) { return s.str(); });
}

void SetMemberBytes(CardRecord& card, CardMember member, std::string_view bytes) {
  WithMember(card, member, [bytes](auto& s) { s.assign(bytes); });
}

}  // namespace qb
