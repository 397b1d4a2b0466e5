/*
 * Makes cards from a CSV stream in two passes, each rewound by FromStart, so the stream has to be
 * seekable. Check settles encoding, separator and columns and keeps them in the importer; Read
 * parses again with those settings and sends each record after the header to one of two callbacks,
 * as a card or as skipped. ImportCsv runs both passes over a string and gathers what the callbacks
 * get, from which Summary counts and Report lists line by line.
 */
#include "formats/csv_import.h"

#include <algorithm>
#include <sstream>

#include "formats/csv_cards.h"
#include "formats/csv_reader.h"
#include "platform/utf8.h"

namespace qb {
namespace {

std::string Counted(std::size_t n, std::string_view one, std::string_view many, std::string_view what) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many) + " " + std::string(what);
}

std::istream& FromStart(std::istream& in) {
  // seekg does nothing while failbit is set, so the state is cleared first.
  in.clear();
  in.seekg(0);
  return in;
}

// Whether the bytes of `in` (after a byte-order mark) are UTF-8, read in pieces.
bool AllUtf8(std::istream& in) {
  std::streambuf& bytes = *in.rdbuf();
  Utf8Check check;
  char piece[65536];
  bool first = true;
  // One check object takes all the pieces, because a multi-byte character can straddle two of
  // them. The loop ends early at the first invalid byte.
  for (std::streamsize n; check.still_valid() && (n = bytes.sgetn(piece, sizeof piece)) > 0; first = false) {
    std::string_view text(piece, static_cast<std::size_t>(n));
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    check.Add(text);
  }
  return check.Valid();
}

// Why a record over a limit is skipped, or why its header cannot be read.
std::string OverText(const CsvRecord& record, const RecordLimits& limits, std::string_view what) {
  return record.over == CsvRecord::Over::kLength
             ? std::string(what) + " is longer than " + SizeText(limits.longest)
             : std::string(what) + " has more than " + std::to_string(limits.most_fields) + " fields";
}

// Blanks and tabs go from both ends, a CR only from the back; the comparison itself is exact, case
// included.
bool TrimmedEquals(std::string_view field, std::string_view name) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t' || field.back() == '\r')) field.remove_suffix(1);
  return field == name;
}

}  // namespace

std::vector<std::string> ReportLines(const CsvImportedCard& card) {
  std::vector<std::string> lines;
  const std::string at = "line " + std::to_string(card.line) + ": ";
  for (const TextChange& ch : card.changes) lines.push_back(at + Describe(ch));
  for (const std::string& r : card.remarks) lines.push_back(at + r);
  return lines;
}

std::string ReportLine(const CsvSkippedRecord& skipped) {
  return "line " + std::to_string(skipped.line) + ": skipped: " + skipped.reason;
}

void CsvImportSummary::Add(const CsvImportedCard& card) {
  // The kind's number is the index, so a kind numbered past 4 needs a larger changes_ array.
  for (const TextChange& ch : card.changes) ++changes_[static_cast<std::size_t>(ch.kind)];
  remarks_ += card.remarks.size();
}

void CsvImportSummary::Add(const CsvSkippedRecord& skipped) {
  skipped_.Add("line " + std::to_string(skipped.line) + " skipped: " + skipped.reason);
}

