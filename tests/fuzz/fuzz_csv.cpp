// Fuzz target: the CSV import on any bytes: the reader, the header's columns (with a column map
// taken from the input's first line when it holds one) and every record made into a card, with
// the summary and report lines the import prints, and again with small limits, which must give
// the same records, each the same card or skipped. Every card read is then written out as CSV
// and read in again, which must give the same cards, byte for byte; and every record's contact,
// written in this program's layout with a UID and read in again, must come back the same (and
// each preset's record must be one of its header's length).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/csv_cards.h"
#include "formats/csv_columns.h"
#include "formats/csv_import.h"
#include "formats/csv_reader.h"
#include "formats/contact_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<qb::ColumnMapEntry> map;
  // "MAP:<map file text>\0<csv>" gives a map too.
  if (bytes.substr(0, 4) == "MAP:") {
    const std::size_t end = bytes.find('\0');
    if (end != std::string_view::npos) {
      qb::Result<std::vector<qb::ColumnMapEntry>> parsed = qb::ParseColumnMap(bytes.substr(4, end - 4));
      if (parsed.ok()) map = std::move(parsed).value();
      bytes.remove_prefix(end + 1);
    }
  }
  const qb::Result<qb::CsvImport> imported = qb::ImportCsv(bytes, map);
  if (!imported.ok()) return 0;
  const qb::CsvImport& import = *imported;
  (void)import.Summary();
  (void)import.Report();
  // With small limits the same records come, each the same card as before or skipped.
  const qb::Result<qb::CsvImport> limited = qb::ImportCsv(bytes, map, {.longest = 64, .most_fields = 8});
  if (limited.ok()) {
    if (limited->cards.size() + limited->skipped.size() != import.cards.size() + import.skipped.size()) std::abort();
    std::size_t k = 0;
    for (const qb::CsvImportedCard& c : limited->cards) {
      while (k < import.cards.size() && import.cards[k].line < c.line) ++k;
      if (k == import.cards.size() || import.cards[k].card.ToBytes() != c.card.ToBytes()) std::abort();
    }
  }
  // The contacts through this program's layout: with a UID, its columns are the whole contact.
  const qb::Result<qb::CsvImport> contacts = qb::ImportCsv(bytes, map, {}, true);
  if (!contacts.ok()) std::abort();
  if (!contacts->cards.empty()) {
    std::string layout = qb::ContactCsvHeader(qb::CsvLayout::kOwn);
    std::vector<qb::Contact> sent;
    // A further e-mail, phone or address holding the joiner itself is read as two.
    bool joiner = false;
    for (const qb::CsvImportedCard& c : contacts->cards) {
      for (const qb::ContactEmail& e : c.contact.emails) joiner = joiner || e.address.find(" ::: ") != std::string::npos;
      for (const qb::ContactPhone& p : c.contact.phones) joiner = joiner || p.text.find(" ::: ") != std::string::npos;
      for (const qb::ContactAddress& a : c.contact.addresses)
        for (const std::string* part : {&a.type, &a.po_box, &a.extended, &a.street, &a.locality, &a.region,
                                        &a.postcode, &a.country, &a.label})
          joiner = joiner || part->find(" ::: ") != std::string::npos;
      qb::Contact contact = c.contact;
      contact.uid = "u" + std::to_string(sent.size());
      contact.originals.clear();
      // Our layout has no columns for the properties without a field (the vCard export keeps those).
      contact.extra.clear();
      layout += qb::ContactCsvLine(qb::CsvLayout::kOwn, contact, c.card);
      // Each preset's record is one of as many fields as its header.
      for (qb::CsvLayout preset : {qb::CsvLayout::kGoogle, qb::CsvLayout::kOutlook, qb::CsvLayout::kThunderbird}) {
        std::vector<qb::CsvRecord> records;
        const std::string text = qb::ContactCsvHeader(preset) + qb::ContactCsvLine(preset, c.contact, c.card);
        if (!qb::ParseCsv(text, records).ok() || records.size() != 2 ||
            records[0].fields.size() != records[1].fields.size())
          std::abort();
      }
      sent.push_back(std::move(contact));
    }
    const qb::Result<qb::CsvImport> back = qb::ImportCsv(layout, {}, {}, true);
    if (!back.ok() || back->cards.size() != sent.size()) std::abort();
    for (std::size_t i = 0; i < sent.size() && !joiner; ++i) {
      qb::Contact got = back->cards[i].contact;
      got.originals.clear();
      if (!(got == sent[i])) std::abort();
    }
  }
  if (import.cards.empty()) return 0;
  std::string written = qb::CardsCsvHeader();
  for (const qb::CsvImportedCard& c : import.cards) written += qb::CardCsvLine(c.card);
  const qb::Result<qb::CsvImport> again = qb::ImportCsv(written, {});
  if (!again.ok() || again->cards.size() != import.cards.size()) std::abort();
  for (std::size_t i = 0; i < import.cards.size(); ++i)
    if (again->cards[i].card.ToBytes() != import.cards[i].card.ToBytes()) std::abort();
  return 0;
}
