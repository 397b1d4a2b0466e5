/*
 * Converts between contacts and cards, and carries an edit made on a card back into a contact.
 * CardOfContact collects trimmed UTF-8 values in a Given, passes them through the text converter
 * into the card's limited members, and keeps in contact.originals each text that the card shows
 * differently. ContactOfCard goes the other way and builds a new contact from the card alone.
 * ApplyCardChange compares two states of a card and touches only what differs, so contact details
 * that a card cannot hold survive an edit. Both directions choose the address and phone through
 * CardAddressIndex and CardPhoneIndex, so an edit reaches the entry the card was filled from.
 */
#include "formats/contact_card.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "formats/phone_number.h"

namespace qb {
namespace {

using M = CardMember;

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

// Blank parts are skipped before a separator is added, so a missing middle part leaves no doubled
// one: "Ann", "", "Lee" with a space gives "Ann Lee".
std::string JoinGiven(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (const std::string& p : parts) {
    const std::string t = Trim(p);
    if (t.empty()) continue;
    if (!out.empty()) out += sep;
    out += t;
  }
  return out;
}

// The street's lines, trimmed, empty ones dropped but a first one that others follow (the
// street of a card with only its second address line).
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  // The loop runs once even for an empty text and stores one empty line. Clearing it lets callers
  // take an empty vector to mean no street.
  if (lines.size() == 1 && lines[0].empty()) lines.clear();
  return lines;
}

// The lines as a street again.
std::string Street(const std::vector<std::string>& lines) {
  std::string street;
  // An empty first line adds nothing itself, but the break before the next line keeps that one
  // second: {"", "Apt 4"} becomes "\nApt 4", which Lines splits into the same two lines again.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i == 0 || !lines[i].empty()) street += (i > 0 ? "\n" : "") + lines[i];
  return lines.size() > 1 || !street.empty() ? street : std::string();
}

// ASCII lower case, for comparing names.
std::string Lower(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Looks at the last word without its dots and commas, in lower case: "Acme Tools, Inc." is tested
// as "inc". An ampersand between blanks also counts, wherever it stands.
bool NamesACompany(std::string_view name) {
  static constexpr std::string_view kEndings[] = {
      "inc",  "incorporated", "corp", "corporation", "co",  "company", "ltd", "limited", "llc", "llp", "lp",
      "plc",  "gmbh",         "ag",   "kg",          "sa",  "sarl",    "srl", "spa",     "bv",  "nv",  "oy",
      "ab",   "as",           "asa",  "aps",         "pty", "pte",     "kft", "sro",     "oyj", "sas", "kk"};
  const std::string trimmed = Trim(name);
  const std::size_t blank = trimmed.find_last_of(' ');
  if (blank == std::string::npos) return false;  // one word alone is a name
  std::string last;
  for (char c : trimmed.substr(blank + 1))
    if (c != '.' && c != ',') last += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kEndings), std::end(kEndings), last) != std::end(kEndings) ||
         trimmed.find(" & ") != std::string::npos;
}

// A missing country counts as the United States, so an address without one keeps its zip code on
// the card.
bool IsUnitedStates(std::string_view country) {
  static constexpr std::string_view kNames[] = {"us",  "usa",           "u.s.", "u.s.a.", "u.s",
                                                "u.s.a", "united states", "united states of america", "america"};
  const std::string c = Lower(Trim(country));
  return c.empty() || std::find(std::begin(kNames), std::end(kNames), c) != std::end(kNames);
}

namespace {

// A tel: URI's number without the scheme and its parameters.
std::string PhoneText(std::string value) {
  value = Trim(value);
  if (value.size() >= 4 && Lower(value.substr(0, 4)) == "tel:") {
    value.erase(0, 4);
    if (const std::size_t semi = value.find(';'); semi != std::string::npos) value.erase(semi);
  }
  return value;
}

// A stored international form decides alone: "+12015550123" passes, "+442079460000" does not. Only
// without one is the number's text read.
bool IsNorthAmerican(const ContactPhone& phone) {
  if (!phone.international.empty()) return phone.international.rfind("+1", 0) == 0;
  return !ReadPhone(PhoneText(phone.text)).north_american.empty();
}

// Returns positions instead of sorted items, so callers can hand back an index into the contact's
// own list. A preference of 0 or less means none given and sorts as 1000; equal ones keep their
// order. Preferences 0, 2, 1 give the positions 2, 1, 0.
template <typename T>
std::vector<std::size_t> InPreference(const std::vector<T>& items) {
  std::vector<std::size_t> order(items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int pa = items[a].pref > 0 ? items[a].pref : 1000, pb = items[b].pref > 0 ? items[b].pref : 1000;
    return pa < pb;
  });
  return order;
}

