/*
 * Recovers the card files of the current folder by running the program on a headless terminal,
 * reads their records back and compares them with what a run had acknowledged. The caller changes
 * into the folder first and calls Recover before Judge, because Judge repairs nothing. Judge goes
 * from the file check to ReadContent, then through Mix for cards and for notes, and last opens the
 * contact store; it stops at the first thing wrong and returns it as text, empty for a pass.
 */
#include "crash/crash_check.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "app/application.h"
#include "cards/card_file_check.h"
#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "contacts/contact_store.h"
#include "notepad/note_pad_record.h"
#include "platform/program_end.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "store/record_store.h"
#include "support/list_entries.h"
#include "support/record_store_parts.h"

namespace qb::crash {

namespace fs = std::filesystem;

namespace {

// Every record of the data file `name`, `size` bytes each.
std::map<std::int32_t, std::string> RecordsOf(RecordStore& store, std::string_view name, std::size_t size) {
  std::map<std::int32_t, std::string> out;
  // A missing file reads as no records, not as an error; Mix then reports the acknowledged ones as
  // lost.
  if (!store.FilePresent(name)) return out;
  RecordList all;
  store.ListDataRecords(name, all);
  // The numbers are copied out because the list lives in the store's pool and is given back before
  // the records are read.
  const std::vector<RecordNumber> numbers = test::Entries(PoolOf(store), all);
  store.DestroyList(all);
  std::string bytes(size, '\0');
  for (RecordNumber r : numbers) {
    store.GetDataRecord(name, r, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), size));
    out[r] = bytes;
  }
  return out;
}

std::string CardName(const std::string& bytes) {
  const CardRecord c = CardRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return c.LastName.str() + "," + c.FirstName.str() + (c.TagMark ? " (tagged)" : "");
}

std::string NoteName(const std::string& bytes) {
  NotePadRecord n;
  // Needs at least sizeof n bytes; the records come from RecordsOf, read at kNotePadRecordSize.
  std::memcpy(&n, bytes.data(), sizeof n);
  return "note pad \"" + n.Line(1).str() + "\"";
}

// Empty when `got` is, record by record, `acknowledged` or (where `next` differs) either
// version, and nothing else; else the first record that is not.
std::string Mix(const std::map<std::int32_t, std::string>& acknowledged,
                const std::map<std::int32_t, std::string>* next, const std::map<std::int32_t, std::string>& got,
                std::string (*name)(const std::string&)) {
  // Matching goes by bytes alone, so a record found under another number counts as held. A
  // multiset keeps equal records apart: two the same need two copies.
  std::multiset<std::string> left;
  for (const auto& [r, bytes] : got) left.insert(bytes);
  auto take = [&](const std::string& bytes) {
    auto it = left.find(bytes);
    if (it == left.end()) return false;
    // Erasing by iterator removes one copy; erasing by value would remove all equal ones.
    left.erase(it);
    return true;
  };
  struct Change {
    std::int32_t record;
    const std::string* before;
    const std::string* after;
  };
  std::vector<Change> changes;
  std::set<std::int32_t> records;
  for (const auto& [r, bytes] : acknowledged) records.insert(r);
  if (next)
    for (const auto& [r, bytes] : *next) records.insert(r);
  for (std::int32_t r : records) {
    auto a = acknowledged.find(r);
    const std::string* before = a == acknowledged.end() ? nullptr : &a->second;
    // With no `next`, both pointers are the same and the record must be there as it was. A null
    // `before` is a record being added, a null `after` one being deleted.
    const std::string* after = before;
    if (next) {
      auto b = next->find(r);
      after = b == next->end() ? nullptr : &b->second;
    }
    // Unchanged records take their copies first, so that a changed record with equal bytes cannot
    // use them up.
    if (before && after && *before == *after) {
      if (!take(*before)) return "lost " + name(*before) + " (record " + std::to_string(r) + ")";
    } else {
      changes.push_back({r, before, after});
    }
  }
  // Each record may be old or new on its own. With A, B acknowledged and A, C, D next (C replacing
  // B, D added), A, B, D passes: C is not found, B is, D is.
  for (const Change& c : changes) {
    if (c.after && take(*c.after)) continue;
    if (c.before && take(*c.before)) continue;
    // Only a replaced record can be lost here: an added one may be missing, a deleted one may be
    // gone.
    if (c.before && c.after)
      return "lost " + name(*c.before) + " (record " + std::to_string(c.record) + "), as it was and as changed";
  }
  // Also catches both versions of one record: in the example above, A, B, C leaves B over.
  if (!left.empty()) return "holds " + name(*left.begin()) + ", never written";
  return {};
}

}  // namespace

