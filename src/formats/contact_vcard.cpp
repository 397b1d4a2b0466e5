/*
 * Converts between parsed vCards and Contacts. ContactOfVCard walks the properties once, puts
 * those it has a field for into the Contact and keeps the rest as content lines in its extra;
 * LABEL properties wait until the addresses are known. VCardOfContact goes the other way: it first
 * has ContactFilledFromCard supply missing parts from the card, then builds the properties in one
 * fixed order and lets ToVersion put them into the forms asked for. The helpers keep no state
 * between calls, so both directions depend on their arguments alone.
 */
#include "formats/contact_vcard.h"

#include <algorithm>
#include <cctype>

#include "formats/card_members.h"
#include "formats/phone_number.h"
#include "formats/printed_forms.h"
#include "formats/vcard_card.h"

namespace qb {

namespace {

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes of UTF-8 text above 127 are where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only `s` is put in lower case, so `prefix` must be given in lower case or it does not match.
bool StartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// The text of a single-valued property: unescaped, blanks around it taken off.
std::string TextOf(const VCardProperty& p) { return Trimmed(UnescapeText(p.value)); }

// The values of a list (CATEGORIES), split at unescaped commas.
std::vector<std::string> ListOf(std::string_view value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    // A backslash and the character after it are stepped over together, so an escaped comma does
    // not end an item: "a\,b,c" gives "a,b" and "c". The item is unescaped only after the split,
    // when its commas can no longer be mistaken for separators.
    if (i < value.size() && value[i] == '\\') {
      ++i;
      continue;
    }
    if (i == value.size() || value[i] == ',') {
      std::string item = Trimmed(UnescapeText(value.substr(start, i - start)));
      if (!item.empty()) out.push_back(std::move(item));
      start = i + 1;
    }
  }
  return out;
}

// TYPE values in lower case joined by ",", without "pref" and `drop`.
std::string TypesOf(const VCardProperty& p, std::string_view drop = {}) {
  std::string out;
  for (const auto& param : p.parameters) {
    if (param.name != "TYPE") continue;
    std::string_view v = param.value;
    while (true) {
      const std::size_t comma = v.find(',');
      const std::string item = Lower(Trimmed(v.substr(0, comma)));
      // Both sides are wrapped in commas so that whole types are compared: "work" is not taken as
      // present because "homework" is. TYPE=WORK,pref followed by TYPE=work gives just "work".
      if (!item.empty() && item != "pref" && item != drop &&
          (","+ out + ",").find("," + item + ",") == std::string::npos) {
        out += (out.empty() ? "" : ",") + item;
      }
      // The loop has to end before the next line: npos + 1 wraps to 0, which would remove nothing
      // and read the same value forever.
      if (comma == std::string_view::npos) break;
      v.remove_prefix(comma + 1);
    }
  }
  return out;
}

int PrefOf(const VCardProperty& p) {
  const std::string pref = Trimmed(p.Parameter("PREF"));
  // At most three digits reach std::stoi, so it can neither throw nor overflow. "0" becomes 1 and
  // "250" becomes 100; anything that is not a short number falls through to TYPE=pref. A result of
  // 0 means no preference was stated.
  if (!pref.empty() && pref.size() <= 3 && std::all_of(pref.begin(), pref.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::clamp(std::stoi(pref), 1, 100);
  return p.HasType("pref") ? 1 : 0;
}

std::string InternationalOf(std::string_view text) { return ReadPhone(text).international; }

// A TEL value as text: a tel: URI without its scheme, an extension as " ext. N".
std::string PhoneText(const VCardProperty& p) {
  std::string text = TextOf(p);
  if (!StartsNoCase(text, "tel:")) return text;
  std::string number = text.substr(4);
  const std::size_t semi = number.find(';');
  if (semi == std::string::npos) return number;
  // The parameters are put in lower case so that ";EXT=" is found too, and the added ";" gives the
  // last parameter an end to search for.
  const std::string params = Lower(number.substr(semi)) + ";";
  std::string ext;
  if (const std::size_t at = params.find(";ext="); at != std::string::npos)
    ext = number.substr(semi + at + 5, params.find(';', at + 1) - at - 5);
  number.erase(semi);
  return ext.empty() ? number : number + " ext. " + ext;
}

void AppendNote(std::string& notes, std::string text) {
  if (!notes.empty()) notes += '\n';
  notes += text;
}

// `groups` runs parallel to the addresses read from ADR properties and may be shorter than
// c.addresses once a label has added an address of its own.
void Label(Contact& c, const VCardProperty& label, const std::vector<std::string>& groups) {
  const std::string text = Trimmed(UnescapeText(label.value));
  if (text.empty()) return;
  const std::string types = TypesOf(label);
  auto& a = c.addresses;
  auto take = [&](auto&& fits) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The test for an empty label must come before `fits`: addresses added below have a label
      // already, so groups[i] is not read for them, where it would be past the end.
      if (a[i].label.empty() && fits(i)) {
        a[i].label = text;
        return true;
      }
    }
    return false;
  };
  if (!label.group.empty() && take([&](std::size_t i) { return groups[i] == label.group; })) return;
  if (take([&](std::size_t i) { return a[i].type == types; })) return;
  if (take([](std::size_t) { return true; })) return;
  ContactAddress only;
  only.type = types;
  only.pref = PrefOf(label);
  only.label = text;
  a.push_back(std::move(only));
}

// The content line of a property kept as an extra.
std::string Extra(const VCardProperty& p) { return ContentLine(p); }

}  // namespace