// The country is not looked at: an address holding only a country gives the card nothing to show,
// and CardAddressIndex passes over it.
bool HasAny(const ContactAddress& a) {
  return !Trim(a.street).empty() || !Trim(a.extended).empty() || !Trim(a.po_box).empty() ||
         !Trim(a.locality).empty() || !Trim(a.region).empty() || !Trim(a.postcode).empty();
}

// The values the card's members are made from, UTF-8.
struct Given {
  // Indexed by the CardMember value, so its size and order must match that enumeration. The note
  // slots stay empty, since notes are held as one text until they are split into lines.
  std::array<std::string, 13> members;
  std::string notes;
  std::string& operator[](M m) { return members[static_cast<std::size_t>(m)]; }
};

// `imported`: the contact is another program's, whose name may have to be found elsewhere.
void TakeNames(const Contact& c, bool imported, Given& g) {
  g[M::FirstName] = JoinGiven({c.given_name, c.additional_names}, " ");
  g[M::LastName] = Trim(c.family_name);
  g[M::Company] = Trim(c.organization);
  // A first or last name settles the matter; everything below only looks for a substitute.
  if (!g[M::FirstName].empty() || !g[M::LastName].empty()) return;
  std::string fn = Trim(c.formatted_name);
  // A display name that is only an e-mail address (a phone's export names such contacts so)
  // gives the address's local part, as a contact with no name at all does.
  if (fn.find('@') != std::string::npos && fn.find(' ') == std::string::npos) fn.clear();
  if (!fn.empty()) {
    // A display name is taken for a company by the contact's kind, by equality with the
    // organization in any letter case, or, for imported contacts without an organization, by its
    // wording.
    const bool company = c.kind == "org" || c.kind == "group" || Lower(fn) == Lower(g[M::Company]) ||
                         (imported && g[M::Company].empty() && NamesACompany(fn));
    if (company) {
      if (g[M::Company].empty()) g[M::Company] = fn;
      return;
    }
    // Exactly one comma is read as "Last, First": "Doe, Jane" gives Jane Doe. With two or more
    // commas the last blank divides the name instead, as it does for "Mary Ann Lee", which gives
    // "Mary Ann" and "Lee".
    if (const std::size_t comma = fn.find(','); comma != std::string::npos && fn.find(',', comma + 1) == std::string::npos) {
      g[M::LastName] = Trim(fn.substr(0, comma));
      g[M::FirstName] = Trim(fn.substr(comma + 1));
    } else if (const std::size_t blank = fn.rfind(' '); blank != std::string::npos) {
      g[M::FirstName] = Trim(fn.substr(0, blank));
      g[M::LastName] = Trim(fn.substr(blank + 1));
    } else {
      g[M::LastName] = fn;
    }
    return;
  }
  // An organization is enough to name the card. The nickname and then the e-mail's local part are
  // tried only for imported contacts; any other contact stays nameless.
  if (!g[M::Company].empty() || !imported) return;
  if (!Trim(c.nickname).empty()) {
    g[M::LastName] = Trim(c.nickname);
    return;
  }
  const std::string mail = Trim(c.PreferredEmail());
  g[M::LastName] = mail.substr(0, mail.find('@'));
}

// Empty lines at the end are dropped but those between are kept: "a", "", "c" gives "a\n\nc", so
// each line keeps its place.
std::string NotesOfCard(const CardRecord& card) {
  std::array<std::string, 3> lines{MemberToUtf8(card, M::Note1), MemberToUtf8(card, M::Note2),
                                   MemberToUtf8(card, M::Note3)};
  std::size_t n = 3;
  while (n > 0 && lines[n - 1].empty()) --n;
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += (i > 0 ? "\n" : "") + lines[i];
  return text;
}

std::string FormattedName(const Contact& c) {
  std::string fn = JoinGiven({c.honorific_prefix, c.given_name, c.additional_names, c.family_name, c.honorific_suffix}, " ");
  return fn.empty() ? Trim(c.organization) : fn;
}

}  // namespace

int CardAddressIndex(const Contact& contact) {
  for (std::size_t i : InPreference(contact.addresses))
    if (HasAny(contact.addresses[i])) return static_cast<int>(i);
  return -1;
}

// Fax numbers move behind the others, each group staying in order of preference, so a fax is
// chosen only when no other number is North American. Returns -1 when none is.
int CardPhoneIndex(const Contact& contact) {
  std::vector<std::size_t> order = InPreference(contact.phones);
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) {
    return contact.phones[i].type.find("fax") == std::string::npos;
  });
  for (std::size_t i : order)
    if (IsNorthAmerican(contact.phones[i])) return static_cast<int>(i);
  return -1;
}