CardFileContent ReadContent() {
  CardFileContent content;
  // On an abort the maps may be partly filled, so `error` has to be looked at before them. Only
  // the first line of the reason is kept.
  try {
    RecordStore store;
    store.SetMaxOpenFiles(4);
    content.cards = RecordsOf(store, kCardDataFile, kCardRecordSize);
    content.notes = RecordsOf(store, kNotePadFile, kNotePadRecordSize);
    store.CloseAllFiles();
  } catch (const ProgramAbort& e) {
    content.error = e.reason.substr(0, e.reason.find('\n'));
  }
  return content;
}

std::string Recover() {
  HeadlessTerminal term;
  std::string report;  // the report's first lines, as they were shown
  term.SetPresentHook([&](const CellBuffer& cells) {
    // Later screens may show the report again; the first showing is kept.
    if (!report.empty()) return;
    // Looked for cell by cell, without making the lines of every screen shown.
    constexpr std::string_view kWord = "Catestrophic";
    // Cells count from 1. The word must match the program's own text letter for letter, or a
    // report shown goes unnoticed and Recover returns empty.
    for (int y = 1; y <= kScreenLines; ++y)
      for (int x = 1; x + int(kWord.size()) - 1 <= kScreenCols; ++x) {
        std::size_t i = 0;
        while (i < kWord.size() && cells.at(x + int(i), y).ch == static_cast<std::uint8_t>(kWord[i])) ++i;
        if (i < kWord.size()) continue;
        // The report's lines from where its text begins to its frame.
        for (int z = y; z < y + 4 && z <= kScreenLines; ++z) {
          std::string line = HeadlessTerminal::LineOf(cells, z).substr(std::size_t(x - 1));
          // B3 and BA are the single and double vertical box lines of the PC character set. A line
          // without either is kept whole.
          line = line.substr(0, line.find_first_of("\xB3\xBA"));
          while (!line.empty() && line.back() == ' ') line.pop_back();
          report += (report.empty() ? "" : " / ") + line;
        }
        return;
      }
  });
  ScreenKit kit(term);
  Application app(kit);
  app.Run();
  return report;
}

std::string Judge(const CardFileContent& acknowledged, const CardFileContent* next) {
  const CardFileCheckResult check = CardFileCheck(".").Run();
  if (!check.ok()) {
    std::string text = "check: " + check.problems.front().Line();
    // Three problems give the first one's line and "(and 2 more)".
    if (check.problems.size() > 1) text += " (and " + std::to_string(check.problems.size() - 1) + " more)";
    return text;
  }
  const CardFileContent got = ReadContent();
  if (!got.error.empty()) return "cannot read the cards: " + got.error;
  std::string wrong = Mix(acknowledged.cards, next ? &next->cards : nullptr, got.cards, &CardName);
  // Notes are compared only when the cards match, and on their own, so the cards may be at the old
  // state and the notes at the new.
  if (wrong.empty()) wrong = Mix(acknowledged.notes, next ? &next->notes : nullptr, got.notes, &NoteName);
  if (!wrong.empty()) return wrong;
  std::error_code ec;
  // With an error code, exists answers false and does not throw. A missing store passes; one that
  // is there only has to open, as its contacts are not compared here.
  if (fs::exists(kContactStoreFile, ec)) {
    ContactStore store("");
    if (const Status opened = store.OpenForReading(); !opened.ok()) return "contacts.db: " + opened.message();
  }
  return {};
}

}  // namespace qb::crash