Contact ContactOfVCard(const VCard& v) {
  Contact c;
  // Each flag marks that the first property of its kind has been taken, even when its value was
  // empty. A repeat then fails its test and falls through to the last branch, which keeps it as an
  // extra instead of overwriting the field. The two spellings of ANNIVERSARY share one flag, as do
  // those of KIND.
  bool fn = false, n = false, nickname = false, org = false, title = false, bday = false, anniversary = false,
       kind = false, uid = false, rev = false;
  std::vector<std::string> address_groups;  // the group of each address read from an ADR
  // Pointers into v.properties, which stays unchanged for the whole call.
  std::vector<const VCardProperty*> labels;
  for (const VCardProperty& p : v.properties) {
    const std::string& name = p.name;
    if (name == "FN" && !fn) {
      fn = true;
      c.formatted_name = TextOf(p);
    } else if (name == "N" && !n) {
      n = true;
      std::vector<std::string> parts = SplitComponents(p.value);
      // Padded to five components so that the indexes below exist for a short value: "Doe;Jane"
      // leaves the last three parts empty.
      parts.resize(std::max<std::size_t>(parts.size(), 5));
      c.family_name = Trimmed(parts[0]);
      c.given_name = Trimmed(parts[1]);
      c.additional_names = Trimmed(parts[2]);
      c.honorific_prefix = Trimmed(parts[3]);
      c.honorific_suffix = Trimmed(parts[4]);
    } else if (name == "NICKNAME" && !nickname) {
      nickname = true;
      c.nickname = TextOf(p);
    } else if (name == "ORG" && !org) {
      org = true;
      const std::vector<std::string> parts = SplitComponents(p.value);
      if (!parts.empty()) c.organization = Trimmed(parts[0]);
      // "Acme;Sales;East" gives the organization "Acme" and the department "Sales;East", which
      // VCardOfContact parts again at the semicolons.
      for (std::size_t i = 1; i < parts.size(); ++i) c.department += (i > 1 ? ";" : "") + parts[i];
    } else if (name == "TITLE" && !title) {
      title = true;
      c.title = TextOf(p);
    } else if (name == "EMAIL") {
      std::string address = TextOf(p);
      if (StartsNoCase(address, "mailto:")) address = Trimmed(address.substr(7));
      // An EMAIL or TEL without text is skipped, so the lists hold no blank entries.
      if (address.empty()) continue;
      c.emails.push_back({std::move(address), TypesOf(p, "internet"), PrefOf(p)});
    } else if (name == "TEL") {
      std::string text = PhoneText(p);
      if (text.empty()) continue;
      std::string international = InternationalOf(text);
      c.phones.push_back({std::move(text), std::move(international), TypesOf(p), PrefOf(p)});
    } else if (name == "ADR") {
      std::vector<std::string> parts = SplitComponents(p.value);
      parts.resize(std::max<std::size_t>(parts.size(), 7));
      ContactAddress a;
      a.type = TypesOf(p);
      a.pref = PrefOf(p);
      a.po_box = Trimmed(parts[0]);
      a.extended = Trimmed(parts[1]);
      a.street = Trimmed(parts[2]);
      a.locality = Trimmed(parts[3]);
      a.region = Trimmed(parts[4]);
      a.postcode = Trimmed(parts[5]);
      a.country = Trimmed(parts[6]);
      a.label = Trimmed(p.Parameter("LABEL"));
      c.addresses.push_back(std::move(a));
      // Must be pushed together with the address, since Label looks up an address's group by the
      // same index.
      address_groups.push_back(p.group);
    } else if (name == "LABEL") {
      labels.push_back(&p);
    } else if (name == "BDAY" && !bday) {
      bday = true;
      c.birthday = TextOf(p);
    } else if ((name == "ANNIVERSARY" || name == "X-ANNIVERSARY") && !anniversary) {
      anniversary = true;
      c.anniversary = TextOf(p);
    } else if (name == "URL") {
      std::string url = TextOf(p);
      if (!url.empty()) c.urls.push_back(std::move(url));
    } else if (name == "NOTE") {
      // Not trimmed, unlike the other texts: blanks and line breaks at the ends of a note are
      // kept.
      AppendNote(c.notes, UnescapeText(p.value));
    } else if (name == "CATEGORIES") {
      for (auto& category : ListOf(p.value)) c.categories.push_back(std::move(category));
    } else if ((name == "KIND" || name == "X-ADDRESSBOOKSERVER-KIND") && !kind) {
      kind = true;
      c.kind = Lower(TextOf(p));
    } else if (name == "MEMBER" || name == "X-ADDRESSBOOKSERVER-MEMBER") {
      std::string member = TextOf(p);
      if (!member.empty()) c.members.push_back(std::move(member));
    } else if (name == "UID" && !uid) {
      uid = true;
      c.uid = TextOf(p);
    } else if (name == "REV" && !rev) {
      rev = true;
      // Dropped instead of kept as extras because VCardOfContact writes both from the card; an
      // extra would put a second, perhaps outdated, value beside the card's.
      c.revision = TextOf(p);
    } else if (name == kCodeProperty || name == kTagProperty) {
      // The card's.
    } else {
      c.extra.push_back(Extra(p));
    }
  }
  // Done after the loop because a LABEL may stand before the ADR it belongs to.
  for (const VCardProperty* label : labels) Label(c, *label, address_groups);
  return c;
}

