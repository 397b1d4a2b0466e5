/*
 * Turns a contact into a flat list of labelled lines for display, and turns an edit of one line
 * back into a change of the contact. DetailLinesOf gives each line a kind and an index into the
 * contact's own list, and the editing functions find the item again by that pair. Adding or
 * deleting can shift those positions, so the lines must be built anew after an edit before another
 * line is used. Blank text is refused, and an index beyond its list changes nothing.
 */
#include "app/details_lines.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "contacts/text_fold.h"
#include "formats/card_members.h"
#include "formats/member_text.h"
#include "formats/postal_address.h"

namespace qb {

namespace {

// Compares whole names between commas, so "workshop" does not count as "work". Only the letters of
// types are lowered, so type must be given in lower case. For "HOME,Fax" and "fax", the first
// piece ends at 4, start becomes 5 and "Fax" matches. An empty list yields one empty piece and no
// match.
bool HasType(std::string_view types, std::string_view type) {
  std::size_t start = 0;
  while (start <= types.size()) {
    std::size_t end = types.find(',', start);
    if (end == std::string_view::npos) end = types.size();
    std::string_view one = types.substr(start, end - start);
    if (one.size() == type.size() &&
        std::equal(one.begin(), one.end(), type.begin(), [](char a, char b) { return std::tolower(a) == b; }))
      return true;
    start = end + 1;
  }
  return false;
}

// Work is tested before home, so an address carrying both types is labelled as work.
std::string EmailLabel(const ContactEmail& e) {
  if (HasType(e.type, "work")) return "E-mail (work)";
  if (HasType(e.type, "home")) return "E-mail (home)";
  return "E-mail";
}

std::string PhoneLabel(const ContactPhone& p) {
  // Fax comes first because a work fax carries both types: "work,fax" gives "Work fax", where
  // testing work first would give "Work". Mobile and pager precede work and home for the same
  // reason, so "cell,home" is "Mobile".
  if (HasType(p.type, "fax")) return HasType(p.type, "work") ? "Work fax" : HasType(p.type, "home") ? "Home fax" : "Fax";
  if (HasType(p.type, "cell") || HasType(p.type, "mobile")) return "Mobile";
  if (HasType(p.type, "pager")) return "Pager";
  if (HasType(p.type, "work")) return "Work";
  if (HasType(p.type, "home")) return "Home";
  return "Phone";
}

std::string AddressLabel(const ContactAddress& a) {
  if (HasType(a.type, "work")) return "Work address";
  if (HasType(a.type, "home")) return "Home address";
  return "Address";
}

// "Original last name" for the CSV name of a member.
std::string OriginalLabel(std::string_view member) {
  static const std::pair<std::string_view, std::string_view> kNames[] = {
      {"FirstName", "first name"}, {"LastName", "last name"}, {"Company", "company"},   {"Address1", "address"},
      {"Address2", "address 2"},   {"City", "city"},           {"State", "state"},       {"ZipCode", "zip code"},
      {"Phone", "phone"},          {"Note1", "notes"},         {"Note2", "note 2"},      {"Note3", "note 3"},
      {"Code", "code"}};
  for (const auto& [csv, name] : kNames)
    if (csv == member) return "Original " + std::string(name);
  // A member not in the table is shown under its own name, so its text is still listed.
  return "Original " + std::string(member);
}

// A text folded (contacts/text_fold.h) with blanks and ASCII punctuation left out: what a card
// shows of it once its case, accents and the pictures' brackets and dashes are set aside.
std::string Bare(std::string_view text) {
  std::string out;
  // Bytes from 0x80 up are parts of UTF-8 letters that folding left as they were. If they were
  // dropped, two different texts in such letters would both come out empty and count as equal. For
  // ASCII, "(555) 1234" and "555-1234" both give "5551234".
  for (char c : FoldText(text))
    if (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// Empty pieces are kept, because the position of a piece is its meaning: "1 High St; Leeds; ; LS1"
// gives four pieces with the third empty, so the postcode stays at index 3. An empty text gives
// one empty piece.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(';', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    out.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// An address from its edit text "street; city; region; postcode; country" (a text without ";"
// is the street alone).
void SetAddress(ContactAddress& a, std::string_view text) {
  const std::vector<std::string> f = SplitFields(text);
  // Pieces that were not typed count as empty, so a shortened edit text clears the later parts of
  // the address.
  auto at = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
  a.street = at(0);
  a.locality = at(1);
  a.region = at(2);
  a.postcode = at(3);
  a.country = at(4);
  // The edit text does not carry these parts, so they are emptied and the address is made up of
  // the five fields above.
  a.extended.clear();
  a.po_box.clear();
  a.label.clear();
}

// Only blanks are removed, not tabs or line breaks. A text of blanks alone comes out empty, which
// AddDetail and ChangeDetail refuse.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

template <typename T>
void Erase(std::vector<T>& v, std::size_t i) {
  // The check covers a line built before the list grew shorter: erasing at or past the end would
  // be undefined.
  if (i < v.size()) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace

std::vector<DetailLine> DetailLinesOf(const Contact& c, const CardRecord* card) {
  std::vector<DetailLine> lines;
  for (std::size_t i = 0; i < c.emails.size(); ++i)
    lines.push_back({DetailKind::kEmail, i, EmailLabel(c.emails[i]), c.emails[i].address, c.emails[i].pref == 1});
  for (std::size_t i = 0; i < c.phones.size(); ++i)
    lines.push_back({DetailKind::kPhone, i, PhoneLabel(c.phones[i]), c.phones[i].text, c.phones[i].pref == 1});
  for (std::size_t i = 0; i < c.addresses.size(); ++i)
    lines.push_back({DetailKind::kAddress, i, AddressLabel(c.addresses[i]), AddressOnOneLine(c.addresses[i]), c.addresses[i].pref == 1});
  // These three are single texts, so their index stays 0 and the edits go by the kind alone.
  if (!c.birthday.empty()) lines.push_back({DetailKind::kBirthday, 0, "Birthday", c.birthday});
  if (!c.anniversary.empty()) lines.push_back({DetailKind::kAnniversary, 0, "Anniversary", c.anniversary});
  if (!c.nickname.empty()) lines.push_back({DetailKind::kNickname, 0, "Nickname", c.nickname});
  for (std::size_t i = 0; i < c.urls.size(); ++i) lines.push_back({DetailKind::kUrl, i, "URL", c.urls[i]});
  for (std::size_t i = 0; i < c.categories.size(); ++i)
    lines.push_back({DetailKind::kCategory, i, "Category", c.categories[i]});
  std::size_t i = 0;
  for (const auto& [member, text] : c.originals) {
    // Counted before the test below can skip the entry, so the index is the place among all
    // originals and not among those listed. If the first is hidden, the second still gets 1 and
    // DeleteDetail removes the right one.
    const std::size_t at = i++;
    if (card != nullptr)
      if (const std::optional<CardMember> m = MemberNamed(member); m && Bare(text) == Bare(MemberToUtf8(*card, *m)))
        continue;
    lines.push_back({DetailKind::kOriginal, at, OriginalLabel(member), text});
  }
  return lines;
}

// The order is that of the pick list, and DetailsWindow::Add uses the choice as a position in this
// table. The types are ones the label functions know, so a line added as "cell" comes back
// labelled "Mobile". Originals are not offered, and AddDetail refuses them.
const std::vector<NewDetail>& NewDetailKinds() {
  static const std::vector<NewDetail> kKinds = {
      {"E-mail", DetailKind::kEmail, ""},           {"E-mail (home)", DetailKind::kEmail, "home"},
      {"E-mail (work)", DetailKind::kEmail, "work"}, {"Mobile", DetailKind::kPhone, "cell"},
      {"Home phone", DetailKind::kPhone, "home"},   {"Work phone", DetailKind::kPhone, "work"},
      {"Fax", DetailKind::kPhone, "fax"},           {"Home address", DetailKind::kAddress, "home"},
      {"Work address", DetailKind::kAddress, "work"}, {"Birthday", DetailKind::kBirthday, ""},
      {"Anniversary", DetailKind::kAnniversary, ""}, {"Nickname", DetailKind::kNickname, ""},
      {"URL", DetailKind::kUrl, ""},                {"Category", DetailKind::kCategory, ""},
  };
  return kKinds;
}

std::string EditText(const Contact& c, const DetailLine& line) {
  if (line.kind == DetailKind::kAddress && line.index < c.addresses.size()) {
    const ContactAddress& a = c.addresses[line.index];
    std::string street = a.street;
    // The edit text is a single line, so line breaks in the street become commas: "Flat 2\n1 High
    // St" is edited as "Flat 2,1 High St" and stored that way if accepted.
    std::replace(street.begin(), street.end(), '\n', ',');
    return street + "; " + a.locality + "; " + a.region + "; " + a.postcode + "; " + a.country;
  }
  return line.text;
}

bool AddDetail(Contact& c, const NewDetail& kind, std::string_view typed) {
  const std::string text = Trimmed(typed);
  if (text.empty()) return false;
  const std::string type(kind.type);
  switch (kind.kind) {
    // New e-mails and phones start with pref 0, so adding one leaves the preferred mark where it
    // was.
    case DetailKind::kEmail: c.emails.push_back({text, type, 0}); return true;
    case DetailKind::kPhone: c.phones.push_back({text, "", type, 0}); return true;
    case DetailKind::kAddress: {
      ContactAddress a;
      a.type = type;
      SetAddress(a, text);
      c.addresses.push_back(std::move(a));
      return true;
    }
    // The contact holds one birthday, one anniversary and one nickname, so adding one replaces the
    // text already there.
    case DetailKind::kBirthday: c.birthday = text; return true;
    case DetailKind::kAnniversary: c.anniversary = text; return true;
    case DetailKind::kNickname: c.nickname = text; return true;
    case DetailKind::kUrl: c.urls.push_back(text); return true;
    case DetailKind::kCategory: c.categories.push_back(text); return true;
    case DetailKind::kOriginal: return false;
  }
  return false;
}

bool ChangeDetail(Contact& c, const DetailLine& line, std::string_view typed) {
  const std::string text = Trimmed(typed);
  if (text.empty()) return false;
  switch (line.kind) {
    case DetailKind::kEmail:
      if (line.index >= c.emails.size()) return false;
      c.emails[line.index].address = text;
      return true;
    case DetailKind::kPhone:
      if (line.index >= c.phones.size()) return false;
      // The international form belongs to the old number, so it is dropped when the text differs.
      // Accepting the same text unchanged keeps it.
      if (c.phones[line.index].text != text) c.phones[line.index].international.clear();
      c.phones[line.index].text = text;
      return true;
    case DetailKind::kAddress:
      if (line.index >= c.addresses.size()) return false;
      // Only the parts of the address are replaced. Its type stays, so a "Work address" keeps its
      // label.
      SetAddress(c.addresses[line.index], text);
      return true;
    case DetailKind::kBirthday: c.birthday = text; return true;
    case DetailKind::kAnniversary: c.anniversary = text; return true;
    case DetailKind::kNickname: c.nickname = text; return true;
    case DetailKind::kUrl:
      if (line.index >= c.urls.size()) return false;
      c.urls[line.index] = text;
      return true;
    case DetailKind::kCategory:
      if (line.index >= c.categories.size()) return false;
      c.categories[line.index] = text;
      return true;
    case DetailKind::kOriginal: return false;
  }
  return false;
}

void DeleteDetail(Contact& c, const DetailLine& line) {
  switch (line.kind) {
    case DetailKind::kEmail: Erase(c.emails, line.index); break;
    case DetailKind::kPhone: Erase(c.phones, line.index); break;
    case DetailKind::kAddress: Erase(c.addresses, line.index); break;
    case DetailKind::kBirthday: c.birthday.clear(); break;
    case DetailKind::kAnniversary: c.anniversary.clear(); break;
    case DetailKind::kNickname: c.nickname.clear(); break;
    case DetailKind::kUrl: Erase(c.urls, line.index); break;
    case DetailKind::kCategory: Erase(c.categories, line.index); break;
    case DetailKind::kOriginal: {
      auto it = c.originals.begin();
      // The index is held to the size because advancing past end() is undefined; one out of range
      // lands on end() and deletes nothing.
      std::advance(it, static_cast<std::ptrdiff_t>(std::min(line.index, c.originals.size())));
      if (it != c.originals.end()) c.originals.erase(it);
      break;
    }
  }
}

bool MarkPreferred(Contact& c, const DetailLine& line) {
  // Serves both lists, as their items each have a pref. The index is checked before the loop, so
  // one out of range leaves the marks as they were; otherwise exactly one item ends with 1.
  auto mark = [&](auto& items) {
    if (line.index >= items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i) items[i].pref = i == line.index ? 1 : 0;
    return true;
  };
  if (line.kind == DetailKind::kEmail) return mark(c.emails);
  if (line.kind == DetailKind::kPhone) return mark(c.phones);
  return false;
}

}  // namespace qb
