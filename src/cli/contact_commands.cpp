// show, add, edit and delete: one contact at a time, by its ID (a record number, a UID, or a
// text that finds one card), through the card file and its contact store, each change one
// change of the card file that the store's write is part of.
//
//   show ID                         the card and everything its contact holds, one "field: value" a line
//   add --first-name ... [--email ...]   a new card and contact; its record number and UID on stdout
//   edit ID --set FIELD=VALUE | --add-email ADDRESS | --remove-email ADDRESS
//   delete ID                       the card and its contact
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/contact_folder.h"
#include "contacts/contact.h"
#include "formats/card_members.h"
#include "formats/contact_card.h"
#include "formats/member_text.h"
#include "formats/contact_keeper.h"
#include "formats/postal_address.h"

namespace qb::cli {

namespace {

// The fields of the contact that edit --set and add set besides the card's members.
struct ContactField {
  // A pointer to member lets edit write whichever field was named without a branch for each one.
  std::string_view name;
  std::string Contact::*text;
};

constexpr ContactField kContactFields[] = {
    {"nickname", &Contact::nickname},       {"title", &Contact::title},
    {"birthday", &Contact::birthday},       {"anniversary", &Contact::anniversary},
    {"department", &Contact::department},   {"formatted-name", &Contact::formatted_name},
};

// Serves both the check of a --set field and the list in its error message, so the two cannot
// disagree.
std::vector<std::string_view> SetFieldNames() {
  std::vector<std::string_view> names;
  for (const CardMemberInfo& m : kCardMembers) names.push_back(m.option);
  for (const ContactField& f : kContactFields) names.push_back(f.name);
  return names;
}

// The flush is part of the check: output may sit in the buffer, and a failure such as a full disk
// would otherwise show only after the exit code was chosen.
Status Written(std::FILE* out, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    return {Status::Kind::kWriteFailed, "cannot write standard output"};
  return {};
}

// Each break or tab becomes one space, so a value cannot split its "field: value" line; a CR LF
// pair leaves two spaces.
std::string Flat(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return out;
}

// Type "work" with pref 1 gives " (work, preferred)", an empty type with pref 1 gives "
// (preferred)", and an empty type with another pref gives nothing.
std::string Kind(const std::string& type, int pref) {
  std::string k = type;
  if (pref == 1) k += std::string(k.empty() ? "" : ", ") + "preferred";
  return k.empty() ? "" : " (" + k + ")";
}

// What show prints.
std::string ShowText(RecordNumber r, const CardRecord& card, const Contact& c) {
  std::string text = "record: " + std::to_string(r) + "\n";
  // Empty values print no line, which is why the calls below pass optional fields without testing
  // them first.
  const auto line = [&](std::string_view name, std::string_view value) {
    if (!value.empty()) text += std::string(name) + ": " + Flat(value) + "\n";
  };
  line("uid", c.uid);
  if (!c.kind.empty()) line("kind", c.kind);
  for (const CardMemberInfo& m : kCardMembers) line(m.option, MemberToUtf8(card, m.member));
  // An untagged card passes an empty value, so it gets no "tagged" line rather than a "no".
  line("tagged", card.TagMark == 1 ? "yes" : "");
  line("formatted-name", c.formatted_name);
  line("given-name", c.given_name);
  line("family-name", c.family_name);
  line("additional-names", c.additional_names);
  line("prefix", c.honorific_prefix);
  line("suffix", c.honorific_suffix);
  line("nickname", c.nickname);
  line("organization", c.organization);
  line("department", c.department);
  line("title", c.title);
  for (const ContactEmail& e : c.emails) line("email", e.address + Kind(e.type, e.pref));
  // The international form follows after " = " only when there is one and it differs from the
  // number as written.
  for (const ContactPhone& p : c.phones)
    line("phone-number", p.text + (p.international.empty() || p.international == p.text ? "" : " = " + p.international) +
                             Kind(p.type, p.pref));
  for (const ContactAddress& a : c.addresses) line("postal-address", AddressOnOneLine(a) + Kind(a.type, a.pref));
  line("birthday", c.birthday);
  line("anniversary", c.anniversary);
  for (const std::string& u : c.urls) line("url", u);
  for (const std::string& k : c.categories) line("category", k);
  for (const std::string& m : c.members) line("member", m);
  if (!c.notes.empty()) {
    text += "notes:\n";
    std::string_view rest = c.notes;
    // Notes keep their line breaks, each line indented by two spaces. "a\n\nb" prints three lines,
    // the middle one blank but for the indent, while a single break at the very end adds no line.
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      text += "  " + Flat(rest.substr(0, end)) + "\n";
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  for (const auto& [member, original] : c.originals) line("original " + member, original);
  for (const std::string& x : c.extra) line("vcard", x);
  return text;
}

// The contact of record r (holding `card`): the stored one, or one made from the card when the
// store has none.
Contact ContactOfRecord(ContactFolder& folder, RecordNumber r, const CardRecord& card) {
  return folder.keeper().ContactFor(r, card, false);
}

std::string CardName(const CardRecord& card) {
  // Gives "Last, First", or whichever of the two names is filled, then the company when both are
  // empty. A card with none of the three gives an empty text.
  std::string name = MemberToUtf8(card, CardMember::LastName);
  const std::string first = MemberToUtf8(card, CardMember::FirstName);
  if (!first.empty()) name += (name.empty() ? "" : ", ") + first;
  if (name.empty()) name = MemberToUtf8(card, CardMember::Company);
  return name;
}

// ---- show ----

Status RunShow(CommandContext& ctx, const Arguments& args) {
  if (Status one = args.RequireOperands(1, 1, "the ID of the card (a record number, a UID or a text)"); !one.ok())
    return one;
  ContactFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Read); !opened.ok()) return opened;
  // The index is valid only because RequireOperands has already insisted on exactly one operand.
  const Result<RecordNumber> r = ResolveId(folder, args.operands()[0]);
  if (!r.ok()) return r.status();
  const CardRecord card = folder.cards().GetCard(*r);
  return Written(ctx.out, ShowText(*r, card, ContactOfRecord(folder, *r, card)));
}

// ---- add ----

constexpr Option kAddOptions[] = {
    {"--first-name", "TEXT", "the first (given) name"},
    {"--last-name", "TEXT", "the last (family) name"},
    {"--company", "TEXT", "the company"},
    {"--address", "TEXT", "the street address"},
    {"--city", "TEXT", "the city"},
    {"--state", "TEXT", "the state (a code, or the name in full)"},
    {"--zip", "TEXT", "the postcode or zip code"},
    {"--country", "TEXT", "the country"},
    {"--phone", "TEXT", "a phone number (kept whole; the card shows a North American one)"},
    {"--email", "ADDRESS", "an e-mail address"},
    {"--note", "TEXT", "notes (a line break starts a new line)"},
    {"--nickname", "TEXT", "a nickname"},
    {"--title", "TEXT", "the job title"},
    {"--birthday", "DATE", "the birthday, as 1980-04-01"},
};

// Builds the contact from the options first and derives the card from it, so all usage errors come
// before the files are opened. What was done is reported only after Finish has succeeded.
Status RunAdd(CommandContext& ctx, const Arguments& args) {
  if (Status none = args.RequireOperands(0, 0, ""); !none.ok()) return none;
  Contact contact;
  contact.given_name = args.ValueOr("--first-name", "");
  contact.family_name = args.ValueOr("--last-name", "");
  contact.organization = args.ValueOr("--company", "");
  contact.nickname = args.ValueOr("--nickname", "");
  contact.title = args.ValueOr("--title", "");
  contact.birthday = args.ValueOr("--birthday", "");
  contact.notes = args.ValueOr("--note", "");
  ContactAddress address;
  address.street = args.ValueOr("--address", "");
  address.locality = args.ValueOr("--city", "");
  address.region = args.ValueOr("--state", "");
  address.postcode = args.ValueOr("--zip", "");
  address.country = args.ValueOr("--country", "");
  // A blank address must not be added: it would make the contact differ from an empty one and
  // defeat the check for an add with no fields.
  if (!(address == ContactAddress{})) contact.addresses.push_back(address);
  // An option given with an empty text counts as not given, for the same reason as the blank
  // address.
  if (auto phone = args.Value("--phone"); phone && !phone->empty()) contact.phones.push_back({.text = *phone});
  if (auto email = args.Value("--email"); email && !email->empty()) contact.emails.push_back({.address = *email});
  // This comparison has to come before the UID is set, since a contact with a UID no longer equals
  // an empty one.
  if (contact == Contact{}) return Status::Usage("add needs a name, a company, an e-mail address or another field");
  contact.uid = NewUid();

  ContactFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Change); !opened.ok()) return opened;
  CardTextConverter text(TextSource::kImported);
  CardOfContactResult made = CardOfContact(contact, text);
  // Copied now because the contact is moved into the keeper on the next line, and the UID is still
  // needed for the output.
  const std::string uid = contact.uid;
  // The keeper must hold the contact before AddCard runs, so that the new card is stored with this
  // contact, including details the card has no room for.
  folder.keeper().Expect(std::move(contact));
  const RecordNumber r = folder.cards().AddCard(made.card);
  if (Status finished = folder.Finish(); !finished.ok()) return finished;
  // These lines tell what was altered to make the card from the contact; they go out through Say,
  // apart from the result on standard output.
  for (const std::string& line : made.changes) ctx.Say(line);
  ctx.Say("added card " + std::to_string(r) + " (" + CardName(made.card) + ")");
  // Record number and UID are separated by a tab, so a script can split the line without parsing
  // the message above.
  return Written(ctx.out, std::to_string(r) + "\t" + uid + "\n");
}