namespace {

VCardProperty Text(std::string name, std::string_view text) { return {"", std::move(name), {}, EscapeText(text)}; }

// TYPE and PREF as 4.0 writes them (ToVersion puts them in 3.0's forms).
std::vector<VCardParameter> TypeParameters(std::string_view type, int pref) {
  // A type list such as "home,voice" goes into a single TYPE parameter, and a pref of 0 writes no
  // PREF at all.
  std::vector<VCardParameter> params;
  if (!type.empty()) params.push_back({"TYPE", std::string(type)});
  if (pref > 0) params.push_back({"PREF", std::to_string(pref)});
  return params;
}

// The UTF-8 text of a card member for a contact that has none of its own: its original when
// one was kept, else the card's.
std::string FromCard(const Contact& c, const CardRecord& card, CardMember member) {
  if (auto it = c.originals.find(std::string(NameOf(member))); it != c.originals.end()) return it->second;
  return Utf8OfCardText(MemberBytes(card, member));
}

bool HasOriginal(const Contact& c, CardMember member) { return c.originals.count(std::string(NameOf(member))) > 0; }

std::string FormattedName(const Contact& c) {
  std::string fn;
  for (const std::string* part : {&c.honorific_prefix, &c.given_name, &c.additional_names, &c.family_name, &c.honorific_suffix})
    if (!part->empty()) fn += (fn.empty() ? "" : " ") + *part;
  // Without any part of a name the organization stands in, then the preferred email; the result is
  // empty when those are empty too.
  if (fn.empty()) fn = c.organization;
  if (fn.empty()) fn = c.PreferredEmail();
  return fn;
}

// A text written as a NICKNAME: its commas part the list.
std::string ListText(std::string_view text) {
  std::string out;
  // Commas pass through unescaped, so "Jim,Jimmy" stays two nicknames. Carriage returns are
  // dropped, which makes a CR LF pair one line break.
  for (char ch : text) {
    if (ch == '\\') out += "\\\\";
    else if (ch == ';') out += "\\;";
    else if (ch == '\n') out += "\\n";
    else if (ch != '\r') out += ch;
  }
  return out;
}

std::string Categories(const std::vector<std::string>& categories) {
  std::string out;
  // Each category is escaped before joining, so only the commas put in here separate items, which
  // is how ListOf reads them back.
  for (const auto& category : categories) out += (out.empty() ? "" : ",") + EscapeText(category);
  return out;
}

}  // namespace

