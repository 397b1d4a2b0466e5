// The csv import format: RFC 4180 files by their header (formats/csv_import.h), with --map;
// each record a contact (formats/contact_csv.h) with its card.
#include <fstream>
#include <sstream>
#include <utility>

#include "cli/import_format.h"
#include "formats/card_members.h"
#include "formats/contact_card.h"
#include "formats/contact_csv.h"
#include "formats/csv_columns.h"
#include "formats/csv_import.h"
#include "formats/csv_reader.h"

namespace qb::cli {

namespace {

Result<std::string> ReadMap(const CommandContext& ctx, const std::string& name) {
  std::ifstream in(ctx.UserPath(name), std::ios::binary);
  if (!in) return Status(Status::Kind::kOpenFailed, "cannot read the map " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Whether the file holds card members only: every column of its header one of this program's
// member names, one the map gives a card member, or one not imported; and no map entry naming
// a contact's field. Its cards are
// then stored as they have always been, byte for byte; any other file's cards are the ones
// their contacts give.
bool CardMembersOnly(std::istream& in, const CsvImporter& importer, const std::vector<ColumnMapEntry>& map,
                     RecordLimits limits) {
  for (const ColumnMapEntry& e : map)
    if (IsContactMapName(e.member)) return false;
  CsvReader reader(in, CsvReadOptions{importer.separator(), importer.windows1252(), limits});
  CsvRecord header;
  if (!reader.Next(header)) return true;
  // This program's own layout: the member columns hold the card, the further ones the contact.
  const bool own_layout = map.empty() && std::all_of(kCardMembers.begin(), kCardMembers.end(), [&](const CardMemberInfo& m) {
    return std::find(header.fields.begin(), header.fields.end(), std::string(m.name)) != header.fields.end();
  });
  for (const std::string& field : header.fields) {
    std::string_view name = field;
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    bool member = false;
    for (const CardMemberInfo& m : kCardMembers) member = member || Lower(m.name) == Lower(name);
    for (const ColumnMapEntry& e : map) member = member || Lower(e.column) == Lower(name);
    if (!member && own_layout && IsOwnContactColumn(name)) continue;
    if (!member && IsContactColumn(name)) return false;
  }
  return true;
}

Result<ImportResult> ReadCsv(ImportJob& job) {
  std::vector<ColumnMapEntry> map;
  if (auto name = job.arguments.Value("--map")) {
    const Result<std::string> text = ReadMap(job.ctx, *name);
    if (!text.ok()) return text.status();
    Result<std::vector<ColumnMapEntry>> parsed = ParseColumnMap(*text);
    if (!parsed.ok()) return parsed.status().WithMessage(*name + ": " + parsed.status().message());
    map = std::move(parsed).value();
  }
  const std::vector<ColumnMapEntry> map_kept = map;
  CsvImporter importer(std::move(map), job.limits);
  importer.KeepContacts();
  const Status checked = importer.Check(job.Input());
  if (Status input = job.InputStatus(); !input.ok()) return input;
  if (!checked.ok()) return checked.WithMessage(job.source + ": " + checked.message() + "; nothing imported");
  const bool members_only = CardMembersOnly(job.Input(), importer, map_kept, job.limits);
  ImportResult result;
  CsvImportSummary summary;
  // The report's lines are kept only for --report FILE.
  const bool reporting = job.arguments.Value("--report").has_value();
  if (reporting) job.report_lines = &result.report;
  std::int64_t changed = 0;  // the changes the contacts' cards made of their texts
  CardTextConverter text(TextSource::kImported);
  Status read;
  const Status stored = job.StoreContacts(importer.records(), [&](const ImportJob::ContactSink& store) {
    read = importer.Read(
        job.Input(),
        [&](CsvImportedCard& c) {
          // A record of card members gets its card as read; any other, the card its contact
          // gives (one with an e-mail alone too).
          ImportedContact contact{std::move(c.contact), std::nullopt, "line " + std::to_string(c.line), {}};
          if (c.has_card && members_only) {
            contact.card = c.card;
          } else {
            // The card's changes are those its contact makes; its code is the card's own.
            c.changes.clear();
            CardOfContactResult made = CardOfContact(contact.contact, text);
            made.card.Code = c.card.Code;
            contact.card = made.card;
            contact.changes = std::move(made.changes);
          }
          if (reporting)
            for (std::string& line : ReportLines(c)) result.report.Add(std::move(line));
          store(contact);
          changed += static_cast<std::int64_t>(contact.changes.size());
          summary.Add(c);
        },
        [&](const CsvSkippedRecord& s) {
          summary.Add(s);
          if (reporting) result.report.Add(ReportLine(s));
        });
  });
  if (!stored.ok()) return stored;
  if (Status input = job.InputStatus(); !input.ok()) result.stopped = input;
  else if (!read.ok()) result.stopped = read.WithMessage(job.source + ": " + read.message());
  summary.ForEachLine(importer.windows1252(), importer.ignored_columns(),
                      [&](const std::string& line) { result.summary.Add(line); });
  if (changed > 0)
    result.summary.Add(std::to_string(changed) + (changed == 1 ? " text" : " texts") +
                       " shown otherwise on the cards than given, kept as given with the contacts" +
                       (reporting ? "" : " (--report FILE lists them)"));
  return result;
}

}  // namespace

extern const ImportFormat kCsvImport{.name = "csv", .extensions = "csv", .holds = "CSV rows", .read = &ReadCsv};

}  // namespace qb::cli