// The contact is not const because its originals are brought up to date here. The order matters:
// the values are gathered first, then converted into the card, and the finished card is compared
// with them last.
CardOfContactResult CardOfContact(Contact& contact, CardTextConverter& text) {
  CardOfContactResult r;
  Given g;
  TakeNames(contact, text.source() == TextSource::kImported, g);
  bool us = true;
  if (const int a = CardAddressIndex(contact); a >= 0) {
    const ContactAddress& adr = contact.addresses[static_cast<std::size_t>(a)];
    std::vector<std::string> lines = Lines(adr.street);
    // The extended address and post office box count as further lines. A street "1 Main St\nApt 4"
    // with box "Box 7" gives Address1 "1 Main St" and Address2 "Apt 4, Box 7"; without a street,
    // the first of these parts fills Address1.
    for (const std::string* part : {&adr.extended, &adr.po_box})
      if (!Trim(*part).empty()) lines.push_back(Trim(*part));
    if (!lines.empty()) g[M::Address1] = lines[0];
    // With no lines at all the range must start at begin() itself, as stepping one further would
    // pass the end.
    g[M::Address2] = JoinGiven(std::vector<std::string>(lines.begin() + (lines.empty() ? 0 : 1), lines.end()), ", ");
    g[M::City] = Trim(adr.locality);
    g[M::State] = Trim(adr.region);
    g[M::ZipCode] = Trim(adr.postcode);
    us = IsUnitedStates(adr.country);
  }
  const int p = CardPhoneIndex(contact);
  if (p >= 0) g[M::Phone] = PhoneText(contact.phones[static_cast<std::size_t>(p)].text);
  else if (!contact.phones.empty()) g[M::Phone] = Trim(contact.phones.front().text);  // left out, said
  // NotesOfCard never ends in a line break, so breaks left here would make the notes differ from
  // the card and be kept as an original for nothing.
  g.notes = contact.notes;
  while (!g.notes.empty() && (g.notes.back() == '\n' || g.notes.back() == '\r')) g.notes.pop_back();

  std::vector<TextChange> changes;
  for (const CardMemberInfo& info : kCardMembers) {
    const std::string& value = g[info.member];
    // The note lines are left to the step below, which spreads one text over all three.
    if (value.empty() || info.member == M::Note1 || info.member == M::Note2 || info.member == M::Note3) continue;
    if (info.member == M::ZipCode && !us) {
      changes.push_back(TextChange{M::ZipCode, TextChangeKind::LeftOut, value, "not a US zip code"});
      continue;
    }
    SetMemberBytes(r.card, info.member, text.ToMember(info.member, value, changes));
  }
  if (!g.notes.empty()) {
    const std::array<std::string, 3> lines = text.ToNoteLines(g.notes, changes);
    SetMemberBytes(r.card, M::Note1, lines[0]);
    SetMemberBytes(r.card, M::Note2, lines[1]);
    SetMemberBytes(r.card, M::Note3, lines[2]);
  }
  for (const TextChange& change : changes) r.changes.push_back(Describe(change));

  // The originals: each member's text where the card shows it otherwise.
  for (const CardMemberInfo& info : kCardMembers) {
    // Notes are compared as a whole under the name of the first line, and Code is never filled
    // from a contact.
    if (info.member == M::Note2 || info.member == M::Note3 || info.member == M::Code) continue;
    const std::string name(info.name);
    const std::string& value = info.member == M::Note1 ? g.notes : g[info.member];
    const std::string shown = info.member == M::Note1 ? NotesOfCard(r.card) : MemberToUtf8(r.card, info.member);
    // A zip code left out above also lands here, as the card shows nothing for it. When both texts
    // agree, an entry from an earlier conversion must go, or it would stand for a text no longer
    // true.
    if (value != shown) contact.originals[name] = value;
    else contact.originals.erase(name);
  }
  return r;
}

Contact ContactOfCard(const CardRecord& card) {
  Contact c;
  c.given_name = MemberToUtf8(card, M::FirstName);
  c.family_name = MemberToUtf8(card, M::LastName);
  c.organization = MemberToUtf8(card, M::Company);
  // Built from the names and organization, so it has to follow their assignment.
  c.formatted_name = FormattedName(c);
  ContactAddress a;
  a.street = MemberToUtf8(card, M::Address1);
  // The break is added even when the first address line is empty, so that Lines still finds this
  // text in second place.
  if (const std::string second = MemberToUtf8(card, M::Address2); !second.empty()) a.street += "\n" + second;
  a.locality = MemberToUtf8(card, M::City);
  a.region = MemberToUtf8(card, M::State);
  a.postcode = MemberToUtf8(card, M::ZipCode);
  if (HasAny(a)) c.addresses.push_back(std::move(a));
  if (!card.Phone.empty()) {
    ContactPhone phone;
    phone.text = MemberToUtf8(card, M::Phone);
    phone.international = ReadPhone(phone.text).international;
    c.phones.push_back(std::move(phone));
  }
  c.notes = NotesOfCard(card);
  return c;
}

