// CardField: the FIELD names of the command line (first-name, last-name, company, address,
// city, state, zip, phone, note, code), each the member that feeds one index, and the text
// tests find and tag make on them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "platform/status.h"

namespace qb::cli {

struct CardField {
  std::string_view name;  // as typed on the command line
  CardIndex index;        // the index the member feeds: address is address 1, note is note 1
};

inline constexpr std::array<CardField, 10> kCardFields{{
    {"first-name", CardIndex::FName},
    {"last-name", CardIndex::LName},
    {"company", CardIndex::Company},
    {"address", CardIndex::Addr1},
    {"city", CardIndex::City},
    {"state", CardIndex::State},
    {"zip", CardIndex::ZipCode},
    {"phone", CardIndex::Phone},
    {"note", CardIndex::Notes},
    {"code", CardIndex::Code},
}};

// The FIELD names, in the order above (the values of --order and --field).
std::vector<std::string_view> FieldNames();

// The field of that name; bad usage naming the choices when there is none.
Result<CardField> FieldNamed(std::string_view name, std::string_view option);

// The member's stored text (PC character set).
std::string FieldText(const CardRecord& card, const CardField& field);

// Upper-cases a..z only, as the card form does (PC letters above 127 are left as they are).
std::string UpperAscii(std::string_view text);

}  // namespace qb::cli
