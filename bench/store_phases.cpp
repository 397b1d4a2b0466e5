#include "store_phases.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/application.h"
#include "cards/card_indexes.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "stopwatch.h"
#include "synthetic_cards.h"

namespace qb::bench {
namespace {

// The store's I/O error report goes to standard error; nobody waits for a key.
class StderrConsole : public ErrorConsole {
 public:
  void WriteLine(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void WaitForKey() override {}
};

constexpr int kChunk = 4096;  // cards made ahead of each timed stretch of the insert

// The phases in their order over one application object. Each phase is a function of its
// own, kept out of line so that a profile shows the phases apart.
class StorePhases {
 public:
  StorePhases(int cards, std::uint64_t seed) : cards_(cards), seed_(seed), kit_(term_), app_(kit_) {
    app_.cardfile.SetConsole(&console_);
  }
  StorePhaseResult Run(const std::vector<SearchCase>& searches) {
    Open();
    Measure("insert", [&] { Insert(); });
    Measure("rebuild", [&] { Rebuild(); });
    Measure("load", [&] { Load(); });
    Measure("zoom", [&] { Zoom(); });
    Measure("search", [&] { Search(searches); });
    Measure("tag all", [&] { TagAll(); });
    Measure("untag all", [&] { UntagAll(); });
    Measure("delete", [&] { Delete(); });
    Measure("flush", [&] { Flush(); });
    return out_;
  }

 private:
  template <typename Phase>
  void Measure(const char* name, Phase phase) {
    ProcessCounters before = ProcessCounters::Now();
    phase();
    out_.usage.push_back({name, ProcessCounters::Now() - before});
  }
  [[gnu::noinline]] void Open();
  [[gnu::noinline]] void Insert();
  [[gnu::noinline]] void Rebuild();
  [[gnu::noinline]] void Load();
  [[gnu::noinline]] void Zoom();
  [[gnu::noinline]] void Search(const std::vector<SearchCase>& searches);
  [[gnu::noinline]] void TagAll();
  [[gnu::noinline]] void UntagAll();
  [[gnu::noinline]] void Delete();
  [[gnu::noinline]] void Flush();

  const int cards_;
  const std::uint64_t seed_;
  StderrConsole console_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  Application app_;
  AppState& st_ = app_.state;
  std::vector<RecordNumber> numbers_;  // of the cards in the order they were added
  StorePhaseResult out_;
};

// As at start-up: four open files, the card files created, the pool sized from the memory.
void StorePhases::Open() {
  app_.cardfile.SetMaxOpenFiles(4);
  app_.files.CreateMissingFiles();
  app_.cardfile.SizeBufferPool(CardFile::AvailableMemoryForBuffers());
  out_.pool_pages = app_.cardfile.max_buffer_pages();
}

// Each card stored and keyed into the eleven indexes as Add mode does.
void StorePhases::Insert() {
  numbers_.reserve(static_cast<std::size_t>(cards_));
  SyntheticCardStream stream(seed_);
  std::vector<CardRecord> chunk;
  chunk.reserve(kChunk);
  for (int done = 0; done < cards_;) {
    chunk.clear();
    for (int i = 0; i < kChunk && done + i < cards_; ++i) chunk.push_back(stream.Next());
    Stopwatch w;
    for (const CardRecord& card : chunk) {
      RecordNumber r = app_.cardfile.AddCard(card);
      numbers_.push_back(r);
    }
    out_.insert_s += w.Seconds();
    done += static_cast<int>(chunk.size());
  }
}

// Every record listed, the eleven files created anew, one pass per index reading each card,
// then everything written back.
void StorePhases::Rebuild() {
  Stopwatch w;
  app_.files.RebuildIndexFiles(nullptr);
  out_.rebuild_s = w.Seconds();
  st_.ZoomList.Clear();
}

// The browse list in last-name order.
void StorePhases::Load() {
  st_.CurrentCard.Clear();
  Stopwatch w;
  app_.files.LoadBrowseList();
  out_.load_s = w.Seconds();
  out_.browse_cards = st_.BrowseList.Size();
}

// The 26 letter zooms, each scan followed by the browse list placed on its first card.
void StorePhases::Zoom() {
  Stopwatch w;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    CountedString<25> text;
    text = std::string(1, letter);
    app_.cardfile.FindText(CardIndex::LName, text.view(), kMatchInside, 1, st_.ZoomList);
    out_.zoomed_cards += st_.ZoomList.Size();
    st_.CurrentRecord = st_.ZoomList.First();
    app_.browse.RepositionBrowseList();
  }
  out_.zoom_s = w.Seconds();
  st_.ZoomList.Clear();
}

// The matches of each text, put in last-name order.
void StorePhases::Search(const std::vector<SearchCase>& searches) {
  Stopwatch w;
  for (const SearchCase& sc : searches) {
    CardList matches = app_.cardfile.NewList(), by_name = app_.cardfile.NewList();
    app_.cardfile.FindText(sc.index, sc.text, sc.kind, sc.position, matches);
    app_.cardfile.ListInOrder(CardIndex::LName, by_name);
    app_.cardfile.Intersect(by_name, matches, st_.SearchList);
    out_.search_matches.push_back(st_.SearchList.Size());
    matches.Clear();
    by_name.Clear();
    st_.SearchList.Clear();
  }
  out_.search_s = w.Seconds();
}

// Ctrl+Home and Ctrl+End in browse mode: every card of the browse list tagged, then untagged,
// by the program's own tagging (its notice on the headless screen included).
void StorePhases::TagAll() {
  Stopwatch w;
  app_.tags.TagAllBrowse(1);
  out_.tag_all_s = w.Seconds();
}

void StorePhases::UntagAll() {
  Stopwatch w;
  app_.tags.TagAllBrowse(0);
  out_.untag_all_s = w.Seconds();
}

// 1% of the cards, spread over the file, each read as the card on display and removed with
// its keys.
void StorePhases::Delete() {
  constexpr std::size_t kStep = 100;
  const std::size_t count = numbers_.size() / kStep;  // none below 100 cards
  Stopwatch w;
  for (std::size_t i = 0; i < count; ++i) {
    RecordNumber r = numbers_[i * kStep + kStep / 2];
    app_.cardfile.GetCard(r, st_.CurrentCard);
    app_.cards.DeleteCard(r);
    ++out_.deleted_cards;
  }
  out_.delete_s = w.Seconds();
}

// Every page written back and every file closed (the lists go first: their pages need no
// writing).
void StorePhases::Flush() {
  st_.ReleaseLists();
  Stopwatch w;
  app_.cardfile.FlushAll();
  app_.cardfile.CloseAll();
  out_.flush_s = w.Seconds();
}

}  // namespace

StorePhaseResult RunStorePhases(int cards, std::uint64_t seed, const std::vector<SearchCase>& searches) {
  StorePhases phases(cards, seed);
  return phases.Run(searches);
}

}  // namespace qb::bench
