#include "store_phases.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/application.h"
#include "app/card_indexes.h"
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

// The index rebuild creates the files in this order, then fills them in pass order.
constexpr std::array<CardIndex, 11> kRebuildCreateOrder{
    CardIndex::Company, CardIndex::City,  CardIndex::Code,  CardIndex::ZipCode, CardIndex::Notes, CardIndex::Tag,
    CardIndex::LName,   CardIndex::FName, CardIndex::State, CardIndex::Phone,   CardIndex::Addr1};
constexpr std::array<CardIndex, 11> kRebuildPassOrder{
    CardIndex::LName, CardIndex::FName,   CardIndex::Company, CardIndex::Addr1, CardIndex::City, CardIndex::State,
    CardIndex::ZipCode, CardIndex::Phone, CardIndex::Notes,   CardIndex::Code,  CardIndex::Tag};

constexpr int kChunk = 4096;  // cards made ahead of each timed stretch of the insert

}  // namespace

StorePhaseResult RunStorePhases(int cards, std::uint64_t seed, const std::vector<SearchCase>& searches) {
  StorePhaseResult out;
  HeadlessTerminal term;
  ScreenKit kit(term);
  Application app(kit);
  StderrConsole console;
  app.store.set_console(&console);
  RecordStore& store = app.store;
  AppState& st = app.state;

  // As at start-up: four open files, the card files created, the pool sized from the memory.
  store.SetMaxOpenFiles(4);
  app.files.CreateMissingFiles();
  app.files.SizeBufferPool(RecordStore::AvailableMemoryForBuffers());
  out.pool_pages = store.pool().max_buffer_pages();

  // insert: each card stored and keyed into the eleven indexes as Add mode does.
  std::vector<RecordNumber> numbers;
  numbers.reserve(static_cast<std::size_t>(cards));
  {
    SyntheticCardStream stream(seed);
    std::vector<CardRecord> chunk;
    chunk.reserve(kChunk);
    for (int done = 0; done < cards;) {
      chunk.clear();
      for (int i = 0; i < kChunk && done + i < cards; ++i) chunk.push_back(stream.Next());
      Stopwatch w;
      for (const CardRecord& card : chunk) {
        RecordNumber r = store.AddDataRecord("card.dat", card);
        for (CardIndex idx : kAddOrder) store.InsertKey(InfoOf(idx).file, r, KeyOf(card, idx));
        numbers.push_back(r);
      }
      out.insert_s += w.Seconds();
      done += static_cast<int>(chunk.size());
    }
  }

  // rebuild: every record listed, the eleven files created anew, one pass per index reading
  // each card, then everything written back.
  {
    Stopwatch w;
    store.ListDataRecords("card.dat", st.ZoomList);
    for (CardIndex idx : kRebuildCreateOrder) {
      const CardIndexInfo& info = InfoOf(idx);
      store.CreateIndexFile(info.file, info.key_length, info.key_type);
    }
    for (CardIndex idx : kRebuildPassOrder) {
      std::string_view file = InfoOf(idx).file;
      for (st.CurrentRecord = store.FirstInList(st.ZoomList); st.CurrentRecord != 0;
           st.CurrentRecord = store.NextInList(st.ZoomList)) {
        store.GetDataRecord("card.dat", st.CurrentRecord, st.CurrentCard);
        store.InsertKey(file, st.CurrentRecord, KeyOf(st.CurrentCard, idx));
      }
    }
    store.FlushAllBuffers();
    out.rebuild_s = w.Seconds();
    store.DestroyList(st.ZoomList);
  }

  // load: the browse list in last-name order.
  {
    st.CurrentCard.Clear();
    Stopwatch w;
    app.files.LoadBrowseList();
    out.load_s = w.Seconds();
    out.browse_cards = store.ListSize(st.BrowseList);
  }

  // zoom: the 26 letter zooms, each scan followed by the browse list placed on its first card.
  {
    Stopwatch w;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      store.DestroyList(st.ZoomList);
      CountedString<25> text;
      text = std::string(1, letter);
      store.ScanIndexRange("lname.ndx", text.view(), 1, 1, st.ZoomList);
      out.zoomed_cards += store.ListSize(st.ZoomList);
      st.CurrentRecord = store.FirstInList(st.ZoomList);
      app.browse.RepositionBrowseList();
    }
    out.zoom_s = w.Seconds();
    store.DestroyList(st.ZoomList);
  }

  // search: the matches of each text, put in last-name order.
  {
    Stopwatch w;
    for (const SearchCase& sc : searches) {
      RecordList matches, by_name;
      store.ScanIndexRange(InfoOf(sc.index).file, sc.text, sc.kind, sc.position, matches);
      store.ScanIndex("lname.ndx", std::span<const std::uint8_t>{}, 0, by_name);
      store.IntersectLists(by_name, matches, st.SearchList);
      out.search_matches.push_back(store.ListSize(st.SearchList));
      store.DestroyList(matches);
      store.DestroyList(by_name);
      store.DestroyList(st.SearchList);
    }
    out.search_s = w.Seconds();
  }

  // delete: 1% of the cards, spread over the file, each read as the card on display and
  // removed with its keys.
  {
    std::size_t step = 100;
    std::size_t count = std::max<std::size_t>(numbers.size() / step, 1);
    Stopwatch w;
    for (std::size_t i = 0; i < count; ++i) {
      RecordNumber r = numbers[std::min(i * step + step / 2, numbers.size() - 1)];
      store.GetDataRecord("card.dat", r, st.CurrentCard);
      app.cards.DeleteCard(r);
      ++out.deleted_cards;
    }
    out.delete_s = w.Seconds();
  }

  // flush: every page written back and every file closed (the lists go first, as their
  // pages need no writing).
  app.files.DestroyLists();
  {
    Stopwatch w;
    store.FlushAllBuffers();
    store.CloseAllFiles();
    out.flush_s = w.Seconds();
  }
  return out;
}

}  // namespace qb::bench
