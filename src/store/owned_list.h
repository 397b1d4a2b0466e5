// OwnedList: a record list an operation makes for itself. Its overflow file is deleted when
// the operation ends, however it ends (a fatal error unwinds through it too). ListRelease
// does the same for a list held elsewhere (SearchList of the application state).
#pragma once

#include "store/record_store.h"

namespace qb {

class ListRelease {
 public:
  ListRelease(RecordStore& store, RecordList& list) : store_(store), list_(list) {}
  ~ListRelease() {
    try {
      store_.DestroyList(list_);
    } catch (...) {
      // Already ending through a fatal error: the file is left behind.
    }
  }
  ListRelease(const ListRelease&) = delete;
  ListRelease& operator=(const ListRelease&) = delete;

 private:
  RecordStore& store_;
  RecordList& list_;
};

class OwnedList {
 public:
  explicit OwnedList(RecordStore& store) : release_(store, list) {}

  RecordList list;

 private:
  ListRelease release_;
};

}  // namespace qb
