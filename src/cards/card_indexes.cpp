#include "cards/card_indexes.h"

namespace qb {

const CardIndexInfo& InfoOf(CardIndex index) { return kCardIndexes[static_cast<std::size_t>(index)]; }

std::span<const std::uint8_t> KeyOf(const CardRecord& card, CardIndex index) {
  switch (index) {
    case CardIndex::LName: return card.LastName.bytes;
    case CardIndex::FName: return card.FirstName.bytes;
    case CardIndex::Company: return card.Company.bytes;
    case CardIndex::City: return card.City.bytes;
    case CardIndex::Code: return card.Code.bytes;
    case CardIndex::ZipCode: return card.ZipCode.bytes;
    case CardIndex::Notes: return card.Note1.bytes;
    case CardIndex::State: return card.State.bytes;
    case CardIndex::Phone: return card.Phone.bytes;
    case CardIndex::Addr1: return card.Address1.bytes;
    case CardIndex::Tag: return {&card.TagMark, 1};
  }
  return {};
}

}  // namespace qb
