// The text, tsv, json and mutt find formats.
//   text  one card per line, in columns as wide as their widest entry: name (LAST, FIRST),
//         company, city, state, phone
//   tsv   a header of the thirteen member names, then one line per card; tabs and line breaks
//         inside a member become blanks
//   json  an array of objects, one per card, one object a line: the member names, then
//         "Record", "UID" and "Contact", an object of what the card's contact holds (its
//         fields that are not empty: "Emails", "Phones", "Addresses", "Nickname", ...)
//   mutt  a status line, then one line per e-mail address of every card found: address TAB
//         name TAB company (a mail client's query_command); exit 1 with "no match" or "none
//         has an e-mail address" on the status line when there is none
// Every text is UTF-8; the zip code and phone as printed.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/find_format.h"
#include "formats/card_members.h"
#include "formats/member_text.h"
#include "platform/utf8.h"

namespace qb::cli {

namespace {

// Characters in a UTF-8 text (code points), for the columns.
std::size_t Width(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void WriteText(FindJob& job) {
  std::vector<std::array<std::string, 5>> rows;
  std::array<std::size_t, 5> widths{};
  for (const FoundCard& f : job.found) {
    std::string name = MemberToUtf8(f.card, CardMember::LastName);
    const std::string first = MemberToUtf8(f.card, CardMember::FirstName);
    if (!first.empty()) name += (name.empty() ? "" : ", ") + first;
    rows.push_back({name, MemberToUtf8(f.card, CardMember::Company), MemberToUtf8(f.card, CardMember::City),
                    MemberToUtf8(f.card, CardMember::State), MemberToUtf8(f.card, CardMember::Phone)});
    for (std::size_t i = 0; i < 5; ++i) widths[i] = std::max(widths[i], Width(rows.back()[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < 5; ++i) {
      line += row[i];
      if (i + 1 < 5) line.append(widths[i] - Width(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    job.Write(line + "\n");
  }
}

std::string Flat(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

void WriteTsv(FindJob& job) {
  std::string header;
  for (const CardMemberInfo& m : kCardMembers) header += (header.empty() ? "" : "\t") + std::string(m.name);
  job.Write(header + "\n");
  for (const FoundCard& f : job.found) {
    std::string line;
    for (const CardMemberInfo& m : kCardMembers) {
      if (m.member != kCardMembers.front().member) line += '\t';
      line += Flat(MemberToUtf8(f.card, m.member));
    }
    job.Write(line + "\n");
  }
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// `"key": value` appended to an object being written, after a comma unless it is the first.
void Member(std::string& object, std::string_view key, const std::string& value) {
  if (object.back() != '{') object += ", ";
  object += JsonString(key) + ": " + value;
}

std::string JsonList(const std::vector<std::string>& texts) {
  std::string list = "[";
  for (const std::string& t : texts) list += (list.size() > 1 ? ", " : "") + JsonString(t);
  return list + "]";
}

// The contact as one JSON object: every field that is not empty.
std::string ContactJson(const Contact& c) {
  std::string o = "{";
  const auto text = [&](std::string_view key, const std::string& value) {
    if (!value.empty()) Member(o, key, JsonString(value));
  };
  const auto kind = [](std::string& object, const std::string& type, int pref) {
    if (!type.empty()) Member(object, "type", JsonString(type));
    if (pref != 0) Member(object, "pref", std::to_string(pref));
  };
  text("Kind", c.kind);
  text("FormattedName", c.formatted_name);
  text("GivenName", c.given_name);
  text("FamilyName", c.family_name);
  text("AdditionalNames", c.additional_names);
  text("Prefix", c.honorific_prefix);
  text("Suffix", c.honorific_suffix);
  text("Nickname", c.nickname);
  text("Organization", c.organization);
  text("Department", c.department);
  text("Title", c.title);
  if (!c.emails.empty()) {
    std::string list = "[";
    for (const ContactEmail& e : c.emails) {
      std::string one = "{";
      Member(one, "address", JsonString(e.address));
      kind(one, e.type, e.pref);
      list += (list.size() > 1 ? ", " : "") + one + "}";
    }
    Member(o, "Emails", list + "]");
  }
  if (!c.phones.empty()) {
    std::string list = "[";
    for (const ContactPhone& p : c.phones) {
      std::string one = "{";
      Member(one, "text", JsonString(p.text));
      if (!p.international.empty()) Member(one, "international", JsonString(p.international));
      kind(one, p.type, p.pref);
      list += (list.size() > 1 ? ", " : "") + one + "}";
    }
    Member(o, "Phones", list + "]");
  }
  if (!c.addresses.empty()) {
    std::string list = "[";
    for (const ContactAddress& a : c.addresses) {
      std::string one = "{";
      const auto part = [&](std::string_view key, const std::string& value) {
        if (!value.empty()) Member(one, key, JsonString(value));
      };
      part("poBox", a.po_box);
      part("extended", a.extended);
      part("street", a.street);
      part("locality", a.locality);
      part("region", a.region);
      part("postcode", a.postcode);
      part("country", a.country);
      part("label", a.label);
      kind(one, a.type, a.pref);
      list += (list.size() > 1 ? ", " : "") + one + "}";
    }
    Member(o, "Addresses", list + "]");
  }
  text("Birthday", c.birthday);
  text("Anniversary", c.anniversary);
  if (!c.urls.empty()) Member(o, "Urls", JsonList(c.urls));
  text("Notes", c.notes);
  if (!c.categories.empty()) Member(o, "Categories", JsonList(c.categories));
  if (!c.members.empty()) Member(o, "Members", JsonList(c.members));
  if (!c.originals.empty()) {
    std::string originals = "{";
    for (const auto& [member, original] : c.originals) Member(originals, member, JsonString(original));
    Member(o, "Originals", originals + "}");
  }
  if (!c.extra.empty()) Member(o, "VCard", JsonList(c.extra));
  return o + "}";
}

void WriteJson(FindJob& job) {
  if (job.found.empty()) {
    job.Write("[]\n");
    return;
  }
  job.Write("[\n");
  for (std::size_t i = 0; i < job.found.size(); ++i) {
    std::string line = "  {";
    for (const CardMemberInfo& m : kCardMembers) Member(line, m.name, JsonString(MemberToUtf8(job.found[i].card, m.member)));
    Member(line, "Record", std::to_string(job.found[i].record));
    std::optional<StoredContact> c = job.store ? job.store->ForRecord(job.found[i].record) : std::nullopt;
    Member(line, "UID", JsonString(c ? c->contact.uid : std::string()));
    Member(line, "Contact", c ? ContactJson(c->contact) : std::string("{}"));
    line += i + 1 < job.found.size() ? "},\n" : "}\n";
    job.Write(line);
  }
  job.Write("]\n");
}

// A text for one field of a mutt line: no tab or line break, no control code.
std::string MuttField(std::string_view s) { return EscapeControls(Flat(std::string(s))); }

void WriteMutt(FindJob& job) {
  std::string lines;
  std::size_t addresses = 0;
  for (const FoundCard& f : job.found) {
    std::optional<StoredContact> stored = job.store ? job.store->ForRecord(f.record) : std::nullopt;
    if (!stored) continue;
    const Contact& c = stored->contact;
    std::string name = c.formatted_name;
    if (name.empty()) name = c.given_name + (c.given_name.empty() || c.family_name.empty() ? "" : " ") + c.family_name;
    if (name.empty()) {
      // The card's names, as they were given where the card shows them otherwise.
      const auto given = [&](std::string_view member, CardMember m) {
        const auto original = c.originals.find(std::string(member));
        return original != c.originals.end() ? original->second : MemberToUtf8(f.card, m);
      };
      name = given("FirstName", CardMember::FirstName);
      const std::string last = given("LastName", CardMember::LastName);
      name += (name.empty() || last.empty() ? "" : " ") + last;
    }
    const std::string company = c.organization.empty() ? MemberToUtf8(f.card, CardMember::Company) : c.organization;
    for (const std::string& address : c.EmailsInPreference()) {
      lines += MuttField(address) + "\t" + MuttField(name) + "\t" + MuttField(company) + "\n";
      ++addresses;
    }
  }
  const std::size_t cards = job.found.size();
  std::string status;
  if (addresses > 0)
    status = std::to_string(addresses) + (addresses == 1 ? " address" : " addresses") + " found for " + job.text;
  else if (cards == 0)
    status = "no match for " + job.text;
  else
    status = std::to_string(cards) + (cards == 1 ? " card matches " : " cards match ") + job.text + ", " +
             (cards == 1 ? "with no e-mail address" : "none with an e-mail address");
  job.Write("quillonderbrook: " + MuttField(status) + "\n" + lines);
  job.nothing = addresses == 0;
}

}  // namespace

extern const FindFormat kTextFind{"text", &WriteText};
extern const FindFormat kTsvFind{"tsv", &WriteTsv};
extern const FindFormat kJsonFind{"json", &WriteJson};
extern const FindFormat kMuttFind{"mutt", &WriteMutt};

}  // namespace qb::cli
