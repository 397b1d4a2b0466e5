/*
 * Writes cards as CSV records and builds a card from a record read back. Both writing functions
 * walk kCardMembers, so header and fields stay in the same order. Reading goes the other way:
 * CsvColumns picks the values, the converter turns them into member bytes, and the changes
 * gathered on the way are sorted into the report. A record that yields nothing returns early with
 * only its skipped reason set.
 */
#include "formats/csv_cards.h"

#include <algorithm>

#include "formats/csv_writer.h"
#include "formats/state_names.h"

namespace qb {

std::string CardsCsvHeader() {
  std::vector<std::string> names;
  for (const CardMemberInfo& info : kCardMembers) names.emplace_back(info.name);
  return CsvLine(names);
}

std::string CardCsvLine(const CardRecord& card) {
  std::vector<std::string> fields;
  for (const CardMemberInfo& info : kCardMembers) fields.push_back(MemberToUtf8(card, info.member));
  return CsvLine(fields);
}

ImportedRecord CardFromRecord(const CsvColumns& columns, const CsvRecord& record, CardTextConverter& converter) {
  ImportedRecord out;
  CardValues values = columns.ValuesOf(record.fields);
  auto given = [](const std::string& v) { return v.find_first_not_of(" \t\r\n") != std::string::npos; };
  bool any = given(values.notes);
  for (const std::string& v : values.members) any = any || given(v);
  if (!any) {
    out.skipped = "no value in the columns imported";
    return out;
  }
  std::vector<TextChange> changes;
  for (const CardMemberInfo& info : kCardMembers) {
    std::string v = values.members[static_cast<std::size_t>(info.member)];
    if (info.member == CardMember::State) {
      // The full name is replaced before the converter sees the value, so ToMember works on the
      // short code while the recorded change keeps the text as given.
      if (auto code = StateAbbreviation(v)) {
        changes.push_back(TextChange{CardMember::State, TextChangeKind::Abbreviated, v, v + " -> " + std::string(*code)});
        v = std::string(*code);
      }
    }
    if (!v.empty()) SetMemberBytes(out.card, info.member, converter.ToMember(info.member, v, changes));
  }
  if (!values.notes.empty()) {
    std::array<std::string, 3> notes = converter.ToNotes(values.notes, changes);
    SetMemberBytes(out.card, CardMember::Note1, notes[0]);
    SetMemberBytes(out.card, CardMember::Note2, notes[1]);
    SetMemberBytes(out.card, CardMember::Note3, notes[2]);
  }
  // A card with nothing on it is no card.
  bool stored = false;
  for (const CardMemberInfo& info : kCardMembers) stored = stored || given(MemberBytes(out.card, info.member));
  if (!stored) {
    // The reset drops bytes already written; the changes gathered so far are not reported for a
    // skipped record.
    out.card = CardRecord{};
    out.skipped = "none of its values can be held by a card";
    return out;
  }
  for (const TextChange& ch : changes)
    if (ch.member != CardMember::Note1 && ch.member != CardMember::Note2 && ch.member != CardMember::Note3)
      out.originals.emplace(std::string(NameOf(ch.member)), ch.original);
  // Appended only after originals is filled, so a left-out second phone never appears there as the
  // phone's original.
  out.left_out = values.changes;
  changes.insert(changes.end(), values.changes.begin(), values.changes.end());
  // A stable sort keeps the converter's changes to a member ahead of the values left out for it.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const TextChange& a, const TextChange& b) { return a.member < b.member; });
  // Fields past the header's columns have nowhere to go.
  for (std::size_t i = columns.column_count(); i < record.fields.size(); ++i)
    if (given(record.fields[i]))
      out.remarks.push_back("field " + std::to_string(i + 1) + " \"" + record.fields[i] +
                            "\" not imported: the header has " + std::to_string(columns.column_count()) +
                            " columns");
  out.changes = std::move(changes);
  return out;
}

}  // namespace qb
