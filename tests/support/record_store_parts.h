// RecordStoreParts: the store's parts (the open-file table, the page pool, the index engine,
// the use counter, its settings), and the store under a card file, for the tests that look at
// them or work on them directly (pages, headers and bitmaps through the pool). The
// program reaches them only through the store's methods, and the store only through the card
// file.
#pragma once

#include "store/record_store.h"

namespace qb {

struct RecordStoreParts {
  static OpenFileTable& Table(RecordStore& store) { return store.table_; }
  static PagePool& Pool(RecordStore& store) { return store.pool_; }
  static IndexEngine& Index(RecordStore& store) { return store.index_; }
  static UseCounter& Counter(RecordStore& store) { return store.counter_; }
  // How the store does its work (RecordStore::Settings), for tests comparing the ways.
  static RecordStore::Settings& Settings(RecordStore& store) { return store.settings_; }
  // The store under a card file (cards/card_file.h), for tests above the store.
  template <typename CardFileType>
  static RecordStore& Of(CardFileType& cards) {
    return cards.store_;
  }
  // The store's descriptor of a card list (cards/card_list.h), for a test that fills it by a
  // store call of its own.
  template <typename CardListType>
  static RecordList& DescriptorOf(CardListType& list) {
    return list.list_;
  }
};

inline OpenFileTable& TableOf(RecordStore& store) { return RecordStoreParts::Table(store); }
inline PagePool& PoolOf(RecordStore& store) { return RecordStoreParts::Pool(store); }
inline IndexEngine& IndexOf(RecordStore& store) { return RecordStoreParts::Index(store); }
inline UseCounter& CounterOf(RecordStore& store) { return RecordStoreParts::Counter(store); }
inline RecordStore::Settings& SettingsOf(RecordStore& store) { return RecordStoreParts::Settings(store); }
template <typename CardFileType>
RecordStore& StoreOf(CardFileType& cards) {
  return RecordStoreParts::Of(cards);
}
template <typename CardListType>
RecordList& DescriptorOf(CardListType& list) {
  return RecordStoreParts::DescriptorOf(list);
}

}  // namespace qb
