#include "formats/import_fields.h"

#include "formats/export_line.h"

namespace qb {
namespace {

std::string Without(std::string_view text, char c) {
  std::string out;
  for (char x : text)
    if (x != c) out += x;
  return out;
}

// The ten digits of a phone number in one of its common written forms: digits with blanks,
// dots, dashes and brackets between them, after an optional country code "+1" or "1"
// ("(617) 555-0199", "617.555.0199", "+1 (123) 456-7890", "1-800-555-0100"). Empty for
// anything else.
std::string TenDigitPhone(std::string_view text) {
  std::string digits;
  bool plus = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '+' && digits.empty() && !plus) plus = true;
    else if (c != ' ' && c != '.' && c != '-' && c != '(' && c != ')') return {};
  }
  if (digits.size() == 11 && digits[0] == '1') return digits.substr(1);
  if (digits.size() == 10 && !plus) return digits;
  return {};
}

}  // namespace

ImportChoiceTexts ImportChoiceList() {
  static constexpr std::string_view kTexts[kImportChoices] = {
      "Last Name", "First Name", "Company", "Address 1", "Address 2", "City",      "State",           "Zip code",
      "Phone #",   "Note 1",     "Note 2",  "Note 3",    "Code",      "Not found", "Start Conversion"};
  ImportChoiceTexts list{};
  for (int i = 0; i < kImportChoices; ++i) list[static_cast<std::size_t>(i)].assign(kTexts[i]);
  return list;
}

void EmptyMembers(CardRecord& c) {
  for (std::uint8_t* length : {c.FirstName.data(), c.LastName.data(), c.Company.data(), c.Address1.data(),
                               c.Address2.data(), c.City.data(), c.State.data(), c.ZipCode.data(),
                               c.Phone.data(), c.Note1.data(), c.Note2.data(), c.Note3.data(), c.Code.data()})
    *length = 0;
  c.TagMark = 0;
}

void StoreImportField(std::uint8_t choice, std::string_view text, CardRecord& card) {
  switch (choice) {
    case 1: card.LastName.assign(text); break;
    case 2: card.FirstName.assign(text); break;
    case 3: card.Company.assign(text); break;
    case 4: card.Address1.assign(text); break;
    case 5: card.Address2.assign(text); break;
    case 6: card.City.assign(text); break;
    case 7: card.State.assign(text); break;
    // The member takes the text cut to its capacity; the punctuation goes afterwards.
    case 8:
      card.ZipCode.assign(text);
      card.ZipCode.assign(Without(card.ZipCode.view(), '-'));
      break;
    case 9:
      // A phone in a common written form keeps its ten digits in the picture's positions;
      // anything else loses only its brackets and dashes.
      if (const std::string digits = TenDigitPhone(text); !digits.empty()) {
        card.Phone.assign(digits);
        break;
      }
      card.Phone.assign(text);
      card.Phone.assign(Without(Without(Without(card.Phone.view(), '('), ')'), '-'));
      break;
    case 10: card.Note1.assign(text); break;
    case 11: card.Note2.assign(text); break;
    case 12: card.Note3.assign(text); break;
    case 13: card.Code.assign(text); break;
    default: break;
  }
}

std::array<std::string, 8> ImportedCardLines(const CardRecord& card) {
  CountedString<14> phone = card.Phone;
  if (phone.size() > 1) {
    InsertInto(phone, "(", 1);
    InsertInto(phone, ")", 5);
    InsertInto(phone, "-", 9);
  }
  CountedString<10> zip = card.ZipCode;
  FormatZipForExport(zip);
  auto s = [](const auto& member) { return member.str(); };
  return {
      "Name    :" + s(card.LastName) + ", " + s(card.FirstName) + " " + s(card.Company),
      "Address :" + s(card.Address1) + " " + s(card.Address2),
      "City,St.:" + s(card.City) + ", " + s(card.State) + "  " + s(zip),
      "Notes 1 :" + s(card.Note1),
      "Notes 2 :" + s(card.Note2),
      "Notes 3 :" + s(card.Note3),
      "Phone   :" + s(phone) + "   Code: " + s(card.Code),
      "",
  };
}

}  // namespace qb