void CsvImportSummary::ForEachLine(bool windows1252, const std::vector<std::string>& ignored_columns,
                                   const std::function<void(const std::string&)>& each) {
  if (windows1252) each("the file is not UTF-8: read as Windows-1252");
  // A count of zero gives no line, so Counted sees 1 or more here: 1 gives "1 field shortened", 2
  // gives "2 fields shortened".
  if (std::size_t n = Count(TextChangeKind::Shortened)) each(Counted(n, "field", "fields", "shortened"));
  if (std::size_t n = Count(TextChangeKind::Replaced)) each(Counted(n, "field", "fields", "with characters replaced"));
  if (std::size_t n = Count(TextChangeKind::Transliterated))
    each(Counted(n, "field", "fields", "with characters transliterated"));
  if (std::size_t n = Count(TextChangeKind::LeftOut)) each(Counted(n, "value", "values", "left out"));
  if (std::size_t n = Count(TextChangeKind::Abbreviated))
    each(Counted(n, "state", "states", "named in full abbreviated"));
  if (remarks_) each(Counted(remarks_, "field", "fields", "past the header's columns not imported"));
  skipped_.ForEach(each);
  if (!ignored_columns.empty()) {
    std::string list;
    for (const std::string& c : ignored_columns) list += (list.empty() ? "" : ", ") + c;
    each("columns not imported: " + list);
  }
}

Status CsvImporter::Check(std::istream& in) {
  // Encoding and separator come before the reader because both go into its options. Each step
  // reads from the stream, hence the rewinding every time.
  windows1252_ = !AllUtf8(FromStart(in));
  separator_ = GuessSeparator(FromStart(in), limits_.longest);
  CsvReader reader(FromStart(in), CsvReadOptions{separator_, windows1252_, limits_});
  CsvRecord header;
  // Next returns false both at the end and on an error, and only the status tells them apart. A
  // file of nothing but line breaks also ends up as empty.
  if (!reader.Next(header)) {
    if (!reader.status().ok()) return reader.status();
    return Status(Status::Kind::kBadData, "the file is empty: no header line");
  }
  const std::string at = "line " + std::to_string(header.line) + ": ";
  if (header.over != CsvRecord::Over::kNone)
    return Status(Status::Kind::kBadData, at + OverText(header, limits_, "the header"));
  Result<CsvColumns> columns = CsvColumns::FromHeader(header.fields, map_);
  if (!columns.ok()) return columns.status().WithMessage(at + columns.status().message());
  columns_ = std::move(columns).value();
  ignored_ = columns_->ignored();
  // contact_columns_ is filled only here and Read dereferences it when keep_contacts_ is set, so
  // KeepContacts has to be called before Check.
  if (keep_contacts_) {
    Result<ContactColumns> contact = ContactColumns::FromHeader(header.fields, map_);
    if (!contact.ok()) return contact.status().WithMessage(at + contact.status().message());
    contact_columns_ = std::move(contact).value();
    // Only what neither takes is not imported.
    std::vector<std::string> ignored;
    // ignored_ holds names while Takes wants a column's index, so each name is looked up among the
    // header fields. Where several fields have the same name, one that the contact takes is
    // enough.
    for (const std::string& name : ignored_) {
      bool taken = false;
      for (std::size_t i = 0; i < header.fields.size() && !taken; ++i)
        taken = contact_columns_->Takes(i) && TrimmedEquals(header.fields[i], name);
      if (!taken) ignored.push_back(name);
    }
    ignored_ = std::move(ignored);
  }
  // Every record, for the errors that leave nothing imported.
  records_ = 0;
  // Next also returns true for a record over a limit, so records_ counts the skipped records along
  // with the cards.
  CsvRecord record;
  while (reader.Next(record)) ++records_;
  return reader.status();
}

