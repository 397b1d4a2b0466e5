/*
 * Finds a field by its command-line name with a scan of kCardFields, and reads a card's member
 * through KeyOf, the key built for that field's index.
 */
#include "cli/card_fields.h"

#include <algorithm>


namespace qb::cli {

std::vector<std::string_view> FieldNames() {
  std::vector<std::string_view> names;
  for (const CardField& f : kCardFields) names.push_back(f.name);
  return names;
}

Result<CardField> FieldNamed(std::string_view name, std::string_view option) {
  for (const CardField& f : kCardFields)
    if (f.name == name) return f;
  std::string names;
  for (const CardField& f : kCardFields) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return Status::Usage("unknown field '" + std::string(name) + "' for " + std::string(option) + " (one of " + names +
                       ")");
}

std::string FieldText(const CardRecord& card, const CardField& field) {
  auto key = KeyOf(card, field.index);
  if (key.empty()) return {};
  // key[0] is the text's length and the text follows it; taking the smaller number keeps the read
  // inside the key, so a count of 9 before 4 bytes gives 4 characters.
  std::size_t n = std::min<std::size_t>(key[0], key.size() - 1);
  return std::string(reinterpret_cast<const char*>(key.data() + 1), n);
}

std::string UpperAscii(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace qb::cli
