// CardList: record numbers of cards in an order, with a current position: what a scan of an
// index, a listing of card.dat or an intersection gives. A list is a value that releases
// itself: a long one keeps its entries in an overflow file of the store (store/record_list.h),
// deleted when the list is destroyed, emptied (Clear) or assigned another list. Lists move,
// they are not copied (CardFile::Copy makes an independent copy with a file of its own).
//
// A list filled with every card of an index in key order (CardFile::ListInOrder) remembers
// which state of the index it holds, so that the card file can keep it in step with an add or
// a delete instead of filling it again (CardFile::FollowAdd). Any change made to the list
// itself (Add, DeleteCurrent, Clear, another list assigned) makes it forget.
//
// Walking: First, Next, Prev, Last return 0 for "no entry" and move the position, as the
// store's list operations do; a range-for walks from First to the last entry with them, so
// that `for (RecordNumber r : list)` leaves the list past its end, as such a walk always has.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "store/record_list.h"

namespace qb {

class RecordStore;

class CardList {
 public:
  // An empty list of the store's card file (CardFile::NewList gives one).
  explicit CardList(RecordStore& store) : store_(&store) { CreateList(list_); }
  ~CardList();
  CardList(CardList&& other) noexcept;
  // The list's own overflow file is deleted first.
  CardList& operator=(CardList&& other) noexcept;
  CardList(const CardList&) = delete;
  CardList& operator=(const CardList&) = delete;

  RecordNumber First();
  RecordNumber Next();
  RecordNumber Prev();
  RecordNumber Last();
  // The entry at the position; 0 when none.
  RecordNumber Current() const { return CurrentInList(list_); }
  std::int32_t Size() const { return ListSize(list_); }
  bool Empty() const { return Size() == 0; }

  // Walks from the first entry until it stands on r (returned) or has passed the last entry
  // (0 returned).
  RecordNumber Find(RecordNumber r);
  void Add(RecordNumber r);
  // Removes the entry at the position; the one that followed takes it (position 0 when the
  // last entry went).
  void DeleteCurrent();
  // Empty, its overflow file deleted.
  void Clear();
  // The entries in order, the list walked from its first entry to past its last.
  std::vector<RecordNumber> Numbers();

  // A walk by First and Next.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RecordNumber;
    using difference_type = std::ptrdiff_t;
    using pointer = const RecordNumber*;
    using reference = RecordNumber;
    struct End {};
    Iterator(CardList* list, RecordNumber r) : list_(list), r_(r) {}
    RecordNumber operator*() const { return r_; }
    Iterator& operator++() {
      r_ = list_->Next();
      return *this;
    }
    bool operator==(End) const { return r_ == 0; }

   private:
    CardList* list_;
    RecordNumber r_;
  };
  Iterator begin() { return Iterator(this, First()); }
  Iterator::End end() { return {}; }

 private:
  friend class CardFile;
  friend struct RecordStoreParts;  // the tests' view of the list's descriptor
  // The index (kNoIndex: none) and its change count whose every pair, in key order, the
  // list holds.
  static constexpr int kNoIndex = -1;
  void Forget() { in_step_index_ = kNoIndex; }
  RecordStore* store_;
  RecordList list_;
  int in_step_index_ = kNoIndex;
  std::uint64_t in_step_changes_ = 0;
};

// Empties a list held elsewhere (one of the application state's) when the scope ends, however
// it ends: for work that fills such a list for its own time.
class ClearedAtEnd {
 public:
  explicit ClearedAtEnd(CardList& list) : list_(list) {}
  ~ClearedAtEnd() {
    try {
      list_.Clear();
    } catch (...) {
      // Already ending through a fatal error: the file is left behind.
    }
  }
  ClearedAtEnd(const ClearedAtEnd&) = delete;
  ClearedAtEnd& operator=(const ClearedAtEnd&) = delete;

 private:
  CardList& list_;
};

}  // namespace qb