Contact ContactFilledFromCard(const Contact& contact, const CardRecord& card) {
  Contact c = contact;
  // One name part of its own is enough to keep the card's name out, so a name is never mixed from
  // the contact and the card.
  const bool named = !c.formatted_name.empty() || !c.given_name.empty() || !c.family_name.empty() ||
                     !c.additional_names.empty() || !c.honorific_prefix.empty() || !c.honorific_suffix.empty();
  if (!named) {
    c.given_name = FromCard(c, card, CardMember::FirstName);
    c.family_name = FromCard(c, card, CardMember::LastName);
  }
  if (c.organization.empty()) c.organization = FromCard(c, card, CardMember::Company);
  // The address is filled as a whole or not at all: a contact with any address, even one holding
  // just a label, gets nothing from the card.
  if (c.addresses.empty()) {
    ContactAddress a;
    a.street = FromCard(c, card, CardMember::Address1);
    const std::string second = FromCard(c, card, CardMember::Address2);
    // The second address line becomes a second line of the street, with no leading line break when
    // the first is empty.
    if (!second.empty()) a.street += (a.street.empty() ? "" : "\n") + second;
    a.locality = FromCard(c, card, CardMember::City);
    a.region = FromCard(c, card, CardMember::State);
    // An original is used as it stands; only the card's own zip code goes through PrintedZipCode.
    // The phone below follows the same rule.
    a.postcode = HasOriginal(c, CardMember::ZipCode) ? FromCard(c, card, CardMember::ZipCode)
                                                     : PrintedZipCode(Utf8OfCardText(card.ZipCode.view()));
    if (!a.street.empty() || !a.locality.empty() || !a.region.empty() || !a.postcode.empty())
      c.addresses.push_back(std::move(a));
  }
  if (c.phones.empty()) {
    const std::string phone = HasOriginal(c, CardMember::Phone) ? FromCard(c, card, CardMember::Phone)
                                                                : PrintedPhone(Utf8OfCardText(card.Phone.view()));
    if (!Trimmed(phone).empty()) c.phones.push_back({phone, InternationalOf(Trimmed(phone)), "", 0});
  }
  if (c.notes.empty()) {
    std::vector<std::string> lines;
    for (CardMember m : {CardMember::Note1, CardMember::Note2, CardMember::Note3}) lines.push_back(FromCard(c, card, m));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Only trailing empty lines were removed, so a gap in the middle survives: "a", "", "b" gives
    // "a", an empty line and "b", while "a", "", "" gives just "a".
    for (std::size_t i = 0; i < lines.size(); ++i) c.notes += (i > 0 ? "\n" : "") + lines[i];
  }
  return c;
}