// ---- edit ----

constexpr Option kEditOptions[] = {
    {"--set", "FIELD=VALUE",
     "FIELD of the card (first-name, last-name, company, address, address2, city, state, zip, phone, note, note2, "
     "note3, code) or of the contact (nickname, title, birthday, anniversary, department, formatted-name) set to "
     "VALUE"},
    {"--add-email", "ADDRESS", "an e-mail address added"},
    {"--remove-email", "ADDRESS", "an e-mail address removed (letter case not minding)"},
};

// Only ASCII letters are changed; other bytes pass through, so UTF-8 text stays intact.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Works on copies in memory and writes once at the end, so an error on the way leaves the card and
// contact as they were. The steps run in a fixed order, whatever the order of the options: set,
// remove, add. Removing and adding the same address in one call therefore replaces its entry with
// a fresh one.
Status RunEdit(CommandContext& ctx, const Arguments& args) {
  if (Status one = args.RequireOperands(1, 1, "the ID of the card (a record number, a UID or a text)"); !one.ok())
    return one;
  const auto set = args.Value("--set");
  const auto add_email = args.Value("--add-email");
  const auto remove_email = args.Value("--remove-email");
  if (!set && !add_email && !remove_email) return Status::Usage("edit needs --set, --add-email or --remove-email");
  std::string field, value;
  if (set) {
    // The first equals sign splits the text, so "title=a=b" sets the title to "a=b", and "title="
    // sets it to an empty text.
    const std::size_t eq = set->find('=');
    if (eq == std::string::npos) return Status::Usage("--set takes FIELD=VALUE, not " + *set);
    field = set->substr(0, eq);
    value = set->substr(eq + 1);
    bool known = false;
    for (std::string_view n : SetFieldNames()) known = known || n == field;
    if (!known) {
      std::string names;
      // The error lists the accepted names, so the user need not look them up in the help.
      for (std::string_view n : SetFieldNames()) names += (names.empty() ? "" : ", ") + std::string(n);
      return Status::Usage("unknown field '" + field + "' for --set (one of " + names + ")");
    }
  }
  if (add_email && add_email->find('@') == std::string::npos)
    return Status::Usage("--add-email takes an e-mail address, not " + *add_email);

  ContactFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Change); !opened.ok()) return opened;
  const Result<RecordNumber> r = ResolveId(folder, args.operands()[0]);
  if (!r.ok()) return r.status();
  // Stays unchanged to the end: it is compared with the edited copy to tell whether the card
  // changed, and ReplaceCard is given both.
  const CardRecord before = folder.cards().GetCard(*r);
  Contact contact = ContactOfRecord(folder, *r, before);
  CardRecord after = before;
  std::vector<std::string> said;
  if (set) {
    // A card member is changed on the card and carried over to the contact; other fields are
    // written to the contact alone. "formatted-name" is kept out of the first branch so that it
    // takes the second one even if MemberNamed knows it.
    if (const std::optional<CardMember> member = MemberNamed(field); member && field != "formatted-name") {
      CardTextConverter text;
      std::vector<TextChange> changes;
      // The value is converted to the card's own form, and what the conversion altered is
      // collected to be told once the write has succeeded.
      SetMemberBytes(after, *member, text.ToMember(*member, value, changes));
      for (const TextChange& c : changes) said.push_back(Describe(c));
      // Brings the contact into line with the edited card; without this the card would hold the
      // new value and the contact the old one.
      ApplyCardChange(contact, before, after);
    } else {
      for (const ContactField& f : kContactFields)
        if (f.name == field) contact.*f.text = value;
    }
  }
  if (remove_email) {
    const std::string gone = Lower(*remove_email);
    // The count from before the erase shows whether anything matched. When nothing did, the
    // command ends here, and a --set given in the same call is not written either.
    const std::size_t had = contact.emails.size();
    std::erase_if(contact.emails, [&](const ContactEmail& e) { return Lower(e.address) == gone; });
    if (contact.emails.size() == had)
      return Status::Problems("card " + std::to_string(*r) + " has no e-mail address " + *remove_email);
  }
  if (add_email) {
    // An address already there, letter case aside, is not added twice; the command still succeeds.
    bool there = false;
    for (const ContactEmail& e : contact.emails) there = there || Lower(e.address) == Lower(*add_email);
    if (!there) contact.emails.push_back({.address = *add_email});
  }
  // The card and its contact in one change: the keeper stores the contact with the card.
  if (after == before) {
    // Only the contact differs, so it is stored directly and no card is replaced.
    folder.keeper().SetContact(*r, after, std::move(contact));
  } else {
    // As with add, the contact is handed over first, so that ReplaceCard stores this one with the
    // card.
    folder.keeper().Expect(std::move(contact));
    folder.cards().ReplaceCard(*r, before, after);
  }
  if (Status finished = folder.Finish(); !finished.ok()) return finished;
  for (const std::string& line : said) ctx.Say(line);
  ctx.Say("changed card " + std::to_string(*r) + " (" + CardName(after) + ")");
  return {};
}

