// CardMatch: the test find and tag make on a card: FIELD (or any member) contains TEXT,
// letter case not minding. TEXT is UTF-8, taken into the PC character set as the card form
// would take it or as an import would store it (kraków finds KRAKóW typed and KRAKOW
// imported); the zip code and phone also match in their printed forms (12345-6789,
// (212)555-0000).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cards/card_record.h"
#include "cli/card_fields.h"

namespace qb::cli {

class CardMatch {
 public:
  // `field` empty for any member.
  CardMatch(std::optional<CardField> field, std::string_view utf8_text);

  bool operator()(const CardRecord& card) const;

 private:
  bool In(std::string_view member) const;
  std::optional<CardField> field_;
  std::string needle_;           // PC characters, a..z upper-cased
  std::string imported_needle_;  // as an import stores it, when that differs
};

// The --field option of find and tag: nothing for "any" (when `any_allowed`); bad usage for a
// name that is no field.
Result<std::optional<CardField>> FieldOption(std::string_view name, bool any_allowed);

}  // namespace qb::cli
