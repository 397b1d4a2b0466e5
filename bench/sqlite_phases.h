// The SQLite 3 reference of the benchmark: the same synthetic cards in one table with the
// same eleven indexes (512-byte pages, no journal, no syncing), inserted in one transaction
// through one prepared statement, then every index rebuilt with REINDEX, then every card
// tagged and untagged again by one UPDATE each (the anchor for tag all and untag all).
#pragma once

#include <cstdint>
#include <string>

#include "platform/status.h"

namespace qb::bench {

struct SqliteResult {
  std::int64_t cache_kib = 0;  // in: the page cache SQLite gets (0: its default)
  double insert_s = 0;
  double rebuild_s = 0;
  double tag_all_s = 0;    // UPDATE card SET tag = 1, in one transaction
  double untag_all_s = 0;  // UPDATE card SET tag = 0
  std::string version;
};

// An error saying why when SQLite failed or the bench was built without it. `path` is the
// database file; it is replaced.
Status RunSqlitePhases(int cards, std::uint64_t seed, const std::string& path, SqliteResult& out);

}  // namespace qb::bench
