// Hand-made card files for the exchange tests: cards given by their members, and card.dat with
// its eleven indexes written in the current directory before a run.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "store/record_store.h"

namespace qb::test {

// In the order of an export line.
struct Card {
  std::string last, first, company, addr1, addr2, city, state, zip, phone, note1, note2, note3, code;
  bool tagged = false;
};

inline CardRecord MakeCard(const Card& c) {
  CardRecord r;
  r.LastName.assign(c.last);
  r.FirstName.assign(c.first);
  r.Company.assign(c.company);
  r.Address1.assign(c.addr1);
  r.Address2.assign(c.addr2);
  r.City.assign(c.city);
  r.State.assign(c.state);
  r.ZipCode.assign(c.zip);
  r.Phone.assign(c.phone);
  r.Note1.assign(c.note1);
  r.Note2.assign(c.note2);
  r.Note3.assign(c.note3);
  r.Code.assign(c.code);
  r.TagMark = c.tagged ? 1 : 0;
  return r;
}

// The significant members of a card, joined by "|", and its tag mark: for comparing cards whose
// bytes past the members' lengths may differ.
inline std::string Members(const CardRecord& r) {
  std::string s;
  for (std::string_view m : {r.LastName.view(), r.FirstName.view(), r.Company.view(), r.Address1.view(),
                             r.Address2.view(), r.City.view(), r.State.view(), r.ZipCode.view(), r.Phone.view(),
                             r.Note1.view(), r.Note2.view(), r.Note3.view(), r.Code.view()})
    s.append(m).append("|");
  return s + std::to_string(r.TagMark);
}

// card.dat holding the cards as records 1, 2, ... and every index keyed for them.
inline void WriteCardFile(const std::vector<Card>& cards) {
  RecordStore store;
  store.SetMaxOpenFiles(4);
  store.CreateDataFile("card.dat", static_cast<std::uint16_t>(kCardRecordSize));
  for (const CardIndexInfo& info : kCardIndexes) store.CreateIndexFile(info.file, info.key_length, info.key_type);
  for (const Card& c : cards) {
    const CardRecord r = MakeCard(c);
    const RecordNumber n = store.AddDataRecord("card.dat", r);
    for (const CardIndexInfo& info : kCardIndexes) store.InsertKey(info.file, n, KeyOf(r, info.index));
  }
  store.FlushAllBuffers();
  store.CloseAllFiles();
}

inline std::string FileBytes(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

}  // namespace qb::test
