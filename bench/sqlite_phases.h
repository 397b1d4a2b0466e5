// The SQLite 3 reference of the benchmark: the same synthetic cards in one table with the
// same eleven indexes (512-byte pages, no journal, no syncing), inserted in one transaction
// through one prepared statement, then every index rebuilt with REINDEX.
#pragma once

#include <cstdint>
#include <string>

namespace qb::bench {

struct SqliteResult {
  double insert_s = 0;
  double rebuild_s = 0;
  std::string version;
};

// False with a message when SQLite failed or the bench was built without it. `path` is the
// database file; it is replaced.
bool RunSqlitePhases(int cards, std::uint64_t seed, const std::string& path, SqliteResult& out, std::string& error);

}  // namespace qb::bench
