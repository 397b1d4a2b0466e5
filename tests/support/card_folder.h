// A card file in a folder for a test: WriteCardFile makes the thirteen files holding the cards
// given, as records 1, 2, ..., through the card file as the program adds cards (every index
// keyed); StoredCards reads them back afterwards.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "cards/card_record.h"
#include "support/card.h"

namespace qb::test {

// The working directory is `folder` while this lives (the card file's names are relative).
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path old_;
};

struct CardFileOptions {
  // Once every card is added, the cards at these positions of `cards` (from 0) are deleted,
  // leaving their record numbers free; none when empty.
  std::function<bool(std::size_t)> deleted;
};

// Every `n`-th card from the `first` (positions from 0): for CardFileOptions::deleted.
inline std::function<bool(std::size_t)> EveryNth(std::size_t n, std::size_t first) {
  return [=](std::size_t i) { return i >= first && (i - first) % n == 0; };
}

// The thirteen files of a card file written anew in `folder` (created if missing), holding
// `cards` as records 1, 2, ...; everything written and closed on return.
inline void WriteCardFile(const std::filesystem::path& folder, const std::vector<CardRecord>& cards,
                          const CardFileOptions& options = {}) {
  std::filesystem::create_directories(folder);
  InFolder here(folder);
  std::filesystem::remove(kCardDataFile);
  std::filesystem::remove(kNotePadFile);
  for (const CardIndexInfo& info : kCardIndexes) std::filesystem::remove(info.file);
  CardFile file;
  file.SetMaxOpenFiles(4);
  file.CreateMissingFiles();
  std::vector<RecordNumber> numbers;
  for (const CardRecord& c : cards) numbers.push_back(file.AddCard(c));
  if (options.deleted)
    for (std::size_t i = 0; i < cards.size(); ++i)
      if (options.deleted(i)) file.DeleteCard(numbers[i], cards[i]);
  file.FlushAll();
  file.CloseAll();
}

// The cards of the card file in `folder` by record number, read by a card file of their own
// (so nothing the pool of a run still holds is seen).
inline std::vector<std::pair<RecordNumber, CardRecord>> StoredCards(const std::filesystem::path& folder = ".") {
  InFolder here(folder);
  CardFile file;
  CardList all = file.NewList();
  file.ListRecords(all);
  std::vector<std::pair<RecordNumber, CardRecord>> cards;
  for (RecordNumber r : all) cards.emplace_back(r, file.GetCard(r));
  return cards;
}

}  // namespace qb::test