// Changes are found by comparing stored bytes, before any conversion to UTF-8. A member that is
// equal in both cards leaves its part of the contact alone, even where the card shows that part
// shortened.
void ApplyCardChange(Contact& contact, const CardRecord& before, const CardRecord& after) {
  auto changed = [&](M m) { return MemberBytes(before, m) != MemberBytes(after, m); };
  auto text = [&](M m) { return MemberToUtf8(after, m); };
  // A changed member's kept original is outdated. All three note lines share the entry "Note1", so
  // a change in any of them removes it.
  for (const CardMemberInfo& info : kCardMembers)
    if (changed(info.member)) contact.originals.erase(std::string(info.name == "Note2" || info.name == "Note3" ? "Note1" : info.name));

  const bool names = changed(M::FirstName) || changed(M::LastName);
  // Must be worked out before the names and organization are overwritten below. It tells whether
  // the display name merely repeated the organization and should therefore follow a new one.
  const bool company_named = Trim(contact.formatted_name) == Trim(contact.organization) &&
                             Trim(contact.given_name).empty() && Trim(contact.family_name).empty();
  if (changed(M::FirstName)) {
    contact.given_name = text(M::FirstName);
    // The card's first name already includes the additional names. If "Mary" and "Ann" were shown
    // as "Mary Ann" and edited to "Mary Anne", keeping them would give "Mary Anne Ann".
    contact.additional_names.clear();
  }
  if (changed(M::LastName)) contact.family_name = text(M::LastName);
  if (changed(M::Company)) contact.organization = text(M::Company);
  if (names || (changed(M::Company) && company_named)) contact.formatted_name = FormattedName(contact);

  if (changed(M::Address1) || changed(M::Address2) || changed(M::City) || changed(M::State) || changed(M::ZipCode)) {
    // Has to be asked before any part changes, since the choice depends on which addresses have
    // content. With none to show, a new address is appended.
    int a = CardAddressIndex(contact);
    if (a < 0) {
      contact.addresses.emplace_back();
      a = static_cast<int>(contact.addresses.size()) - 1;
    }
    ContactAddress& adr = contact.addresses[static_cast<std::size_t>(a)];
    std::vector<std::string> lines = Lines(adr.street);
    if (changed(M::Address1)) {
      if (lines.empty()) lines.emplace_back();
      lines[0] = text(M::Address1);
    }
    if (changed(M::Address2)) {
      lines.resize(1);  // the first line stays (or is the one just typed)
      if (!text(M::Address2).empty()) lines.push_back(text(M::Address2));
      // Both parts were folded into the card's address lines, so left here they would appear again
      // beside the newly typed text.
      adr.extended.clear();
      adr.po_box.clear();
    }
    if (changed(M::Address1) || changed(M::Address2)) adr.street = Street(lines);
    if (changed(M::City)) adr.locality = text(M::City);
    if (changed(M::State)) adr.region = text(M::State);
    if (changed(M::ZipCode)) {
      adr.postcode = text(M::ZipCode);
      // A zip code is a US one: the address is in the United States now.
      if (!after.ZipCode.empty() && !IsUnitedStates(adr.country)) adr.country.clear();
    }
    adr.label.clear();  // the printed address no longer says what the parts do
    // An address emptied by the edit is removed, unless it still names a country, which HasAny
    // does not see.
    if (!HasAny(adr) && Trim(adr.country).empty()) contact.addresses.erase(contact.addresses.begin() + a);
  }
  if (changed(M::Phone)) {
    const int p = CardPhoneIndex(contact);
    // Clearing the phone removes only the number the card was filled from. Where CardPhoneIndex
    // finds none, as with only foreign numbers, the list stays as it is.
    if (after.Phone.empty()) {
      if (p >= 0) contact.phones.erase(contact.phones.begin() + p);
    } else {
      ContactPhone phone;
      phone.text = text(M::Phone);
      phone.international = ReadPhone(phone.text).international;
      if (p >= 0) {
        // Only the number is replaced, so the entry keeps its type and preference.
        contact.phones[static_cast<std::size_t>(p)].text = phone.text;
        contact.phones[static_cast<std::size_t>(p)].international = phone.international;
      } else {
        contact.phones.push_back(std::move(phone));
      }
    }
  }
  // The contact holds one text for all three lines, so a change in one rewrites the whole from the
  // card.
  if (changed(M::Note1) || changed(M::Note2) || changed(M::Note3)) contact.notes = NotesOfCard(after);
}

}  // namespace qb
