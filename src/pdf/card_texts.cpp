#include "pdf/card_texts.h"

#include <string>

#include "formats/vcard_card.h"

namespace qb {
namespace {

// Inserts ch before position pos (from 1), past the end appended, kept to `capacity`.
std::string InsertAt(std::string text, char ch, std::size_t pos, std::size_t capacity) {
  if (pos > text.size() + 1) pos = text.size() + 1;
  text.insert(pos - 1, 1, ch);
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

template <std::size_t N>
std::string Utf8(const CountedString<N>& s) {
  return Utf8OfCardText(s.view());
}

}  // namespace

PrintedCard PrintedCardOf(const CardRecord& c) {
  PrintedCard p;
  p.first = Utf8(c.FirstName);
  p.last = Utf8(c.LastName);
  p.company = Utf8(c.Company);
  p.address1 = Utf8(c.Address1);
  p.address2 = Utf8(c.Address2);
  p.city = Utf8(c.City);
  p.state = Utf8(c.State);
  // The zip code and phone take their printed forms on the stored bytes, as the text output
  // does, within the members' capacities.
  std::string zip = c.ZipCode.str();
  if (zip.size() > 5 && zip[5] != '-') zip = InsertAt(zip, '-', 6, 10);
  p.zip = Utf8OfCardText(zip);
  std::string phone = c.Phone.str();
  if (IsPresent(phone)) {
    phone = InsertAt(phone, '(', 1, 14);
    phone = InsertAt(phone, ')', 5, 14);
    phone = InsertAt(phone, '-', 9, 14);
  }
  p.phone = Utf8OfCardText(phone);
  p.notes = {Utf8(c.Note1), Utf8(c.Note2), Utf8(c.Note3)};
  return p;
}

}  // namespace qb
