/*
 * Converts between card records and vCards in both directions. Reading picks one property for each
 * card member, unescapes and trims it as needed, and passes the text through the converter, which
 * collects what had to change. Writing is a three-way merge: the card is compared with its
 * snapshot, and the differences are laid over a copy of the previous vCard. The two directions
 * share the helpers that choose the ADR and the TEL, so an edit lands in the property the card's
 * text came from; changing the choice for one direction only would break that.
 */
#include "formats/vcard_card.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "formats/contact_card.h"
#include "formats/phone_number.h"
#include "formats/printed_forms.h"

namespace qb {

namespace {

// Strips blanks, tabs and carriage returns but not line feeds, so it also cleans the CR that
// remains when CRLF text is split at its line feeds.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// Compares the stored card text, before any conversion to UTF-8; a member counts as changed for
// the merge when this is false.
template <std::size_t N>
bool Same(const CountedString<N>& a, const CountedString<N>& b) {
  return a.view() == b.view();
}

// Stores a text member as typing it into the card form would, noting what that changed.
template <std::size_t N>
void Put(CountedString<N>& member, CardMember which, std::string_view utf8, CardTextConverter& text,
         std::vector<TextChange>& changes) {
  member.assign(text.ToMember(which, utf8, changes));
}

// The index of the property of that name the card takes, or -1.
int Chosen(const VCard& v, std::string_view name) {
  // `best_pref` and `best_fax` describe the entry at `best` and mean nothing while it is -1. The
  // strict `<` keeps the earlier of two equals. A fax with preference 1 followed by voice numbers
  // with 50 and 20 gives the last one.
  int best = -1, best_pref = 0;
  bool best_fax = true;
  for (std::size_t i = 0; i < v.properties.size(); ++i) {
    const auto& p = v.properties[i];
    if (p.name != name) continue;
    const bool fax = p.HasType("fax");
    const int pref = p.Preference();
    // A non-fax number beats a fax; then the lower preference; then the first.
    if (best < 0 || (best_fax && !fax) || (fax == best_fax && pref < best_pref)) {
      best = static_cast<int>(i);
      best_pref = pref;
      best_fax = fax;
    }
  }
  return best;
}

// A tel: URI's number without the scheme and its parameters (";ext=...").
std::string TelNumber(std::string value);

// The index of the TEL the card shows: the first North American number in preference order,
// a fax number only when there is no other; -1 when there is none.
int NorthAmericanPhone(const VCard& v) {
  std::vector<int> order;
  for (std::size_t i = 0; i < v.properties.size(); ++i)
    if (v.properties[i].name == "TEL") order.push_back(static_cast<int>(i));
  // Non-fax numbers sort before faxes, and within each group the lower preference comes first. The
  // sort must be stable so that equal entries stay in the vCard's order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const auto& pa = v.properties[static_cast<std::size_t>(a)];
    const auto& pb = v.properties[static_cast<std::size_t>(b)];
    const bool fa = pa.HasType("fax"), fb = pb.HasType("fax");
    return fa != fb ? fb : pa.Preference() < pb.Preference();
  });
  for (int i : order) {
    // A number is judged as the reader will see it, without escapes, scheme or parameters; the
    // walk stops at the first that reads as North American.
    const std::string number = TelNumber(UnescapeText(v.properties[static_cast<std::size_t>(i)].value));
    if (!ReadPhone(number).north_american.empty()) return i;
  }
  return -1;
}

// Pads to at least `n` components, so callers may index up to n - 1 even for a null or short
// property. Components beyond `n` are kept, and so survive when the list is joined again.
std::vector<std::string> Components(const VCardProperty* p, std::size_t n) {
  std::vector<std::string> c = p ? SplitComponents(p->value) : std::vector<std::string>{};
  if (c.size() < n) c.resize(n);
  return c;
}