VCard VCardOfContact(const Contact& contact, const CardRecord& card, VCardVersion version) {
  const Contact c = ContactFilledFromCard(contact, card);

  const bool v40 = version == VCardVersion::k40;
  VCard v;
  auto add = [&v](VCardProperty p) { v.properties.push_back(std::move(p)); };
  // "individual" is what a vCard without a kind is taken to be, so outside 4.0 it is left out.
  if (!c.kind.empty() && (v40 || c.kind != "individual")) add(Text("KIND", c.kind));
  add(Text("FN", c.formatted_name.empty() ? FormattedName(c) : c.formatted_name));
  const std::vector<std::string> n{c.family_name, c.given_name, c.additional_names, c.honorific_prefix, c.honorific_suffix};
  if (!v40 || std::any_of(n.begin(), n.end(), [](const std::string& s) { return !s.empty(); }))
    add({"", "N", {}, JoinComponents(n)});
  if (!c.nickname.empty()) add({"", "NICKNAME", {}, ListText(c.nickname)});
  if (!c.organization.empty() || !c.department.empty()) {
    // The organization goes in first even when empty, so that a department alone is not read back
    // as the organization.
    std::vector<std::string> org{c.organization};
    for (std::size_t start = 0; !c.department.empty();) {
      const std::size_t semi = c.department.find(';', start);
      // For "Sales;East" the first pass takes 5 characters from 0, the second starts at 6, finds
      // no semicolon and takes the rest. The break ends the loop; its condition only keeps an
      // empty department from adding a component.
      org.push_back(c.department.substr(start, semi == std::string::npos ? semi : semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
    add({"", "ORG", {}, JoinComponents(org)});
  }
  if (!c.title.empty()) add(Text("TITLE", c.title));
  for (const auto& e : c.emails) add({"", "EMAIL", TypeParameters(e.type, e.pref), EscapeText(e.address)});
  for (const auto& t : c.phones) add({"", "TEL", TypeParameters(t.type, t.pref), EscapeText(t.text)});
  for (const auto& a : c.addresses) {
    VCardProperty adr{"", "ADR", TypeParameters(a.type, a.pref),
                      JoinComponents({a.po_box, a.extended, a.street, a.locality, a.region, a.postcode, a.country})};
    const bool lines = a.label.find('\n') != std::string::npos;
    const bool bare = a.po_box.empty() && a.extended.empty() && a.street.empty() && a.locality.empty() &&
                      a.region.empty() && a.postcode.empty() && a.country.empty();
    // In 3.0 a one-line label on a filled address stays a parameter, a label of several lines
    // follows its ADR as a property, and a label without address parts is written as a LABEL
    // alone, with no empty ADR before it. In 4.0 that last case is an ADR of empty components with
    // a LABEL parameter.
    const bool label_property = !v40 && !a.label.empty() && (lines || bare);
    if (!a.label.empty() && !label_property) adr.parameters.push_back({"LABEL", a.label});
    if (!(label_property && bare)) add(adr);
    if (label_property) add({"", "LABEL", TypeParameters(a.type, a.pref), EscapeText(a.label)});
  }
  if (!c.birthday.empty()) add(Text("BDAY", c.birthday));
  if (!c.anniversary.empty()) add(Text("ANNIVERSARY", c.anniversary));
  // URL, MEMBER and REV hold URIs and a timestamp, not text values, so they are written without
  // EscapeText.
  for (const auto& url : c.urls) add({"", "URL", {}, url});
  if (!c.notes.empty()) add(Text("NOTE", c.notes));
  if (!c.categories.empty()) add({"", "CATEGORIES", {}, Categories(c.categories)});
  for (const auto& member : c.members) add({"", "MEMBER", {}, member});
  for (const auto& line : c.extra) {
    VCardProperty p = PropertyOfContentLine(line);
    // A kept line that yields no property name is left out, as it could not be written as a
    // property.
    if (!p.name.empty()) add(std::move(p));
  }
  if (!card.Code.empty()) add(Text(std::string(kCodeProperty), Utf8OfCardText(card.Code.view())));
  if (card.TagMark == 1) add({"", std::string(kTagProperty), {}, "1"});
  if (!c.uid.empty()) add(Text("UID", c.uid));
  if (!c.revision.empty()) add({"", "REV", {}, c.revision});
  // Must come after the last add, since the properties above are built with 4.0's TYPE and PREF
  // parameters whatever the version.
  ToVersion(v, version);
  return v;
}

}  // namespace qb
