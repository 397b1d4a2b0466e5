// The vcard import format: vCards 2.1, 3.0 and 4.0 from a file or standard input, each as a
// contact (formats/contact_vcard.h) stored through the import's one way (ImportJob::
// StoreContacts: matched by UID, e-mail or name with phone), its card what the contact gives;
// or a vdir's files with --vdir (cli/vcard_commands.h). A vCard the card can show nothing of
// is skipped and said, as is one over the record limit.
#include <string>
#include <string_view>

#include "cli/import_format.h"
#include "cli/vcard_commands.h"
#include "formats/contact_card.h"
#include "formats/contact_vcard.h"
#include "formats/ldif.h"
#include "formats/member_text.h"
#include "formats/vcard.h"
#include "formats/vcard_card.h"

namespace qb::cli {

namespace {

bool EmptyCard(const CardRecord& card) {
  return card.FirstName.view().empty() && card.LastName.view().empty() && card.Company.view().empty() &&
         card.Address1.view().empty() && card.Address2.view().empty() && card.City.view().empty() &&
         card.State.view().empty() && card.ZipCode.view().empty() && card.Phone.view().empty() &&
         card.Note1.view().empty() && card.Note2.view().empty() && card.Note3.view().empty();
}

// The name a vCard goes by in the report: its FN, else its card's.
std::string NameOf(const Contact& contact, const CardRecord& card) {
  if (!contact.formatted_name.empty()) return contact.formatted_name;
  std::string name = Utf8OfCardText(card.FirstName.view());
  const std::string last = Utf8OfCardText(card.LastName.view());
  name += (name.empty() || last.empty() ? "" : " ") + last;
  return name.empty() ? Utf8OfCardText(card.Company.view()) : name;
}

Result<ImportResult> ReadVCardFile(ImportJob& job) {
  ImportResult result;
  job.report_lines = &result.report;
  result.report_on_stderr = true;
  CardTextConverter text(TextSource::kImported);
  const Status stored = job.StoreContacts(0, [&](const ImportJob::ContactSink& store) {
    VCardReader reader(job.Input(), job.limits, [&](VCardProblem p) {
      result.report.Add(job.source + " line " + std::to_string(p.line) + ": " + p.text);
    });
    VCard vcard;
    while (reader.Next(vcard)) {
      ImportedContact read;
      read.contact = ContactOfVCard(vcard);
      CardOfContactResult made = CardOfContact(read.contact, text);
      const std::string where = job.source + " line " + std::to_string(vcard.line);
      const std::string name = NameOf(read.contact, made.card);
      if (EmptyCard(made.card)) {
        result.report.Add(where + ": " + (name.empty() ? "a vCard" : name) + ": nothing a card can hold, skipped");
        ++job.unread;
        continue;
      }
      // The code and the tag mark are the card's own.
      if (const VCardProperty* code = vcard.Find(kCodeProperty)) {
        std::vector<TextChange> ignored;
        made.card.Code = text.ToMember(CardMember::Code, UnescapeText(code->value), ignored);
      }
      if (const VCardProperty* tag = vcard.Find(kTagProperty); tag && tag->value == "1") made.card.TagMark = 1;
      read.card = made.card;
      read.where = where + ": " + name;
      read.changes = std::move(made.changes);
      store(read);
    }
    job.unread += reader.skipped();
  });
  if (!stored.ok()) return stored;
  result.stopped = job.InputStatus();
  // The summary as the vdir's import gives it, with the contacts found unchanged.
  const ImportCounts counts = job.counts();
  const auto count = [](std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
  };
  std::string summary = "imported " + count(counts.stored(), "card", "cards") + " (" + std::to_string(counts.added) +
                        " added, " + std::to_string(counts.updated) + " updated), " + std::to_string(counts.unchanged) +
                        " unchanged, " + std::to_string(counts.skipped) + " skipped";
  if (const auto noted = static_cast<std::int64_t>(result.report.size()); noted > 0) {
    const auto file = job.arguments.Value("--report");
    summary += ", " + count(noted, "change or problem", "changes or problems") + (file ? " in " + *file : " above");
  }
  result.summary.Add(summary);
  if (const std::string line = BatchesLine(job.batches()); !line.empty()) result.summary.Add(line);
  result.own_summary = true;
  return result;
}

}  // namespace

extern const ImportFormat kVCardImport{.name = "vcard",
                                       .recognises = &LooksLikeVCard,
                                       .extensions = "vcf|vcard",
                                       .holds = "vCards",
                                       .read = &ReadVCardFile,
                                       .store = &StoreVCards};

}  // namespace qb::cli