// ---- delete ----

Status RunDelete(CommandContext& ctx, const Arguments& args) {
  // The card is read before it is deleted, because DeleteCard takes its contents and the closing
  // message still needs its name.
  if (Status one = args.RequireOperands(1, 1, "the ID of the card (a record number, a UID or a text)"); !one.ok())
    return one;
  ContactFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Change); !opened.ok()) return opened;
  const Result<RecordNumber> r = ResolveId(folder, args.operands()[0]);
  if (!r.ok()) return r.status();
  const CardRecord card = folder.cards().GetCard(*r);
  // Its contact goes with it (the keeper removes it in the same change).
  folder.cards().DeleteCard(*r, card);
  if (Status finished = folder.Finish(); !finished.ok()) return finished;
  ctx.Say("deleted card " + std::to_string(*r) + " (" + CardName(card) + ")");
  return {};
}

}  // namespace

extern const Command kShowCommand{"show", "show ID",
                                  "print the card ID (a record number, a UID or a text found on one card) and all "
                                  "its contact holds",
                                  {}, &RunShow};
// The usage string names its options bare; the command table adds each value from kAddOptions, so
// "[--email]" is shown as "[--email ADDRESS]".
extern const Command kAddCommand{
    "add",
    "add [--first-name] [--last-name] [--company] [--address] [--city] [--state] [--zip] [--country] [--phone] "
    "[--email] [--note] [--nickname] [--title] [--birthday]",
    "add a card and its contact; prints its record number and UID", kAddOptions, &RunAdd};
extern const Command kEditCommand{"edit", "edit ID [--set] [--add-email] [--remove-email]",
                                  "change one field, or the e-mail addresses, of the card ID and its contact",
                                  kEditOptions, &RunEdit};
extern const Command kDeleteCommand{"delete", "delete ID", "delete the card ID and its contact", {}, &RunDelete};

}  // namespace qb::cli
