/*
 * Scripts the keys for a card, runs the application, and reads the outcome back from the card
 * files and the presented screen. The index check sets the cards stored in card.dat against what
 * each index lists, through a CardFile of its own on the current folder. The tests call it once
 * the run has ended.
 */
#include "app_harness.h"

#include <algorithm>
#include <map>
#include <set>

#include "cards/card_indexes.h"
#include "app/run.h"
#include "cards/card_file.h"
#include "support/record_store_parts.h"

namespace qb::test {

void TypeCard(HeadlessTerminal& term, const Card& c, bool save) {
  struct Field {
    const std::string& text;
    std::size_t width;
  };
  const Field fields[] = {{c.first, 25}, {c.last, 25}, {c.company, 35}, {c.phone, 10}, {c.code, 1},
                          {c.addr1, 35}, {c.addr2, 35}, {c.city, 20},    {c.state, 2},  {c.zip, 9},
                          {c.note1, 47}, {c.note2, 47}, {c.note3, 47}};
  std::size_t last = 0;
  for (std::size_t i = 0; i < std::size(fields); ++i)
    if (!fields[i].text.empty()) last = i;
  for (std::size_t i = 0; i <= last; ++i) {
    term.Text(fields[i].text);
    // An Enter after a full field would skip one: "2175551234" fills the 10 of phone, and the form
    // already stands on code.
    if (fields[i].text.size() < fields[i].width && i < last) term.Key(13);
  }
  if (save) term.Ext(196);
}

int RunApp(HeadlessTerminal& term) { return RunApplication(term); }

std::string CheckIndexes() {
  CardFile file;
  auto cards = StoredCards();
  std::set<RecordNumber> numbers;
  for (auto& [r, c] : cards) numbers.insert(r);
  for (const CardIndexInfo& info : kCardIndexes) {
    std::multiset<RecordNumber> keyed;
    {
      CardList all = file.NewList();
      file.ListInOrder(info.index, all);
      for (RecordNumber r : all) keyed.insert(r);
    }
    // The totals catch keys left over from deleted cards, which the loop below cannot see since it
    // starts from stored cards.
    if (keyed.size() != cards.size())
      return std::string(info.file) + " holds " + std::to_string(keyed.size()) + " keys for " +
             std::to_string(cards.size()) + " cards";
    for (auto& [r, c] : cards) {
      if (keyed.count(r) != 1) return std::string(info.file) + ": record " + std::to_string(r) + " not keyed once";
      CardList eq = file.NewList();
      // Looks the card up by its present value, so a key kept under an old value is found out.
      StoreOf(file).ScanIndex(info.file, KeyOf(c, info.index), kScanEqual, DescriptorOf(eq));
      bool found = false;
      for (RecordNumber e : eq) found = found || e == r;
      if (!found) return std::string(info.file) + ": record " + std::to_string(r) + " not under its value";
    }
  }
  file.CloseAll();
  return {};
}

std::vector<std::string> LastNamesInIndexOrder() {
  CardFile file;
  CardList all = file.NewList();
  file.ListInOrder(CardIndex::LName, all);
  std::vector<std::string> names;
  for (RecordNumber r : all) names.push_back(file.GetCard(r).LastName.str());
  return names;
}

std::string Trimmed(const HeadlessTerminal& term, int y) {
  std::string s = term.Line(y);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Strips character 250 as well as blanks. The cast is needed because a signed char holding that
// byte is negative.
std::string FieldText(const HeadlessTerminal& term, int x, int y, int width) {
  std::string s = term.TextAt(x, y, width);
  while (!s.empty() && (s.back() == ' ' || s.back() == static_cast<char>(250))) s.pop_back();
  return s;
}

}  // namespace qb::test
