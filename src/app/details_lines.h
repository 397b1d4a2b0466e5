// The lines of the Details window: one per e-mail, phone, postal address, date, nickname, URL,
// category and original text of a contact (contacts/contact.h), each with the name of its kind,
// and the edits the window makes to the contact through them. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "contacts/contact.h"

namespace qb {

enum class DetailKind { kEmail, kPhone, kAddress, kBirthday, kAnniversary, kNickname, kUrl, kCategory, kOriginal };

struct DetailLine {
  DetailKind kind;
  std::size_t index = 0;  // which e-mail, phone, address, URL, category or original
  std::string label;      // "E-mail (work)", "Mobile", "Home address", "Birthday"
  std::string text;       // as shown: "ann@example.com", "10 Downing Street, London SW1A 2AA, United Kingdom"
  bool preferred = false; // the e-mail or phone marked as preferred
  bool operator==(const DetailLine&) const = default;
};

// The contact's lines in a fixed order: e-mails, phones, addresses, birthday, anniversary,
// nickname, URLs, categories, originals. With the contact's card, an original that the card
// shows but for letter case, accents, blanks and punctuation is left out: only what the card
// could not hold is listed.
std::vector<DetailLine> DetailLinesOf(const Contact& contact, const CardRecord* card = nullptr);

// A kind of line the user can add, as offered in the window's list.
struct NewDetail {
  std::string_view name;  // as listed: "E-mail (work)"
  DetailKind kind;
  std::string_view type;  // the vCard type it is given: "work", "cell", ""
};
const std::vector<NewDetail>& NewDetailKinds();

// The text a line is edited as: an address as "street; city; region; postcode; country", any
// other line as shown.
std::string EditText(const Contact& contact, const DetailLine& line);

// The edits. `text` is what the user typed (UTF-8). An empty text adds nothing and changes
// nothing; an original cannot be changed (false).
bool AddDetail(Contact& contact, const NewDetail& kind, std::string_view text);
bool ChangeDetail(Contact& contact, const DetailLine& line, std::string_view text);
void DeleteDetail(Contact& contact, const DetailLine& line);
// The e-mail or phone becomes the preferred one of its kind (the others lose their mark);
// false for a line of another kind.
bool MarkPreferred(Contact& contact, const DetailLine& line);

}  // namespace qb
