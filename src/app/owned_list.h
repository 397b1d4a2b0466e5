// OwnedList: a record list an operation makes for itself. Its overflow file is deleted when
// the operation ends, however it ends (a fatal error unwinds through it too).
#pragma once

#include "store/record_store.h"

namespace qb {

class OwnedList {
 public:
  explicit OwnedList(RecordStore& store) : store_(store) {}
  ~OwnedList() {
    try {
      store_.DestroyList(list);
    } catch (...) {
      // Already ending through a fatal error: the file is left behind.
    }
  }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;

  RecordList list;

 private:
  RecordStore& store_;
};

}  // namespace qb
