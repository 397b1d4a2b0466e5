/*
 * Turns a CSV header into a plan of which column feeds which card member, then applies that plan
 * to each record. FromHeader classifies every header name, files the column's index under its
 * role, sorts the candidates by preference and lays the user's map over the result. ValuesOf only
 * reads that plan, and its steps must keep their order: the middle name is added to a first name
 * already taken, and the full name is used only when both names are still blank. ParseColumnMap
 * runs before FromHeader and keeps line numbers so that later errors can point at the map.
 */
#include "formats/csv_columns.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "formats/contact_csv.h"
#include "formats/contact_card.h"
#include "formats/phone_number.h"
#include "platform/utf8.h"

namespace qb {
namespace {

// A carriage return is dropped at the end only, which takes care of map lines ending in CR LF. A
// line feed is not dropped at either end.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// Lower case, surrounding blanks dropped, inner runs of blanks as one.
std::string Normal(std::string_view s) {
  std::string out;
  // "  First   Name " becomes "first name". Only runs of spaces are folded; a tab inside the name
  // stays. The cast to unsigned char is needed because tolower is undefined for negative values,
  // which bytes of UTF-8 can be where char is signed.
  for (char c : Trim(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

enum class Part { Street, Street2, Street3, City, Region, Postal };

// What a known column gives.
struct Role {
  enum class Kind { None, Member, Middle, FullName, Notes, Address, Email } kind = Kind::None;
  bool own = false;                           // one of this program's own columns
  CardMember member = CardMember::FirstName;  // Member
  // Lower numbers come first. This program's own columns get 0, and TakeDirect tests for 0 to
  // decide whether a value is taken as it stands.
  int order = 0;                              // preference among columns of the same member
  // Columns with the same label form one address; the empty label stands for this program's own
  // address columns.
  std::string group;                          // Address: its label
  int group_order = 0;
  Part part = Part::Street;
};

Role MemberRole(CardMember m, int order) {
  Role r;
  r.kind = Role::Kind::Member;
  r.member = m;
  r.order = order;
  return r;
}

Role AddressRole(std::string group, int group_order, Part part) {
  Role r;
  r.kind = Role::Kind::Address;
  r.group = std::move(group);
  r.group_order = group_order;
  r.part = part;
  return r;
}

Role KindRole(Role::Kind kind, int order) {
  Role r;
  r.kind = kind;
  r.order = order;
  return r;
}

// "address 12 - street" gives 12 and "street"; false for other names.
bool NumberedName(std::string_view name, std::string_view prefix, int& n, std::string& rest) {
  // The name must already have gone through Normal, since the prefix and the " - " are compared
  // exactly. n may be overwritten even when the result is false, so callers read n and rest only
  // after true.
  if (name.substr(0, prefix.size()) != prefix) return false;
  std::size_t at = prefix.size();
  std::size_t digits = at;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  // One to three digits are accepted, which keeps stoi from throwing and keeps every numbered
  // address below the orders from 1000 up that Classify gives to the named kinds.
  if (digits == at || digits - at > 3) return false;
  n = std::stoi(std::string(name.substr(at, digits - at)));
  std::string_view tail = name.substr(digits);
  if (tail.substr(0, 3) != " - ") return false;
  rest = std::string(tail.substr(3));
  return true;
}

// The tests run from the most specific to the loosest: own names, the fixed table, numbered names,
// then a kind of address followed by its part. A name that passes none of them gets a default
// Role, whose kind is None.
Role Classify(std::string_view header) {
  const std::string name = Normal(header);
  using K = Role::Kind;
  using M = CardMember;
  // This program's own names.
  if (auto m = MemberNamed(name)) {
    Role r;
    // Own address columns become an address group instead of plain members, so that they compete
    // as a whole with other programs' addresses. Order 0 sorts them to the front.
    switch (*m) {
      case M::Address1: r = AddressRole("", 0, Part::Street); break;
      case M::Address2: r = AddressRole("", 0, Part::Street2); break;
      case M::City: r = AddressRole("", 0, Part::City); break;
      case M::State: r = AddressRole("", 0, Part::Region); break;
      case M::ZipCode: r = AddressRole("", 0, Part::Postal); break;
      default: r = MemberRole(*m, 0); break;
    }
    r.own = true;
    return r;
  }
  // Built once, on the first call. The numbers rank columns that feed the same target: with "First
  // Name" (1) and "Given Name" (2) both filled, the former is used. Named phone columns start at
  // 100, so that "Phone 1 - Value", with order 1, comes before them.
  static const std::map<std::string, Role> kNamed = {
      {"first name", MemberRole(M::FirstName, 1)},
      {"given name", MemberRole(M::FirstName, 2)},
      {"last name", MemberRole(M::LastName, 1)},
      {"family name", MemberRole(M::LastName, 2)},
      {"middle name", KindRole(K::Middle, 1)},
      {"additional name", KindRole(K::Middle, 2)},
      {"name", KindRole(K::FullName, 1)},
      {"display name", KindRole(K::FullName, 2)},
      {"organization name", MemberRole(M::Company, 1)},
      {"organization 1 - name", MemberRole(M::Company, 2)},
      {"organization", MemberRole(M::Company, 3)},
      {"primary phone", MemberRole(M::Phone, 100)},
      {"business phone", MemberRole(M::Phone, 101)},
      {"business phone 2", MemberRole(M::Phone, 102)},
      {"work phone", MemberRole(M::Phone, 103)},
      {"company main phone", MemberRole(M::Phone, 104)},
      {"home phone", MemberRole(M::Phone, 105)},
      {"home phone 2", MemberRole(M::Phone, 106)},
      {"mobile phone", MemberRole(M::Phone, 107)},
      {"mobile number", MemberRole(M::Phone, 108)},
      {"other phone", MemberRole(M::Phone, 109)},
      {"notes", KindRole(K::Notes, 1)},
      {"e-mail address", KindRole(K::Email, 1)},
      {"e-mail 2 address", KindRole(K::Email, 2)},
      {"e-mail 3 address", KindRole(K::Email, 3)},
      {"primary email", KindRole(K::Email, 1)},
      {"secondary email", KindRole(K::Email, 2)},
      {"email", KindRole(K::Email, 1)},
      {"e-mail", KindRole(K::Email, 1)},
  };
  if (auto it = kNamed.find(name); it != kNamed.end()) return it->second;

  int n = 0;
  std::string rest;
  // "address 2 - city" gives n = 2 and rest = "city", hence the group "Address 2" with order 2.
  // The label is rebuilt from the number, so "address 02" joins the same group.
  if (NumberedName(name, "address ", n, rest)) {
    static const std::map<std::string, Part> kParts = {
        {"street", Part::Street}, {"extended address", Part::Street2}, {"po box", Part::Street3},
        {"city", Part::City},     {"region", Part::Region},            {"postal code", Part::Postal}};
    if (auto it = kParts.find(rest); it != kParts.end())
      return AddressRole("Address " + std::to_string(n), n, it->second);
    // A numbered address column with another part, such as a country, gives the card nothing and
    // ends up among the ignored columns.
    return {};
  }
  if (NumberedName(name, "e-mail ", n, rest)) {
    if (rest == "value") return KindRole(K::Email, n);
    return {};
  }
  if (NumberedName(name, "phone ", n, rest)) {
    if (rest == "value") return MemberRole(M::Phone, n);
    return {};
  }
  // Outlook's and Thunderbird's address columns: a kind of address, then its part.
  static const std::pair<std::string_view, int> kGroups[] = {
      {"business", 1000}, {"work", 1001}, {"home", 1002}, {"other", 1003}};
  static const std::pair<std::string_view, Part> kGroupParts[] = {
      {"street", Part::Street},       {"street 2", Part::Street2}, {"street 3", Part::Street3},
      {"address", Part::Street},      {"address 2", Part::Street2}, {"city", Part::City},
      {"state", Part::Region},        {"postal code", Part::Postal}, {"zipcode", Part::Postal},
      {"zip code", Part::Postal}};
  for (const auto& [group, order] : kGroups) {
    // The length test comes first so that reading the character after the group word, and the
    // substr below, stay in range. "home city" passes and leaves "city"; "homepage" fails because
    // a "p" follows "home".
    if (name.size() <= group.size() + 1 || name.compare(0, group.size(), group) != 0 || name[group.size()] != ' ')
      continue;
    std::string_view part = std::string_view(name).substr(group.size() + 1);
    for (const auto& [part_name, p] : kGroupParts)
      if (part == part_name) {
        std::string label(group);
        // The label is shown in the report of an address left out, so "home" becomes "Home".
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        return AddressRole(label, order, p);
      }
  }
  return {};
}

// The header's names for a message, quoted; a file that is no CSV at all (a binary file read
// as one long name) is cut short: 20 names of at most 40 characters each.
std::string Quoted(const std::vector<std::string>& names) {
  constexpr std::size_t kNames = 20, kChars = 40;
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!out.empty()) out += ", ";
    // The separator has already been added here, so a longer list ends in ", ...".
    if (i == kNames) return out + "...";
    const std::string& n = names[i];
    std::size_t end = 0, chars = 0;
    while (end < n.size() && chars < kChars) {
      // Stepping by whole sequences keeps the cut from splitting a multi-byte character. A length
      // of 0 still advances one byte, so the loop ends on bytes that form no sequence.
      const std::size_t len = Utf8SequenceAt(n, end);
      end += len ? len : 1;
      ++chars;
    }
    out += "\"" + n.substr(0, end) + (end < n.size() ? "...\"" : "\"");
  }
  return out;
}

// The record's field of a column, empty when the record is shorter (or the column is -1).
std::string Field(const std::vector<std::string>& fields, int col) {
  return col >= 0 && static_cast<std::size_t>(col) < fields.size() ? fields[static_cast<std::size_t>(col)]
                                                                   : std::string();
}

// A value counts as given when it holds more than blanks.
bool Given(const std::string& s) { return !Trim(s).empty(); }

// The card's value of a member.
std::string& MemberOf(CardValues& v, CardMember m) { return v.members[static_cast<std::size_t>(m)]; }

// A value the card has no room for, with the reason.
void NotImported(CardValues& v, CardMember m, const std::string& value, const std::string& why) {
  v.changes.push_back(TextChange{m, TextChangeKind::LeftOut, value, why});
}

// The values one field holds: this program's own columns hold one value each; Google writes
// several values of one field joined by " ::: ".
std::vector<std::string> ValuesIn(const std::string& value, bool own) {
  std::vector<std::string> parts;
  // An own column is not split, so a " ::: " that belongs to the value survives.
  if (own) {
    parts.push_back(value);
    return parts;
  }
  // "a ::: b" has its separator at 1, giving "a"; the next search starts at 6 and gives "b". An
  // empty value still gives one empty part, so callers must test each part for blanks.
  for (std::size_t at = 0;;) {
    std::size_t sep = value.find(" ::: ", at);
    parts.push_back(value.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
    if (sep == std::string::npos) break;
    at = sep + 5;
  }
  return parts;
}

}  // namespace

// Stops at the first bad line and returns only its error, not the entries before it. Member names
// are checked here; whether a column exists can be checked only in FromHeader, against the header.
Result<std::vector<ColumnMapEntry>> ParseColumnMap(std::string_view text) {
  std::vector<ColumnMapEntry> entries;
  const auto bad = [](std::string message) { return Status(Status::Kind::kBadData, std::move(message)); };
  int line = 0;
  std::size_t at = 0;
  // The UTF-8 byte-order mark is skipped, or it would stick to the first member name and make it
  // unknown.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line feed runs to the end of the text; at then passes the size and the
    // loop ends.
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(at, end - at);
    at = end + 1;
    // Counted before blank lines and comments are skipped, so that the number matches the line
    // seen in an editor.
    ++line;
    std::string s = Trim(raw);
    if (s.empty() || s[0] == '#') continue;
    // The first "=" splits the line, so a column header may contain further ones.
    std::size_t eq = s.find('=');
    const std::string where = "map line " + std::to_string(line) + ": ";
    if (eq == std::string::npos) return bad(where + "\"" + s + "\" is not \"member = column header\"");
    ColumnMapEntry e{Trim(std::string_view(s).substr(0, eq)), Trim(std::string_view(s).substr(eq + 1)), line};
    // One surrounding pair of quotes is taken off; quotes inside stay as they are. A column of
    // just "" becomes empty and is refused below.
    if (e.column.size() >= 2 && e.column.front() == '"' && e.column.back() == '"')
      e.column = e.column.substr(1, e.column.size() - 2);
    const std::string m = Normal(e.member);
    if (m != "notes" && m != "note" && !MemberNamed(e.member) && !IsContactMapName(e.member)) {
      std::string names;
      for (const CardMemberInfo& info : kCardMembers) names += std::string(info.name) + ", ";
      return bad(where + "\"" + e.member + "\" is no member of a card (members: " + names +
                 "Notes) nor a field of a contact (" + ContactMapNames() + ")");
    }
    if (e.column.empty()) return bad(where + "no column header after \"=\"");
    entries.push_back(std::move(e));
  }
  return entries;
}

Result<CsvColumns> CsvColumns::FromHeader(const std::vector<std::string>& header,
                                          const std::vector<ColumnMapEntry>& map) {
  CsvColumns c;
  c.header_ = header;
  // The array has no initial values of its own. -1 marks a member the map does not name, which
  // ValuesOf relies on.
  c.mapped_.fill(-1);
  std::vector<std::string> found;
  for (const std::string& h : header)
    if (!Trim(h).empty()) found.push_back(Trim(h));

  bool known = false;
  // Any map, even one naming only contact fields, makes the values imported texts. Without a map,
  // the loop below clears this at the first card column that is not an own one.
  c.card_data_ = map.empty();
  // This program's own layout (the thirteen member columns, then the contact's): its card is in
  // the member columns alone, stored as typed, so that an export read back gives the same
  // cards; the contact's columns are the contact's only.
  const bool own_layout = map.empty() && std::all_of(kCardMembers.begin(), kCardMembers.end(), [&](const CardMemberInfo& m) {
    // The member names must match in exact case here, unlike in Classify, and all of them must be
    // present, in any order.
    return std::any_of(header.begin(), header.end(), [&](const std::string& h) { return Trim(h) == m.name; });
  });
  for (std::size_t i = 0; i < header.size(); ++i) {
    const int col = static_cast<int>(i);
    // These columns skip Classify, so they can neither feed the card nor clear card_data_, and
    // they are not listed as ignored.
    if (own_layout && !MemberNamed(Trim(header[i])) && IsOwnContactColumn(Trim(header[i]))) {
      known = true;
      continue;
    }
    Role r = Classify(header[i]);
    // E-mail columns and columns without a role leave card_data_ as it is; the && keeps it false
    // once cleared.
    if (r.kind != Role::Kind::None && r.kind != Role::Kind::Email) c.card_data_ = c.card_data_ && r.own;
    switch (r.kind) {
      case Role::Kind::None:
        if (!Trim(header[i]).empty()) c.ignored_.push_back(Trim(header[i]));
        // A column a contact takes makes the header known, though the card takes nothing.
        known = known || IsContactColumn(header[i]);
        continue;
      case Role::Kind::Email:
        // Not imported: a card holds no e-mail address; it names a card that has no name. A
        // contact takes it, which makes the header known.
        c.emails_.push_back({col, r.order});
        c.ignored_.push_back(Trim(header[i]));
        known = known || IsContactColumn(header[i]);
        continue;
      case Role::Kind::Member: c.direct_[static_cast<std::size_t>(r.member)].push_back({col, r.order}); break;
      case Role::Kind::Middle: c.middle_.push_back({col, r.order}); break;
      case Role::Kind::FullName: c.full_name_.push_back({col, r.order}); break;
      case Role::Kind::Notes: c.notes_.push_back({col, r.order}); break;
      case Role::Kind::Address: {
        // The columns of one address need not be adjacent or in order, since they are gathered by
        // label.
        auto it = std::find_if(c.addresses_.begin(), c.addresses_.end(),
                               [&](const Address& a) { return a.label == r.group; });
        if (it == c.addresses_.end()) {
          c.addresses_.push_back(Address{r.group, r.group_order});
          // push_back may move the vector's storage, so the iterator is taken afresh. The new
          // entry's column slots start at -1, meaning no such column.
          it = c.addresses_.end() - 1;
        }
        int* slot = nullptr;
        switch (r.part) {
          case Part::Street: slot = &it->street; break;
          case Part::Street2: slot = &it->street2; break;
          case Part::Street3: slot = &it->street3; break;
          case Part::City: slot = &it->city; break;
          case Part::Region: slot = &it->region; break;
          case Part::Postal: slot = &it->postal; break;
        }
        // When two columns name the same part, such as "Business Street" and "Business Address",
        // the first in the header is kept.
        if (*slot < 0) *slot = col;
        break;
      }
    }
    // Reached only by roles that feed the card; the None and Email cases continue before it and
    // settle known themselves.
    known = true;
  }
  // Sorting is stable, so columns of equal order, such as "Primary Email" and "Email" (both 1),
  // keep their header order.
  auto by_order = [](const Candidate& a, const Candidate& b) { return a.order < b.order; };
  for (auto& list : c.direct_) std::stable_sort(list.begin(), list.end(), by_order);
  std::stable_sort(c.middle_.begin(), c.middle_.end(), by_order);
  std::stable_sort(c.full_name_.begin(), c.full_name_.end(), by_order);
  std::stable_sort(c.notes_.begin(), c.notes_.end(), by_order);
  std::stable_sort(c.emails_.begin(), c.emails_.end(), by_order);
  // This puts the own address (0) first, then numbered ones by number, then business, work, home
  // and other (1000 to 1003).
  std::stable_sort(c.addresses_.begin(), c.addresses_.end(),
                   [](const Address& a, const Address& b) { return a.order < b.order; });

  for (const ColumnMapEntry& e : map) {
    // Both names go through Normal, so case and extra spaces do not matter. With repeated headers
    // the leftmost column is used.
    int col = -1;
    for (std::size_t i = 0; i < header.size() && col < 0; ++i)
      if (Normal(header[i]) == Normal(e.column)) col = static_cast<int>(i);
    if (col < 0) {
      return Status(Status::Kind::kBadData, "map line " + std::to_string(e.line) + ": the header has no column \"" +
                                                e.column + "\" (columns found: " + Quoted(found) + ")");
    }
    const std::string m = Normal(e.member);
    known = true;
    // If several entries name the same member, the last one in the map stands.
    if (m == "notes" || m == "note") c.mapped_notes_ = col;
    else if (auto member = MemberNamed(e.member)) c.mapped_[static_cast<std::size_t>(*member)] = col;
    else continue;  // a contact's field: nothing of the card
    // The column now feeds the card, so it leaves the ignored list. Removal goes by trimmed text
    // and takes out every ignored column of that same name.
    c.ignored_.erase(std::remove(c.ignored_.begin(), c.ignored_.end(), Trim(header[static_cast<std::size_t>(col)])),
                     c.ignored_.end());
  }
  if (!known) {
    return Status(Status::Kind::kBadData, "no column of the header is known (columns found: " + Quoted(found) + ")");
  }
  return c;
}

CardValues CsvColumns::ValuesOf(const std::vector<std::string>& fields) const {
  CardValues v;
  TakeDirect(fields, v);
  TakeMiddleName(fields, v);
  TakeFullName(fields, v);
  TakeAddress(fields, v);
  TakeNotes(fields, v);
  // The map has the last word.
  for (std::size_t m = 0; m < mapped_.size(); ++m)
    if (mapped_[m] >= 0) v.members[m] = Field(fields, mapped_[m]);
  // A mapped column replaces what the steps gathered even when its field is empty or the record is
  // too short to have it.
  if (mapped_notes_ >= 0) v.notes = Field(fields, mapped_notes_);
  return v;
}

// The index is not checked: callers must pass a column that came from the header, not an unset -1.
std::string CsvColumns::HeaderOf(int col) const { return Trim(header_[static_cast<std::size_t>(col)]); }

// Address members have no candidates here, because Classify sends their columns to the address
// groups. For every other member the candidates are tried in order of preference, and each further
// value given is reported as left out.
void CsvColumns::TakeDirect(const std::vector<std::string>& fields, CardValues& v) const {
  for (const CardMemberInfo& info : kCardMembers) {
    const auto& list = direct_[static_cast<std::size_t>(info.member)];
    // Of other programs' phones the first North American number counts: the card holds no other.
    std::string chosen;
    // The phone needs a pass of its own before anything is stored. If the first column holds a
    // foreign number and the second a North American one, chosen is the second; the loop below
    // then reports the first and stores the second. If no number qualifies, chosen stays empty and
    // the first value given is stored.
    if (info.member == CardMember::Phone && !card_data_) {
      for (const Candidate& cand : list) {
        if (cand.order == 0) continue;
        for (const std::string& part : ValuesIn(Field(fields, cand.column), false))
          if (chosen.empty() && Given(part) && !ReadPhone(part).north_american.empty()) chosen = part;
      }
    }
    bool taken = false;
    for (const Candidate& cand : list) {
      std::string value = Field(fields, cand.column);
      // Of other programs' columns the first one given counts; this program's own are taken as
      // they stand, blanks and all.
      if (cand.order == 0 ? value.empty() : !Given(value)) continue;
      // Several values in one field are treated like values from several columns: "A ::: B" stores
      // A and reports B.
      for (const std::string& part : ValuesIn(value, cand.order == 0)) {
        if (cand.order != 0 && !Given(part)) continue;
        if (!taken && (chosen.empty() || part == chosen)) {
          MemberOf(v, info.member) = part;
          taken = true;
        } else {
          NotImported(v, info.member, part,
                      "column \"" + HeaderOf(cand.column) + "\" not imported: a card holds one " +
                          std::string(NameOf(info.member)));
        }
      }
    }
  }
}

// Only the first middle name given is used: "Ann" and "B." make "Ann B.". Without a first name the
// middle name takes its place, and that also keeps TakeFullName from running.
void CsvColumns::TakeMiddleName(const std::vector<std::string>& fields, CardValues& v) const {
  for (const Candidate& cand : middle_) {
    std::string middle = Field(fields, cand.column);
    if (!Given(middle)) continue;
    std::string& first = MemberOf(v, CardMember::FirstName);
    first = Given(first) ? first + " " + Trim(middle) : Trim(middle);
    break;
  }
}

void CsvColumns::TakeFullName(const std::vector<std::string>& fields, CardValues& v) const {
  if (Given(MemberOf(v, CardMember::FirstName)) || Given(MemberOf(v, CardMember::LastName))) return;
  std::string& company = MemberOf(v, CardMember::Company);
  for (const Candidate& cand : full_name_) {
    std::string full = Trim(Field(fields, cand.column));
    // An empty candidate passes to the next one; the first full name with text settles the matter,
    // and every path after it returns without looking at e-mail.
    if (full.empty()) continue;
    // A company's name names no person.
    if (Normal(full) == Normal(company)) return;
    // Tried only while the company is blank, so that a company already given is never overwritten.
    if (!Given(company) && NamesACompany(full)) {
      company = full;
      return;
    }
    // The split is at the last space: "Mary Ann Smith" gives "Mary Ann" and "Smith". A single word
    // becomes the last name. The text is trimmed, so something always follows that space.
    std::size_t blank = full.rfind(' ');
    if (blank == std::string::npos) {
      MemberOf(v, CardMember::LastName) = full;
    } else {
      MemberOf(v, CardMember::FirstName) = Trim(full.substr(0, blank));
      MemberOf(v, CardMember::LastName) = full.substr(blank + 1);
    }
    return;
  }
  // Neither name nor company: the e-mail address's local part.
  if (Given(company)) return;
  for (const Candidate& cand : emails_) {
    const std::string mail = Trim(Field(fields, cand.column));
    if (mail.empty()) continue;
    // Without an "@", find returns npos and the whole text becomes the last name.
    MemberOf(v, CardMember::LastName) = mail.substr(0, mail.find('@'));
    return;
  }
}

// Addresses are never mixed: the first group with any part given supplies all five members, even
// where a later group could fill a gap.
void CsvColumns::TakeAddress(const std::vector<std::string>& fields, CardValues& v) const {
  bool address_taken = false;
  for (const Address& a : addresses_) {
    const int cols[] = {a.street, a.street2, a.street3, a.city, a.region, a.postal};
    // This program's own address is taken as it stands, blanks and all.
    const bool own = a.label.empty();
    bool any = false;
    // For the own address a field of blanks counts as given; for others it does not. Unset columns
    // are -1, which Field reads as empty.
    for (int col : cols) any = any || (own ? !Field(fields, col).empty() : Given(Field(fields, col)));
    if (!any) continue;
    if (address_taken) {
      std::string all;
      // The parts given are joined into one line for the report, such as "12 Oak St, Springfield".
      for (int col : cols)
        if (Given(Field(fields, col))) all += (all.empty() ? "" : ", ") + Trim(Field(fields, col));
      NotImported(v, CardMember::Address1, all,
                  "the " + (a.label.empty() ? std::string("own") : a.label) +
                      " address not imported: a card holds one address");
      continue;
    }
    address_taken = true;
    PutAddress(a, fields, v);
  }
}

void CsvColumns::PutAddress(const Address& a, const std::vector<std::string>& fields, CardValues& v) {
  std::string street = Field(fields, a.street), street2 = Field(fields, a.street2);
  // A street of two lines gives both address lines.
  std::size_t br = street.find_first_of("\r\n");
  // "12 Oak St\r\nApt 4" breaks at 9 and resumes at 11, giving "12 Oak St" and "Apt 4". The second
  // line must be copied before resize cuts it off. If a second street column is filled, the street
  // keeps its line break and nothing is split.
  if (br != std::string::npos && !Given(street2)) {
    std::size_t next = street.find_first_not_of("\r\n", br);
    street2 = next == std::string::npos ? std::string() : street.substr(next);
    street.resize(br);
  }
  const std::string street3 = Field(fields, a.street3);
  // The card has two address lines, so a third is joined to the second: "Apt 4" and "Box 7" become
  // "Apt 4, Box 7".
  if (Given(street3)) street2 = Given(street2) ? street2 + ", " + street3 : street3;
  MemberOf(v, CardMember::Address1) = street;
  MemberOf(v, CardMember::Address2) = street2;
  MemberOf(v, CardMember::City) = Field(fields, a.city);
  MemberOf(v, CardMember::State) = Field(fields, a.region);
  MemberOf(v, CardMember::ZipCode) = Field(fields, a.postal);
}

void CsvColumns::TakeNotes(const std::vector<std::string>& fields, CardValues& v) const {
  // What counts is whether the header has such columns, not whether this record fills them: notes
  // text is reported as left out even when the note lines are empty.
  const bool note_lines = !direct_[static_cast<std::size_t>(CardMember::Note1)].empty() ||
                          !direct_[static_cast<std::size_t>(CardMember::Note2)].empty() ||
                          !direct_[static_cast<std::size_t>(CardMember::Note3)].empty();
  for (const Candidate& cand : notes_) {
    std::string text = Field(fields, cand.column);
    if (!Given(text)) continue;
    if (note_lines) {
      NotImported(v, CardMember::Note1, text,
                  "column \"" + HeaderOf(cand.column) + "\" not imported: the note lines have columns of their own");
      continue;
    }
    // Several notes columns are joined in order of preference, each starting on a new line; the
    // text is split over the note lines later, by the converter.
    v.notes += (v.notes.empty() ? "" : "\n") + text;
  }
}

}  // namespace qb
