/*
 * Ties each card index to its description and to the bytes of the card member it is built on, with
 * KeyOf as the one place that makes this choice.
 */
#include "cards/card_indexes.h"

namespace qb {

// Relies on the table being in the order of the enumerators; the index is not range-checked.
const CardIndexInfo& InfoOf(CardIndex index) { return kCardIndexes[static_cast<std::size_t>(index)]; }

// The span views the card's own bytes, so the card must outlive it.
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

std::array<IndexedField, 11> CardIndexFields() {
  // Only its layout matters: each offset is the distance from the card's start to the span KeyOf
  // returns.
  static const CardRecord card{};
  const auto* base = reinterpret_cast<const std::uint8_t*>(&card);
  std::array<IndexedField, 11> out{};
  for (std::size_t i = 0; i < kCardIndexes.size(); ++i) {
    const CardIndexInfo& info = kCardIndexes[i];
    out[i] = {info.file, static_cast<std::uint16_t>(KeyOf(card, info.index).data() - base), info.key_length,
              info.key_type};
  }
  return out;
}

}  // namespace qb