// A tel: URI's number without the scheme and its parameters (";ext=...").
std::string TelNumber(std::string value) {
  // A value without the scheme is returned whole, semicolons included. "tel:+1-212-555-0000;ext=5"
  // gives "+1-212-555-0000".
  if (value.size() >= 4 && (value.compare(0, 4, "tel:") == 0 || value.compare(0, 4, "TEL:") == 0)) {
    value.erase(0, 4);
    const std::size_t semi = value.find(';');
    if (semi != std::string::npos) value.erase(semi);
  }
  return value;
}

std::string NoteText(const CardRecord& c) {
  std::array<std::string, 3> lines{Utf8OfCardText(c.Note1.view()), Utf8OfCardText(c.Note2.view()),
                                   Utf8OfCardText(c.Note3.view())};
  // Only trailing empty lines are dropped; inner ones hold their place. Lines "a", "" and "b" give
  // "a\n\nb", while "a" alone gives "a". Three empty lines give an empty text, which makes the
  // caller remove the NOTE.
  std::size_t n = 3;
  while (n > 0 && lines[n - 1].empty()) --n;
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string FormattedName(const std::vector<std::string>& n) {
  std::string fn;
  // N is stored as family, given, additional, prefix, suffix; this order puts it as spoken. Family
  // "Doe", given "Jane" and prefix "Dr." give "Dr. Jane Doe". Empty parts add no blank.
  for (std::size_t i : {3u, 1u, 2u, 0u, 4u}) {
    if (i < n.size() && !n[i].empty()) fn += (fn.empty() ? "" : " ") + n[i];
  }
  return fn;
}

// Replaces only the value of the first match, whose parameters stay. The value is stored as given,
// so callers escape it first.
void SetProperty(VCard& v, std::string_view name, std::string value) {
  for (auto& p : v.properties) {
    if (p.name == name) {
      p.value = std::move(value);
      return;
    }
  }
  v.properties.push_back({"", std::string(name), {}, std::move(value)});
}

// The index must be valid. Later properties move down by one, so indexes and pointers found before
// the call must not be used after it.
void RemoveAt(VCard& v, int index) { v.properties.erase(v.properties.begin() + index); }

int IndexOf(const VCard& v, std::string_view name) {
  for (std::size_t i = 0; i < v.properties.size(); ++i) {
    if (v.properties[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Sets, adds or (for an empty value) removes the first property of that name.
void SetOrRemove(VCard& v, std::string_view name, std::string value) {
  const int i = IndexOf(v, name);
  if (value.empty()) {
    if (i >= 0) RemoveAt(v, i);
  } else {
    SetProperty(v, name, std::move(value));
  }
}

bool AllEmpty(const std::vector<std::string>& c) {
  return std::all_of(c.begin(), c.end(), [](const std::string& s) { return s.empty(); });
}

}  // namespace

std::string Utf8OfCardText(std::string_view pc_text) { return PcToUtf8(pc_text); }

std::string UidOf(const VCard& vcard) {
  const VCardProperty* p = vcard.Find("UID");
  return p ? Trimmed(UnescapeText(p->value)) : std::string();
}

std::string RevisionNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // The time is taken in UTC, as the closing Z of the format says. The result has 20 characters,
  // well within the buffer.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::vector<std::string> EmailsOf(const VCard& vcard) {
  std::vector<const VCardProperty*> mails;
  for (const auto& p : vcard.properties) {
    if (p.name == "EMAIL") mails.push_back(&p);
  }
  // The pointers refer into `vcard`, which stays unchanged here; the stable sort keeps addresses
  // of equal preference in the vCard's order.
  std::stable_sort(mails.begin(), mails.end(),
                   [](const VCardProperty* a, const VCardProperty* b) { return a->Preference() < b->Preference(); });
  std::vector<std::string> out;
  for (const auto* p : mails) {
    std::string m = Trimmed(UnescapeText(p->value));
    if (m.size() > 7 && (m.compare(0, 7, "mailto:") == 0 || m.compare(0, 7, "MAILTO:") == 0)) m.erase(0, 7);
    if (!m.empty()) out.push_back(std::move(m));
  }
  return out;
}

CardFromVCard CardOfVCard(const VCard& vcard) {
  CardTextConverter text(TextSource::kImported);
  return CardOfVCard(vcard, text);
}

CardFromVCard CardOfVCard(const VCard& v, CardTextConverter& text) {
  CardFromVCard r;
  CardRecord& c = r.card;
  std::vector<TextChange> ch;

  std::vector<std::string> n = Components(v.Find("N"), 5);
  const std::vector<std::string> org = Components(v.Find("ORG"), 1);
  std::string company = org[0];
  // One name part is enough to leave N as it is; FN and the e-mail addresses are consulted only
  // when both family and given name are empty.
  if (n[0].empty() && n[1].empty()) {
    // No name parts: the formatted name split at its last blank, unless it is a company's;
    // without one, the local part of the e-mail address.
    const VCardProperty* fn = v.Find("FN");
    const VCardProperty* kind = v.Find("KIND");
    const std::string name = fn ? Trimmed(UnescapeText(fn->value)) : std::string();
    const std::string k = kind ? Trimmed(UnescapeText(kind->value)) : std::string();
    const bool org_kind = k == "org" || k == "ORG" || k == "group" || k == "GROUP";
    // An ORG that is present always wins over FN for the company line. An organisation's FN is
    // then simply not used, rather than split into a person's name.
    if (!name.empty() && (org_kind || (company.empty() && NamesACompany(name)))) {
      if (company.empty()) company = name;
    } else if (name.empty() && company.empty()) {
      const std::vector<std::string> mails = EmailsOf(v);
      // An address without an @ is taken whole, since `find` then gives npos.
      if (!mails.empty()) n[0] = mails[0].substr(0, mails[0].find('@'));
    } else if (!name.empty() && name != org[0]) {
      // "Mary Ann Smith" has its last blank at 8, giving last name "Smith" and first name "Mary
      // Ann". The name was trimmed, so text always follows the blank.
      const std::size_t blank = name.rfind(' ');
      if (blank == std::string::npos) {
        n[0] = name;
      } else {
        n[0] = Trimmed(std::string_view(name).substr(blank + 1));
        n[1] = Trimmed(std::string_view(name).substr(0, blank));
      }
    }
  }
  Put(c.FirstName, CardMember::FirstName, n[1], text, ch);
  Put(c.LastName, CardMember::LastName, n[0], text, ch);
  Put(c.Company, CardMember::Company, company, text, ch);

  const int adr = Chosen(v, "ADR");
  if (adr >= 0) {
    // The seven components are post office box, extended address, street, locality, region, postal
    // code and country.
    const std::vector<std::string> a = Components(&v.properties[adr], 7);
    std::vector<std::string> street;
    std::size_t start = 0;
    const std::string& s = a[2];
    // With `<=` an empty street still passes once, harmlessly. For "1 Main St\nApt 4" (15
    // characters) `start` goes 0, 10, 16 and the loop ends.
    while (start <= s.size()) {
      std::size_t end = s.find('\n', start);
      if (end == std::string::npos) end = s.size();
      std::string line = Trimmed(std::string_view(s).substr(start, end - start));
      // Blank lines are dropped, so the first address line is the first one with text in it.
      if (!line.empty()) street.push_back(std::move(line));
      start = end + 1;
    }
    std::string second;
    for (std::size_t i = 1; i < street.size(); ++i) second += (i > 1 ? ", " : "") + street[i];
    Put(c.Address1, CardMember::Address1, street.empty() ? std::string() : street[0], text, ch);
    Put(c.Address2, CardMember::Address2, second, text, ch);
    Put(c.City, CardMember::City, Trimmed(a[3]), text, ch);
    Put(c.State, CardMember::State, Trimmed(a[4]), text, ch);
    // An empty postal code takes this branch whatever the country, so nothing is reported as left
    // out when there was no code.
    if (IsUnitedStates(Trimmed(a[6])) || Trimmed(a[5]).empty()) {
      Put(c.ZipCode, CardMember::ZipCode, Trimmed(a[5]), text, ch);
    } else {
      ch.push_back(TextChange{CardMember::ZipCode, TextChangeKind::LeftOut, Trimmed(a[5]), "not a US zip code"});
    }
  }
  // Of no North American number, the preferred one is said to be left out.
  const int tel = NorthAmericanPhone(v) >= 0 ? NorthAmericanPhone(v) : Chosen(v, "TEL");
  if (tel >= 0) {
    Put(c.Phone, CardMember::Phone, TelNumber(Trimmed(UnescapeText(v.properties[tel].value))), text, ch);
  }
  if (const VCardProperty* note = v.Find("NOTE")) {
    // Up to three lines that fit keep their places, empty ones included (as the card's note
    // lines were written out); anything else is flowed over the three lines.
    const std::array<std::string, 3> lines = text.ToNoteLines(UnescapeText(note->value), ch);
    // The lines come converted from ToNoteLines, which has noted its changes already, so they are
    // assigned without Put.
    c.Note1.assign(lines[0]);
    c.Note2.assign(lines[1]);
    c.Note3.assign(lines[2]);
  }
  if (const VCardProperty* code = v.Find(kCodeProperty)) {
    Put(c.Code, CardMember::Code, Trimmed(UnescapeText(code->value)), text, ch);
  }
  if (const VCardProperty* tag = v.Find(kTagProperty)) c.TagMark = Trimmed(tag->value) == "1" ? 1 : 0;
  for (const TextChange& change : ch) r.changes.push_back(Describe(change));
  return r;
}

VCard VCardOfCard(const CardRecord& card, std::string_view uid, const VCard* previous, const CardRecord* snapshot,
                  std::string_view now) {
  VCard v = previous ? *previous : VCard{};
  // Setting the version does not count as a change, so it leaves REV alone.
  v.version = "3.0";
  const CardRecord empty{};
  // Without a snapshot the card is compared with an empty one: members with text count as changed
  // and are written, empty ones leave the previous vCard's text in place.
  const CardRecord& was = snapshot ? *snapshot : empty;
  bool changed = previous == nullptr;

  // Names: only the changed parts of N are replaced; FN follows N when a name changed.
  if (!Same(card.FirstName, was.FirstName) || !Same(card.LastName, was.LastName) || IndexOf(v, "FN") < 0) {
    changed = true;
    const int ni = IndexOf(v, "N");
    std::vector<std::string> n = Components(ni >= 0 ? &v.properties[ni] : nullptr, 5);
    // Each part is replaced only if its own member changed. A last name that was shortened to fit
    // the card therefore keeps its full text when only the first name is edited.
    if (!Same(card.LastName, was.LastName)) n[0] = Utf8OfCardText(card.LastName.view());
    if (!Same(card.FirstName, was.FirstName)) n[1] = Utf8OfCardText(card.FirstName.view());
    std::string fn = FormattedName(n);
    if (fn.empty()) fn = Utf8OfCardText(card.Company.view());
    // Indexes are used rather than pointers because adding FN may reallocate the list; it is
    // appended, so `ni` still finds N.
    const int fi = IndexOf(v, "FN");
    if (fi >= 0) v.properties[fi].value = EscapeText(fn);
    else v.properties.push_back({"", "FN", {}, EscapeText(fn)});
    if (ni >= 0) v.properties[ni].value = JoinComponents(n);
    else v.properties.push_back({"", "N", {}, JoinComponents(n)});
  }
  if (!Same(card.Company, was.Company)) {
    changed = true;
    const int oi = IndexOf(v, "ORG");
    std::vector<std::string> org = Components(oi >= 0 ? &v.properties[oi] : nullptr, 1);
    org[0] = Utf8OfCardText(card.Company.view());
    // Further components, such as a department, are not on the card. Clearing the company empties
    // only the first one, and ORG goes only when nothing else is left in it.
    if (oi >= 0 && AllEmpty(org)) RemoveAt(v, oi);
    else if (oi >= 0) v.properties[oi].value = JoinComponents(org);
    else if (!AllEmpty(org)) v.properties.push_back({"", "ORG", {}, JoinComponents(org)});
  }
  // Both address lines share the street component, so a change to either rewrites it from both. A
  // street of lines A, B and C shows as "A" and "B, C"; changing the first to D writes D and "B,
  // C" as two lines.
  const bool street = !Same(card.Address1, was.Address1) || !Same(card.Address2, was.Address2);
  if (street || !Same(card.City, was.City) || !Same(card.State, was.State) || !Same(card.ZipCode, was.ZipCode)) {
    changed = true;
    const int ai = Chosen(v, "ADR");
    std::vector<std::string> a = Components(ai >= 0 ? &v.properties[ai] : nullptr, 7);
    if (street) {
      a[2] = Utf8OfCardText(card.Address1.view());
      if (!card.Address2.empty()) a[2] += "\n" + Utf8OfCardText(card.Address2.view());
    }
    if (!Same(card.City, was.City)) a[3] = Utf8OfCardText(card.City.view());
    if (!Same(card.State, was.State)) a[4] = Utf8OfCardText(card.State.view());
    if (!Same(card.ZipCode, was.ZipCode)) a[5] = PrintedZipCode(Utf8OfCardText(card.ZipCode.view()));
    // A remaining post office box, country or other component keeps the property, even with the
    // card's address cleared.
    if (ai >= 0 && AllEmpty(a)) RemoveAt(v, ai);
    else if (ai >= 0) v.properties[ai].value = JoinComponents(a);
    else if (!AllEmpty(a)) v.properties.push_back({"", "ADR", {}, JoinComponents(a)});
  }
  if (!Same(card.Phone, was.Phone)) {
    changed = true;
    // The number the card showed; a number typed on a card that showed none is added beside
    // the numbers of other countries.
    const int ti = NorthAmericanPhone(v);
    const std::string phone = EscapeText(PrintedPhone(Utf8OfCardText(card.Phone.view())));
    if (ti >= 0 && phone.empty()) {
      RemoveAt(v, ti);
    } else if (ti >= 0) {
      auto& params = v.properties[ti].parameters;
      // The new value is a plain printed number and no longer a URI, so VALUE has to go; other
      // parameters, such as TYPE, stay.
      params.erase(std::remove_if(params.begin(), params.end(), [](const VCardParameter& p) { return p.name == "VALUE"; }),
                   params.end());
      v.properties[ti].value = phone;
    } else if (!phone.empty()) {
      v.properties.push_back({"", "TEL", {}, phone});
    }
  }
  if (!Same(card.Note1, was.Note1) || !Same(card.Note2, was.Note2) || !Same(card.Note3, was.Note3)) {
    changed = true;
    // NOTE is one property for three members, so a change to one line rewrites the whole note from
    // the card.
    SetOrRemove(v, "NOTE", EscapeText(NoteText(card)));
  }
  if (!Same(card.Code, was.Code)) {
    changed = true;
    SetOrRemove(v, kCodeProperty, EscapeText(Utf8OfCardText(card.Code.view())));
  }
  if (card.TagMark != was.TagMark) {
    changed = true;
    SetOrRemove(v, kTagProperty, card.TagMark == 1 ? "1" : "");
  }
  if (UidOf(v) != uid) {
    changed = true;
    SetProperty(v, "UID", EscapeText(uid));
  }
  // This comes last because `changed` gathers the outcome of the steps above. An untouched card
  // keeps its REV, so writing it at another time gives the same vCard.
  if (changed) SetProperty(v, "REV", std::string(now));
  return v;
}

}  // namespace qb
