// Entries: the numbers a record list holds, first to last, for tests that compare a list with
// what it should hold. The walk moves the list's position; the list stays the caller's to
// destroy.
#pragma once

#include <vector>

#include "store/page_pool.h"
#include "store/record_list.h"

namespace qb::test {

inline std::vector<RecordNumber> Entries(PagePool& pool, RecordList& list) {
  std::vector<RecordNumber> out;
  for (RecordNumber r = FirstInList(pool, list); r != 0; r = NextInList(pool, list)) out.push_back(r);
  return out;
}

}  // namespace qb::test
