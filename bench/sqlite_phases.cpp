/*
 * Builds a throwaway SQLite database and times four jobs on it: filling it, rebuilding its
 * indexes, setting every tag and clearing every tag. Cards come from the seeded stream in chunks,
 * go through one prepared insert inside a single transaction, and the seconds land in the caller's
 * result. Db owns the connection and the statement and keeps the message of the call that failed,
 * which becomes the returned status. The first failure ends the run, so later timings then keep
 * the values the caller passed in.
 */
#include "sqlite_phases.h"

#include <cstdio>
#include <string>
#include <vector>

#include "stopwatch.h"
#include "synthetic_cards.h"

#if QB_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace qb::bench {

#if QB_HAVE_SQLITE
namespace {

constexpr int kChunk = 4096;

// The columns of the card table, in the order of the insert's parameters, and the eleven
// indexes over them, one per index file of the card file.
constexpr const char* kSchema =
    "CREATE TABLE card(fname TEXT, lname TEXT, company TEXT, addr1 TEXT, addr2 TEXT, city TEXT,"
    " state TEXT, zipcode TEXT, phone TEXT, note1 TEXT, note2 TEXT, note3 TEXT, code TEXT, tag INTEGER);"
    "CREATE INDEX lname_ndx ON card(lname);"
    "CREATE INDEX fname_ndx ON card(fname);"
    "CREATE INDEX company_ndx ON card(company);"
    "CREATE INDEX city_ndx ON card(city);"
    "CREATE INDEX code_ndx ON card(code);"
    "CREATE INDEX zipcode_ndx ON card(zipcode);"
    "CREATE INDEX notes_ndx ON card(note1);"
    "CREATE INDEX state_ndx ON card(state);"
    "CREATE INDEX phone_ndx ON card(phone);"
    "CREATE INDEX addr1_ndx ON card(addr1);"
    "CREATE INDEX tag_ndx ON card(tag);";

class Db {
 public:
  // The statement goes first: sqlite3_close refuses to close a connection that still has
  // unfinalized statements.
  ~Db() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    if (db_ != nullptr) sqlite3_close(db_);
  }
  bool Open(const std::string& path) { return Check(sqlite3_open(path.c_str(), &db_)); }
  bool Exec(const char* sql) { return Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
  bool Prepare(const char* sql) { return Check(sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr)); }
  // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so the card must stay
  // alive and unchanged until Step has run. Columns count from 1.
  template <std::size_t N>
  bool BindText(int column, const CountedString<N>& s) {
    auto v = s.view();
    return Check(sqlite3_bind_text(stmt_, column, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
  }
  bool BindInt(int column, int value) { return Check(sqlite3_bind_int(stmt_, column, value)); }
  // The reset readies the statement for the next card, since SQLite rejects binding to a statement
  // that has been stepped but not reset. A result row would count as a failure here.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE) return Check(rc);
    return Check(sqlite3_reset(stmt_));
  }
  const std::string& error() const { return error_; }

 private:
  // The handle is null when sqlite3_open could not allocate it, so the message then comes from the
  // code alone.
  bool Check(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE) return true;
    error_ = std::string("sqlite: ") + (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return false;
  }
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::string error_;
};

// The numbers follow the column order of kSchema; a change there must be matched here and in the
// insert's 14 placeholders.
bool BindCard(Db& db, const CardRecord& c) {
  return db.BindText(1, c.FirstName) && db.BindText(2, c.LastName) && db.BindText(3, c.Company) &&
         db.BindText(4, c.Address1) && db.BindText(5, c.Address2) && db.BindText(6, c.City) &&
         db.BindText(7, c.State) && db.BindText(8, c.ZipCode) && db.BindText(9, c.Phone) &&
         db.BindText(10, c.Note1) && db.BindText(11, c.Note2) && db.BindText(12, c.Note3) &&
         db.BindText(13, c.Code) && db.BindInt(14, c.TagMark);
}

}  // namespace

Status RunSqlitePhases(int cards, std::uint64_t seed, const std::string& path, SqliteResult& out) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  out.version = sqlite3_libversion();
  Db db;
  auto fail = [&] { return Status::Failed(db.error()); };
  // The page size must come before the schema, because it is fixed once the database has content.
  if (!db.Open(path) || !db.Exec("PRAGMA page_size=512; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") ||
      !db.Exec(kSchema))
    return fail();
  if (out.cache_kib > 0) {
    // A negative cache size is a number of KiB.
    const std::string pragma = "PRAGMA cache_size=-" + std::to_string(out.cache_kib) + ";";
    if (!db.Exec(pragma.c_str())) return fail();
  }
  if (!db.Prepare("INSERT INTO card VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")) return fail();

  SyntheticCardStream stream(seed);
  std::vector<CardRecord> chunk;
  chunk.reserve(kChunk);
  Stopwatch begin;
  if (!db.Exec("BEGIN")) return fail();
  out.insert_s += begin.Seconds();
  for (int done = 0; done < cards;) {
    chunk.clear();
    // Cards are made before the stopwatch starts, so generating them is not counted. For 10,000
    // cards the chunks hold 4096, 4096 and 1808.
    for (int i = 0; i < kChunk && done + i < cards; ++i) chunk.push_back(stream.Next());
    Stopwatch w;
    for (const CardRecord& card : chunk)
      if (!BindCard(db, card) || !db.Step()) return fail();
    out.insert_s += w.Seconds();
    done += static_cast<int>(chunk.size());
  }
  Stopwatch commit;
  if (!db.Exec("COMMIT")) return fail();
  out.insert_s += commit.Seconds();

  Stopwatch w;
  if (!db.Exec("REINDEX")) return fail();
  out.rebuild_s = w.Seconds();

  Stopwatch tag;
  if (!db.Exec("BEGIN; UPDATE card SET tag = 1; COMMIT;")) return fail();
  out.tag_all_s = tag.Seconds();
  Stopwatch untag;
  if (!db.Exec("BEGIN; UPDATE card SET tag = 0; COMMIT;")) return fail();
  out.untag_all_s = untag.Seconds();
  return {};
}

#else

Status RunSqlitePhases(int, std::uint64_t, const std::string&, SqliteResult&) {
  return Status::Failed("this bench was built without SQLite 3 (libsqlite3-dev was not found)");
}

#endif

}  // namespace qb::bench
