// The ldif import and export formats: LDIF address books as Thunderbird and abook write them
// (formats/ldif.h), each entry a contact stored through the import's one way (ImportJob::
// StoreContacts: matched by UID, e-mail or name with phone), its card what the contact gives;
// and every card with its contact written as Thunderbird's LDIF.
#include <optional>
#include <string>

#include "cli/card_folder.h"
#include "cli/export_format.h"
#include "cli/import_format.h"
#include "formats/contact_card.h"
#include "formats/ldif.h"

namespace qb::cli {

namespace {

Result<ImportResult> ReadLdif(ImportJob& job) {
  ImportResult result;
  job.report_lines = &result.report;
  result.report_on_stderr = true;
  const Status stored = job.StoreContacts(0, [&](const ImportJob::ContactSink& store) {
    LdifReader reader(job.Input(), job.limits, [&](LdifProblem p) {
      result.report.Add(job.source + " line " + std::to_string(p.line) + ": " + p.text);
    });
    Contact contact;
    while (reader.Next(contact)) {
      ImportedContact read{std::move(contact), std::nullopt, job.source + " line " + std::to_string(reader.line()), {}};
      if (!read.contact.formatted_name.empty()) read.where += ": " + read.contact.formatted_name;
      store(read);
      contact = Contact{};
    }
    job.unread += reader.skipped();
  });
  if (!stored.ok()) return stored;
  result.stopped = job.InputStatus();
  return result;
}

Status WriteLdifs(ExportJob& job) {
  ContactStore& store = job.folder.contacts();
  job.ForEachCard([&](RecordNumber r, const CardRecord& card) {
    const std::optional<StoredContact> stored = store.ForRecord(r);
    job.Write(WriteLdif(stored ? stored->contact : ContactOfCard(card), card));
  });
  return {};
}

}  // namespace

extern const ImportFormat kLdifImport{.name = "ldif",
                                      .recognises = &LooksLikeLdif,
                                      .extensions = "ldif|ldi",
                                      .holds = "LDIF entries",
                                      .read = &ReadLdif};
extern const ExportFormat kLdifExport{"ldif", &WriteLdifs};

}  // namespace qb::cli