Status CsvImporter::Read(std::istream& in, const std::function<void(CsvImportedCard&)>& card,
                         const std::function<void(const CsvSkippedRecord&)>& skipped) {
  CsvReader reader(FromStart(in), CsvReadOptions{separator_, windows1252_, limits_});
  CsvRecord record;
  // Check refused a file without a header or with one over a limit, so meeting either now means
  // other content. Missing columns_, as without a successful Check, leave by the same way. The
  // header's fields are not used again.
  if (!reader.Next(record) || record.over != CsvRecord::Over::kNone || !columns_) {
    if (!reader.status().ok()) return reader.status();
    return Status(Status::Kind::kBadData, "the file has changed since it was read");
  }
  CardTextConverter converter(columns_->card_data() ? TextSource::kTyped : TextSource::kImported);
  while (reader.Next(record)) {
    if (record.over != CsvRecord::Over::kNone) {
      // Such a record comes without fields, so it must not reach CardFromRecord.
      skipped({record.line, OverText(record, limits_, "the record")});
      continue;
    }
    ImportedRecord r = CardFromRecord(*columns_, record, converter);
    if (!keep_contacts_) {
      if (!r.skipped.empty()) {
        skipped({record.line, r.skipped});
        continue;
      }
      // A named variable, as the callback takes a non-const reference and may move the card out,
      // which ImportCsv does. The contact stays empty and has_card keeps its default of true.
      CsvImportedCard c{record.line, r.card, std::move(r.changes), std::move(r.remarks)};
      card(c);
      continue;
    }
    Contact contact = contact_columns_->ContactOf(record.fields);
    // With contacts kept, a record is skipped only when it gives neither a card nor contact data.
    // An e-mail alone goes on, with has_card false and the reason in no_card.
    if (!r.skipped.empty() && !HasContactData(contact)) {
      skipped({record.line, r.skipped});
      continue;
    }
    // What the card has no room for the contact holds: no change of the card's.
    std::erase_if(r.changes, [&](const TextChange& ch) {
      // Changes are compared by value, so every entry equal to one in left_out goes. This has to
      // happen before r.changes is moved into the card below.
      return std::find(r.left_out.begin(), r.left_out.end(), ch) != r.left_out.end();
    });
    contact.originals = std::move(r.originals);
    CsvImportedCard c{record.line, r.card, std::move(r.changes), std::move(r.remarks), std::move(contact),
                      r.skipped.empty(), r.skipped};
    card(c);
  }
  // An error at this point comes after the records before it have already gone to the callbacks.
  return reader.status();
}

Result<CsvImport> ImportCsv(std::string_view bytes, const std::vector<ColumnMapEntry>& map, RecordLimits limits,
                            bool keep_contacts) {
  CsvImport result;
  std::istringstream in{std::string(bytes)};
  CsvImporter importer(map, limits);
  if (keep_contacts) importer.KeepContacts();
  if (Status checked = importer.Check(in); !checked.ok()) return checked;
  result.windows1252 = importer.windows1252();
  result.separator = importer.separator();
  result.ignored_columns = importer.ignored_columns();
  const Status read = importer.Read(
      in, [&](CsvImportedCard& c) { result.cards.push_back(std::move(c)); },
      [&](const CsvSkippedRecord& s) { result.skipped.push_back(s); });
  // The cards gathered before the error are dropped with result, so the caller gets all of them or
  // none.
  if (!read.ok()) return read;
  return result;
}

std::size_t CsvImport::Count(TextChangeKind kind) const {
  std::size_t n = 0;
  for (const CsvImportedCard& c : cards)
    for (const TextChange& ch : c.changes) n += ch.kind == kind;
  return n;
}

std::vector<std::string> CsvImport::Summary() const {
  CsvImportSummary summary;
  for (const CsvImportedCard& c : cards) summary.Add(c);
  for (const CsvSkippedRecord& s : skipped) summary.Add(s);
  std::vector<std::string> lines;
  summary.ForEachLine(windows1252, ignored_columns, [&](const std::string& line) { lines.push_back(line); });
  return lines;
}

std::vector<std::string> CsvImport::Report() const {
  std::vector<std::string> lines;
  std::size_t s = 0;
  auto skipped_before = [&](long line) {
    for (; s < skipped.size() && skipped[s].line < line; ++s) lines.push_back(ReportLine(skipped[s]));
  };
  for (const CsvImportedCard& c : cards) {
    skipped_before(c.line);
    for (std::string& line : ReportLines(c)) lines.push_back(std::move(line));
  }
  // No card is left to wait for, so a very high line number lets out the remaining skipped
  // records, or all of them when there are no cards.
  skipped_before(0x7FFFFFFFL);
  return lines;
}

}  // namespace qb
