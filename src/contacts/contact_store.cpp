/*
 * Keeps contacts in an SQLite file beside the card file, and keeps the two in step when one change
 * touches both. ContactStore hands its calls to Impl, which runs prepared statements through Query
 * and turns a StoredContact into rows (PutRows) and back (Load). Writes made inside a card file
 * change share one transaction, committed when the card file calls BeforeCardCommit; a journaled
 * change saves an UndoRecord in it. AfterCardCommit marks that record for deletion, and Recover,
 * run by Open before Attach, undoes a commit the cards do not show. Writing calls return nothing:
 * the first failure waits in error_ for TakeError.
 */
#include "contacts/contact_store.h"

#include <sqlite3.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cards/card_file.h"
#include "cards/card_indexes.h"
#include "contacts/contact_codec.h"
#include "contacts/recorded_vfs.h"
#include "contacts/text_fold.h"
#include "platform/file_recorder.h"
#include "platform/pc_charset.h"

namespace qb {
namespace {

// The tables of the store. Every text column holds UTF-8; nothing is NULL but a card never
// seen. Child rows are kept by (contact, position) so that one contact's rows lie together.
constexpr const char* kSchema = R"sql(
CREATE TABLE contact (
  id INTEGER PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  record INTEGER NOT NULL,            -- the card's record number; 0: card deleted, vdir file kept
  revision TEXT NOT NULL, kind TEXT NOT NULL,
  formatted_name TEXT NOT NULL, given_name TEXT NOT NULL, family_name TEXT NOT NULL,
  additional_names TEXT NOT NULL, honorific_prefix TEXT NOT NULL, honorific_suffix TEXT NOT NULL,
  nickname TEXT NOT NULL, organization TEXT NOT NULL, department TEXT NOT NULL, title TEXT NOT NULL,
  birthday TEXT NOT NULL, anniversary TEXT NOT NULL, notes TEXT NOT NULL,
  card BLOB,                          -- the card's 357 bytes as last seen; NULL: never seen
  vdir_file TEXT NOT NULL, local_hash INTEGER NOT NULL, remote_hash INTEGER NOT NULL
);
CREATE UNIQUE INDEX contact_record ON contact(record) WHERE record <> 0;
CREATE TABLE email (
  contact INTEGER NOT NULL, position INTEGER NOT NULL,
  address TEXT NOT NULL, lower TEXT NOT NULL, type TEXT NOT NULL, pref INTEGER NOT NULL,
  PRIMARY KEY (contact, position)
) WITHOUT ROWID;
CREATE INDEX email_lower ON email(lower);
CREATE TABLE phone (
  contact INTEGER NOT NULL, position INTEGER NOT NULL,
  text TEXT NOT NULL, international TEXT NOT NULL, digits TEXT NOT NULL, type TEXT NOT NULL,
  pref INTEGER NOT NULL,
  PRIMARY KEY (contact, position)
) WITHOUT ROWID;
CREATE TABLE address (
  contact INTEGER NOT NULL, position INTEGER NOT NULL, type TEXT NOT NULL, pref INTEGER NOT NULL,
  po_box TEXT NOT NULL, extended TEXT NOT NULL, street TEXT NOT NULL, locality TEXT NOT NULL,
  region TEXT NOT NULL, postcode TEXT NOT NULL, country TEXT NOT NULL, label TEXT NOT NULL,
  PRIMARY KEY (contact, position)
) WITHOUT ROWID;
CREATE TABLE lists (
  contact INTEGER NOT NULL, kind TEXT NOT NULL, position INTEGER NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY (contact, kind, position)
) WITHOUT ROWID;
CREATE TABLE original (
  contact INTEGER NOT NULL, member TEXT NOT NULL, text TEXT NOT NULL,
  PRIMARY KEY (contact, member)
) WITHOUT ROWID;
CREATE TABLE search (
  contact INTEGER PRIMARY KEY, record INTEGER NOT NULL, text TEXT NOT NULL, digits TEXT NOT NULL
);
CREATE TABLE setting (name TEXT PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID;
)sql";

// The order is fixed by Load, which reads these by number. With id as column 0, a column's number
// here is also its parameter number in kInsertContact and kUpdateContact: uid 1, record 2, fifteen
// texts 3 to 17, card 18, then the vdir fields 19 to 21. A new column must be put in at the same
// place in all of them.
constexpr const char* kContactColumns =
    "id, uid, record, revision, kind, formatted_name, given_name, family_name, additional_names, "
    "honorific_prefix, honorific_suffix, nickname, organization, department, title, birthday, "
    "anniversary, notes, card, vdir_file, local_hash, remote_hash";

// The statements, prepared once each and used again.
enum Sql : std::size_t {
  kByRecord,
  kByUid,
  kIdByUid,
  kIdByRecord,
  kInsertContact,
  kUpdateContact,
  kDeleteContact,
  kDeleteEmails,
  kDeletePhones,
  kDeleteAddresses,
  kDeleteLists,
  kDeleteOriginals,
  kDeleteSearch,
  kInsertEmail,
  kInsertPhone,
  kInsertAddress,
  kInsertList,
  kInsertOriginal,
  kPutSearch,
  kEmailsOf,
  kPhonesOf,
  kAddressesOf,
  kListsOf,
  kOriginalsOf,
  kRecordsWithEmail,
  kSearch,
  kAll,
  kAllWithDeleted,
  kCount,
  kMarkDeleted,
  kGetSetting,
  kPutSetting,
  kDeleteSetting,
  // Must stay last: it sizes both the array of texts and the array of prepared statements.
  kSqlCount
};

// The text of each statement, at the index of its enumerator, built on the first call and shared
// from then on. An enumerator added without a text here would leave an empty string to be
// prepared.
const std::array<std::string, kSqlCount>& SqlTexts() {
  static const std::array<std::string, kSqlCount> texts = [] {
    std::array<std::string, kSqlCount> t;
    const std::string select = std::string("SELECT ") + kContactColumns + " FROM contact ";
    // The test for 0 looks redundant but lets SQLite use the partial index contact_record, whose
    // own condition is the same; a bare parameter could not show that it holds. It also keeps 0,
    // which many deleted contacts may share, from matching one of them.
    t[kByRecord] = select + "WHERE record = ?1 AND record <> 0";
    // No test of the record here, so a contact whose card was deleted is still found by its UID.
    t[kByUid] = select + "WHERE uid = ?1";
    t[kIdByUid] = "SELECT id FROM contact WHERE uid = ?1";
    t[kIdByRecord] = "SELECT id, uid, vdir_file FROM contact WHERE record = ?1 AND record <> 0";
    t[kInsertContact] =
        "INSERT INTO contact (uid, record, revision, kind, formatted_name, given_name, family_name, "
        "additional_names, honorific_prefix, honorific_suffix, nickname, organization, department, title, "
        "birthday, anniversary, notes, card, vdir_file, local_hash, remote_hash) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";
    t[kUpdateContact] =
        "UPDATE contact SET uid = ?1, record = ?2, revision = ?3, kind = ?4, formatted_name = ?5, "
        "given_name = ?6, family_name = ?7, additional_names = ?8, honorific_prefix = ?9, "
        "honorific_suffix = ?10, nickname = ?11, organization = ?12, department = ?13, title = ?14, "
        "birthday = ?15, anniversary = ?16, notes = ?17, card = ?18, vdir_file = ?19, local_hash = ?20, "
        "remote_hash = ?21 WHERE id = ?22";
    t[kDeleteContact] = "DELETE FROM contact WHERE id = ?1";
    t[kDeleteEmails] = "DELETE FROM email WHERE contact = ?1";
    t[kDeletePhones] = "DELETE FROM phone WHERE contact = ?1";
    t[kDeleteAddresses] = "DELETE FROM address WHERE contact = ?1";
    t[kDeleteLists] = "DELETE FROM lists WHERE contact = ?1";
    t[kDeleteOriginals] = "DELETE FROM original WHERE contact = ?1";
    t[kDeleteSearch] = "DELETE FROM search WHERE contact = ?1";
    t[kInsertEmail] = "INSERT INTO email VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
    t[kInsertPhone] = "INSERT INTO phone VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
    t[kInsertAddress] = "INSERT INTO address VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
    t[kInsertList] = "INSERT INTO lists VALUES (?1, ?2, ?3, ?4)";
    t[kInsertOriginal] = "INSERT INTO original VALUES (?1, ?2, ?3)";
    t[kPutSearch] = "INSERT OR REPLACE INTO search VALUES (?1, ?2, ?3, ?4)";
    t[kEmailsOf] = "SELECT address, type, pref FROM email WHERE contact = ?1 ORDER BY position";
    t[kPhonesOf] = "SELECT text, international, type, pref FROM phone WHERE contact = ?1 ORDER BY position";
    t[kAddressesOf] =
        "SELECT type, pref, po_box, extended, street, locality, region, postcode, country, label "
        "FROM address WHERE contact = ?1 ORDER BY position";
    t[kListsOf] = "SELECT kind, text FROM lists WHERE contact = ?1 ORDER BY kind, position";
    t[kOriginalsOf] = "SELECT member, text FROM original WHERE contact = ?1";
    // DISTINCT because a contact may hold one address twice, say once as work and once as home;
    // its record is still listed once.
    t[kRecordsWithEmail] =
        "SELECT DISTINCT c.record FROM email e JOIN contact c ON c.id = e.contact "
        "WHERE e.lower = ?1 AND c.record <> 0 ORDER BY c.record";
    // An empty term is switched off by its own test, since instr finds an empty string in every
    // text and the whole store would match. A contact matches when either term is found.
    t[kSearch] =
        "SELECT record FROM search WHERE (?1 <> '' AND instr(text, ?1) > 0) "
        "OR (?2 <> '' AND instr(digits, ?2) > 0) ORDER BY record";
    t[kAll] = select + "WHERE record <> 0 ORDER BY record";
    // The expression record = 0 is 0 for a contact with a card and 1 for one without, so the
    // deleted ones come last, and among themselves by id.
    t[kAllWithDeleted] = select + "ORDER BY record = 0, record, id";
    t[kCount] = "SELECT count(*) FROM contact WHERE record <> 0";
    t[kMarkDeleted] = "UPDATE contact SET record = 0 WHERE id = ?1";
    t[kGetSetting] = "SELECT value FROM setting WHERE name = ?1";
    t[kPutSetting] = "INSERT OR REPLACE INTO setting VALUES (?1, ?2)";
    t[kDeleteSetting] = "DELETE FROM setting WHERE name = ?1";
    return t;
  }();
  return texts;
}

// Changes A to Z only and leaves every other byte alone, so UTF-8 sequences pass through whole and
// the locale has no say. PutRows fills email.lower with it and RecordsWithEmail lowers its
// argument with it; the two must stay the same or stored addresses are no longer found.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The text Search looks in: every text of the contact and of its card, each folded, one to a
// line; and the digits of its phones, one number to a line.
void AppendFolded(std::string& out, std::string_view text) {
  // An empty text adds no line at all, so the result holds no blank lines for unset fields.
  if (text.empty()) return;
  out += FoldText(text);
  out += '\n';
}

// A card member is in the PC character set, so it is converted to UTF-8 before it is folded;
// otherwise its accented letters would not match a term folded from UTF-8.
template <std::size_t N>
void AppendCardMember(std::string& out, const CountedString<N>& member) {
  if (!member.empty()) AppendFolded(out, PcToUtf8(member.view()));
}

// The result is stored in the search table when the contact is put and is not computed at search
// time. A change to the fields listed here therefore reaches a contact only when it is put again.
// The contact's own phones are left to DigitsTextOf.
std::string SearchTextOf(const StoredContact& stored) {
  const Contact& c = stored.contact;
  std::string out;
  for (const std::string* s : {&c.formatted_name, &c.given_name, &c.family_name, &c.additional_names,
                               &c.honorific_prefix, &c.honorific_suffix, &c.nickname, &c.organization,
                               &c.department, &c.title, &c.notes})
    AppendFolded(out, *s);
  for (const ContactEmail& e : c.emails) AppendFolded(out, e.address);
  for (const ContactAddress& a : c.addresses)
    for (const std::string* s : {&a.po_box, &a.extended, &a.street, &a.locality, &a.region, &a.postcode,
                                 &a.country, &a.label})
      AppendFolded(out, *s);
  for (const std::string& s : c.categories) AppendFolded(out, s);
  for (const auto& [member, text] : c.originals) AppendFolded(out, text);
  // The card's texts are added beside the contact's, so a term is found even where the two differ,
  // for instance when the card holds a shortened name.
  if (stored.card) {
    const CardRecord& k = *stored.card;
    AppendCardMember(out, k.FirstName);
    AppendCardMember(out, k.LastName);
    AppendCardMember(out, k.Company);
    AppendCardMember(out, k.Address1);
    AppendCardMember(out, k.Address2);
    AppendCardMember(out, k.City);
    AppendCardMember(out, k.State);
    AppendCardMember(out, k.ZipCode);
    AppendCardMember(out, k.Phone);
    AppendCardMember(out, k.Note1);
    AppendCardMember(out, k.Note2);
    AppendCardMember(out, k.Note3);
  }
  return out;
}

// The newline after each number keeps a match inside one number: 1234 and 5678 are stored as
// "1234\n5678\n", so a search for 45 does not find them. A phone without digits adds nothing.
std::string DigitsTextOf(const StoredContact& stored) {
  std::string out;
  auto add = [&out](std::string_view text) {
    const std::string digits = DigitsOf(text);
    if (digits.empty()) return;
    out += digits;
    out += '\n';
  };
  for (const ContactPhone& p : stored.contact.phones) {
    add(p.text);
    if (!p.international.empty()) add(p.international);
  }
  if (stored.card) add(PcToUtf8(stored.card->Phone.view()));
  return out;
}

}  // namespace

// Holds the connection and the state of the running change. While attached it is the card file's
// commit participant, so the card file must outlive it or be closed after it: Close still calls
// into the card file.
class ContactStore::Impl : public CardCommitParticipant {
 public:
  ~Impl() override { Close(); }

  // ---- Opening ----
  Status OpenFile(const std::string& path, bool for_reading, FileRecorder* recorder) {
    read_only_ = for_reading;
    // A reader opens the file for writing too when it may (never creating it, never writing a
    // row): the last connection closed then takes the log and its index away, which one opened
    // read-only leaves beside the card file.
    const int flags = for_reading ? SQLITE_OPEN_READWRITE : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // db_ stays null, and the reading methods answer a null db_ with no rows. OpenForReading then
    // marks the store as open but empty.
    if (for_reading && !std::filesystem::exists(path)) return {};  // an empty store
    if (recorder != nullptr) vfs_ = std::make_unique<RecordedVfs>(*recorder);
    std::error_code ec;
    // Asked before the open below, which creates the file; afterwards a new file could not be told
    // from an old one.
    const bool existed = std::filesystem::exists(path, ec);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, vfs_ ? vfs_->name() : nullptr);
    if (rc != SQLITE_OK) {
      // The message is taken before Close, since it belongs to the connection. SQLite usually
      // hands out a connection even when the open fails, and that one has to be closed too; with
      // none at all, the text comes from the code alone.
      Status s{Status::Kind::kOpenFailed, path + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc))};
      Close();
      return s;
    }
    // Made now: the permission bits of the card file beside it (SQLite gives them to its log).
    struct stat card_data;
    const std::string card_dat = (std::filesystem::path(path).parent_path() / kCardDataFile).string();
    // Done before Prepare, which switches to the write-ahead log: the log takes its permissions
    // from this file when it is made.
    if (!existed && ::stat(card_dat.c_str(), &card_data) == 0) ::chmod(path.c_str(), card_data.st_mode & 07777);
    // With extended codes the reason for a failure is kept in the higher bits; DbStatus masks them
    // off where it needs the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 5000 milliseconds for another connection's lock before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    Status s = Prepare(path);
    if (!s.ok() || empty_for_reading_) Close();  // a file never made holds nothing to read
    return s;
  }

  // The steps depend on their order: detach from the card file, settle the open transaction, drop
  // an undo record no longer needed, finalize the statements, close the connection, and release
  // the VFS last. A second call finds db_ null and does nothing.
  void Close() {
    if (db_ == nullptr) return;
    if (cards_ != nullptr) {
      cards_->SetCommitParticipant(nullptr);
      // What a change left uncommitted (a failure unwound through it) goes with the pages the
      // card file writes at its end, undone at the next opening if they never get there.
      if (in_transaction_) CommitTransaction(cards_->journaled());
      // An active capture means that the card file has not confirmed the last commit; its undo
      // record must then stay in the file for Recover at the next opening.
      if (undo_to_drop_ && !capture_.active) {
        // Run refuses to work while failed_ is set, and a failed read may have left it so.
        failed_ = false;
        // The deletion need not survive a power cut. If it is lost, Recover finds the record
        // again, sees that the cards hold the change, and deletes it then.
        Exec("PRAGMA synchronous = NORMAL");
        DeleteSetting(kUndoSetting);
        undo_to_drop_ = false;
      }
      cards_ = nullptr;
    }
    // sqlite3_close refuses to close a connection that still has statements, so they go first.
    for (Statement& s : statements_) {
      if (s.stmt) sqlite3_finalize(s.stmt);
      s.stmt = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
    // After the close, because SQLite goes on using its VFS until the connection is gone.
    vfs_.reset();
    in_transaction_ = false;
    capture_ = {};
  }

  // A store opened for reading whose file does not exist or was never set up counts as open,
  // though it has no connection.
  bool open() const { return db_ != nullptr || empty_for_reading_; }
  void set_empty_for_reading(bool on) { empty_for_reading_ = on; }
  sqlite3* db() const { return db_; }

  void Attach(CardFile& cards) {
    cards_ = &cards;
    cards.SetCommitParticipant(this);
  }

  // ---- Reading ----
  std::optional<StoredContact> One(Sql sql, const std::function<void(sqlite3_stmt*)>& bind) {
    if (db_ == nullptr) return std::nullopt;
    Query q(*this, sql);
    bind(q.stmt());
    if (!q.Step()) return std::nullopt;
    return Load(q.stmt());
  }

  std::vector<RecordNumber> Records(Sql sql, const std::function<void(sqlite3_stmt*)>& bind) {
    std::vector<RecordNumber> out;
    if (db_ == nullptr) return out;
    Query q(*this, sql);
    bind(q.stmt());
    while (q.Step()) out.push_back(static_cast<RecordNumber>(sqlite3_column_int64(q.stmt(), 0)));
    return out;
  }

  // The visitor returns false to stop early. It may call the reading methods again, since Query
  // prepares a second statement when the shared one is busy. The inner block ends the query before
  // the status is taken, so a failure in any row read is in the result.
  Status ForEach(const std::function<bool(const StoredContact&)>& visit, bool with_deleted) {
    if (db_ == nullptr) return TakeReadError();
    {
      Query q(*this, with_deleted ? kAllWithDeleted : kAll);
      while (q.Step())
        if (!visit(Load(q.stmt()))) break;
    }
    return TakeReadError();
  }

  std::int64_t Count() {
    if (db_ == nullptr) return 0;
    Query q(*this, kCount);
    return q.Step() ? sqlite3_column_int64(q.stmt(), 0) : 0;
  }

  // A name without a row gives nullopt, which differs from a stored empty value.
  std::optional<std::string> Setting(std::string_view name) {
    if (db_ == nullptr) return std::nullopt;
    Query q(*this, kGetSetting);
    BindText(q.stmt(), 1, name);
    if (!q.Step()) return std::nullopt;
    return ColumnBytes(q.stmt(), 0);
  }

  // ---- Changing ----
  void Put(const StoredContact& stored) {
    if (!Writable()) return;
    if (stored.contact.uid.empty()) {
      Fail(Status::Kind::kFailed, "a contact without a UID cannot be stored");
      return;
    }
    Write([&] {
      // Capturing must come before PutRows, which overwrites the row of this UID and deletes
      // another contact that holds the record. A stored contact with no card passes an empty
      // image, which leaves the card stored by the change unknown.
      if (capturing()) {
        CaptureUid(stored.contact.uid);
        if (stored.record != 0) CaptureRecord(stored.record, stored.card, false);
      }
      PutRows(stored);
    });
  }

  // Without a vdir file the contact goes entirely. With one it stays at record 0, keeping its file
  // name and hashes, so that the vdir file can still be matched to it.
  void RemoveRecord(RecordNumber r) {
    if (!Writable() || r == 0) return;
    Write([&] {
      // Captured even when no contact holds the record: that the card is gone still tells
      // ReachedCards whether the change got to the card file.
      if (capturing()) CaptureRecord(r, std::nullopt, true);
      std::int64_t id = 0;
      std::string vdir_file;
      {
        Query q(*this, kIdByRecord);
        sqlite3_bind_int64(q.stmt(), 1, r);
        if (!q.Step()) return;
        id = sqlite3_column_int64(q.stmt(), 0);
        vdir_file = ColumnBytes(q.stmt(), 2);
      }
      if (vdir_file.empty()) {
        DeleteRows(id);
      } else {
        Run(kMarkDeleted, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
        // The search row carries its own copy of the record number, so if it stayed, Search would
        // go on returning the deleted record.
        Run(kDeleteSearch, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
      }
    });
  }

  // Deletes the contact with its child rows, even one that has a vdir file. An unknown UID gives
  // id 0 and deletes nothing, but it is still captured.
  void RemoveUid(std::string_view uid) {
    if (!Writable()) return;
    Write([&] {
      if (capturing()) CaptureUid(std::string(uid));
      const std::int64_t id = IdOfUid(uid);
      if (id != 0) DeleteRows(id);
    });
  }

  void SetVdir(std::string_view vdir) {
    if (!Writable()) return;
    Write([&] {
      // Only the first call of a change captures; a second would take the value set by the first
      // for the one before the change.
      if (capturing() && !capture_.undo.vdir_captured) {
        capture_.undo.vdir_captured = true;
        capture_.undo.vdir_before = Setting(kVdirSetting).value_or(std::string());
      }
      PutSetting(kVdirSetting, vdir);
    });
  }

  // Hands out the first failure recorded since the last call and clears it, so each is reported
  // once.
  Status TakeError() {
    Status s = std::move(error_);
    error_ = {};
    return s;
  }

  // ---- Taking part in the card file's commits ----
  void BeforeCardCommit(bool journaled) override {
    if (!in_transaction_) return;
    CommitTransaction(journaled);
  }

  // Without an active capture there is no undo record from this change: it was not journaled,
  // wrote nothing here, or was rolled back.
  void AfterCardCommit() override {
    if (capture_.active) {
      // The card file holds the change: its undo is no longer wanted, and goes with the next
      // transaction (or at the close).
      capture_ = {};
      undo_to_drop_ = true;
    }
  }

  // At the open: a commit the last run made here and not in the card file is undone.
  Status Recover(CardFile& cards) {
    const std::optional<std::string> undo = Setting(kUndoSetting);
    // No record is the usual case after a proper close. A failed read also ends here, and
    // TakeReadError then returns its error instead of success.
    if (!undo) return TakeReadError();
    UndoRecord record;
    if (!DecodeUndo(*undo, record)) return {Status::Kind::kBadData, path_ + ": the record of the last commit is damaged"};
    bool apply = false;
    const Status read = cards.CatchFileErrors([&] { apply = !ReachedCards(cards, record); });
    // When the cards cannot be read nothing is decided: the undo record stays in the store
    // untouched.
    if (!read.ok()) return read;
    failed_ = false;
    Exec("PRAGMA synchronous = FULL");
    if (!Exec("BEGIN IMMEDIATE")) return TakeError();
    // The record is deleted in either case. When the cards hold the change, the rows are right as
    // they are and only the record goes.
    if (apply) ApplyUndo(record);
    DeleteSetting(kUndoSetting);
    Finish(false);
    return TakeError();
  }

  void set_path(std::string path) { path_ = std::move(path); }

 private:
  static constexpr std::string_view kVdirSetting = "vdir";
  // With SQLite's default page of 4096 bytes, 128 pages are 524288 bytes, the half megabyte
  // Prepare speaks of.
  static constexpr int kCheckpointPages = 128;
  static constexpr std::string_view kUndoSetting = "undo";

  // One slot of statements_: stmt is null until the first use, and busy is true while a Query
  // holds it.
  struct Statement {
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
  };

  // One use of a prepared statement: reset and its bindings cleared when done. A statement in
  // use already (a visitor of ForEach reading again) is prepared afresh for the nested use.
  class Query {
   public:
    // Takes the shared statement when it is free. On first use the one prepared here becomes the
    // shared one; when the shared one is busy, the new one belongs to this Query alone and shared_
    // stays null, which tells the destructor to finalize it.
    Query(Impl& impl, Sql sql) : impl_(impl) {
      Statement& s = impl.statements_[sql];
      if (s.stmt != nullptr && !s.busy) {
        shared_ = &s;
        s.busy = true;
        stmt_ = s.stmt;
      } else {
        if (sqlite3_prepare_v3(impl.db_, SqlTexts()[sql].c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
          impl.FailFromDb(Status::Kind::kReadFailed);
        if (s.stmt == nullptr && stmt_ != nullptr) {
          s.stmt = stmt_;
          s.busy = true;
          shared_ = &s;
        }
      }
    }
    ~Query() {
      if (stmt_ == nullptr) return;
      if (shared_ != nullptr) {
        // A SELECT left without a reset would keep its read transaction open, and its old bindings
        // would show through in the next use.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        shared_->busy = false;
      } else {
        sqlite3_finalize(stmt_);
      }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    sqlite3_stmt* stmt() const { return stmt_; }
    // True with a row; false at the end or on a failure (recorded).
    bool Step() {
      if (stmt_ == nullptr) return false;
      const int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) impl_.FailFromDb(impl_.read_only_ ? Status::Kind::kReadFailed : Status::Kind::kWriteFailed);
      return false;
    }

   private:
    Impl& impl_;
    Statement* shared_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
  };

  // Checks that the file is a contact store of a known schema, then sets up the connection and, in
  // a new file, the tables. The schema number lives in SQLite's user_version, which is 0 in a file
  // where it was never set.
  Status Prepare(const std::string& path) {
    path_ = path;
    const int version = UserVersion();
    if (version < 0) return DbStatus(Status::Kind::kBadData);
    if (version > ContactStore::kSchemaVersion)
      return {Status::Kind::kBadData, path + ": made by a later version of the program (schema " +
                                          std::to_string(version) + ")"};
    int tables = 0;
    // Version 0 with tables means some other database; it is refused rather than given this
    // schema. Version 0 without tables is a new file.
    if (version == 0) {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &s, nullptr) == SQLITE_OK &&
          sqlite3_step(s) == SQLITE_ROW)
        tables = sqlite3_column_int(s, 0);
      sqlite3_finalize(s);
      if (tables != 0) return {Status::Kind::kBadData, path + ": not a contact store"};
    }
    // A reader leaves before the settings and the schema below, so it changes nothing in the file.
    if (read_only_) {
      if (version == 0) empty_for_reading_ = true;  // never made: nothing stored
      return {};
    }
    if (!Exec("PRAGMA journal_mode = WAL")) return DbStatus(Status::Kind::kOpenFailed);
    Exec("PRAGMA synchronous = FULL");
    // The log copied into the file once it holds this many pages: a commit that does it writes
    // at most half a megabyte more; a batch of an import brings it there by itself.
    Exec("PRAGMA wal_autocheckpoint = " + std::to_string(kCheckpointPages));
    // Deleted rows zeroed where their pages are written anyway; freed pages not written again.
    Exec("PRAGMA secure_delete = FAST");
    if (version == 0) {
      // BEGIN IMMEDIATE takes the write lock, so the version read next can no longer change.
      // Tables, version number and commit form one transaction: a crash in between leaves an empty
      // file of version 0, which the next opening sets up anew.
      if (!Exec("BEGIN IMMEDIATE")) return DbStatus(Status::Kind::kOpenFailed);
      if (UserVersion() != 0) {  // made meanwhile by another opening
        Exec("COMMIT");
        error_ = {};
        // Starts over so that the version the other opening wrote goes through the same checks. It
        // is no longer 0, so this branch is not entered again.
        return Prepare(path);
      }
      if (!Exec(kSchema) || !Exec("PRAGMA user_version = " + std::to_string(ContactStore::kSchemaVersion)) ||
          !Exec("COMMIT")) {
        // Taken before the ROLLBACK, which would replace SQLite's last error with its own result.
        Status st = DbStatus(Status::Kind::kCreateFailed);
        Exec("ROLLBACK");
        error_ = {};
        return st;
      }
      // SQLite syncs the folder for the log it makes, not for the file itself.
      if (const int error = SyncFolderOf(path); error != 0)
        return {Status::Kind::kCreateFailed, path + ": " + std::strerror(error), error};
    }
    // The outcome of the opening is given by the return value; error_ starts clean for the calls
    // that follow.
    error_ = {};
    return {};
  }

  // PRAGMA user_version; -1 when the file cannot be read as a database.
  int UserVersion() {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) != SQLITE_OK) return -1;
    const int rc = sqlite3_step(s);
    const int version = rc == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return version;
  }

  // 0, or the system's error number.
  int SyncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    const std::string name = folder.empty() ? "." : folder;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    if (error == 0 && vfs_) vfs_->recorder().SyncedFolder(name);
    return error;
  }

  // The low byte is the primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xFF is 11,
  // SQLITE_CORRUPT. A damaged file is thus reported as bad data whatever kind the caller gave. It
  // reads the connection's last error, so no other SQLite call may come between the failure and
  // this one.
  Status DbStatus(Status::Kind kind) const {
    const int rc = sqlite3_errcode(db_);
    if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB) kind = Status::Kind::kBadData;
    return {kind, path_ + ": " + sqlite3_errmsg(db_)};
  }

  // Keeps an error already recorded, since later ones are often its consequences.
  void Fail(Status::Kind kind, std::string message) {
    if (error_.ok()) error_ = Status{kind, path_ + ": " + message};
  }
  // Unlike Fail, this dooms the open transaction: Write and Run skip their work from here on and
  // Finish rolls back.
  void FailFromDb(Status::Kind kind) {
    if (error_.ok()) error_ = DbStatus(kind);
    failed_ = true;
  }
  Status TakeReadError() { return TakeError(); }

  bool Exec(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
      FailFromDb(Status::Kind::kWriteFailed);
      return false;
    }
    return true;
  }

  bool Writable() {
    if (db_ == nullptr || read_only_) {
      Fail(Status::Kind::kWriteFailed, "the contact store is not open for changes");
      return false;
    }
    return true;
  }

  bool capturing() const { return capture_.active; }

  // A write: inside a change of the card file, part of the change's transaction (begun by the
  // first write); else a transaction of its own.
  void Write(const std::function<void()>& body) {
    const bool in_change = cards_ != nullptr && cards_->in_change();
    if (in_change && !in_transaction_) BeginTransaction(cards_->journaled());
    if (in_transaction_) {  // a change's, or one pending from a change that was not committed
      if (!failed_) body();  // else rolled back at the commit
      return;
    }
    failed_ = false;
    if (!Exec("BEGIN IMMEDIATE")) return;
    DropUndoIfDue();
    body();
    Finish(false);
  }

  // The synchronous setting comes before BEGIN, as SQLite refuses to change it inside a
  // transaction. A journaled change needs FULL, so that its commit is on disk before the cards are
  // written.
  void BeginTransaction(bool journaled) {
    failed_ = false;
    Exec(journaled ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
    // Set even if BEGIN then fails: failed_ makes the later writes of the change do nothing, and
    // the commit call clears both flags for the next change.
    in_transaction_ = true;
    if (!Exec("BEGIN IMMEDIATE")) return;
    DropUndoIfDue();
    // The captured rows are not emptied here. Those of a commit still waiting for AfterCardCommit
    // stay, and the next undo record covers them as well.
    if (journaled) capture_.active = true;
  }

  // The undo record of a commit the card file now holds, deleted in the transaction begun.
  void DropUndoIfDue() {
    if (!undo_to_drop_) return;
    DeleteSetting(kUndoSetting);
    dropping_ = true;
  }

  // The open transaction committed, or rolled back when one of its writes failed; false then.
  bool Finish(bool with_undo) {
    // Written in the same transaction as the rows, so the store cannot hold the change without its
    // undo. It comes after DropUndoIfDue has run, so it is not the new record that gets deleted.
    if (!failed_ && with_undo) PutSetting(kUndoSetting, EncodeUndo(capture_.undo));
    const bool ok = !failed_ && Exec("COMMIT");
    // Some errors make SQLite roll back by itself, and a failed BEGIN opened nothing; autocommit
    // is then on again and a ROLLBACK would only fail.
    if (!ok && sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
    if (ok && dropping_) undo_to_drop_ = false;
    dropping_ = false;
    failed_ = false;
    return ok;
  }

  // The transaction of a change committed, with (journaled) what undoes it: made durable
  // before the card file writes anything of the change.
  void CommitTransaction(bool journaled) {
    in_transaction_ = false;
    // After a rollback the store holds nothing of this change, so there is nothing to undo and the
    // captured rows are dropped. After a commit they stay until AfterCardCommit.
    if (!Finish(journaled && capture_.active)) capture_ = {};
    // Back to FULL for writes outside a change, which commit on their own. It has to follow the
    // commit, since the setting cannot change inside a transaction.
    Exec("PRAGMA synchronous = FULL");
  }

  // ---- Undo records ----
  void CaptureUid(const std::string& uid) {
    if (!capture_.undo.uids.insert(uid).second) return;
    std::optional<StoredContact> before = One(kByUid, [&](sqlite3_stmt* s) { BindText(s, 1, uid); });
    if (before) Keep(std::move(*before));
  }

  // The image before is taken once, at the first touch, while the image after follows the last
  // one. A record put with card A, then with card B, ends with the hash of B; removed after that,
  // it ends with removed set and no hash.
  void CaptureRecord(RecordNumber r, const std::optional<CardRecord>& after, bool removed) {
    auto [it, first] = capture_.undo.images.try_emplace(r);
    UndoRecord::Images& images = it->second;
    if (first) {
      std::optional<StoredContact> before = One(kByRecord, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, r); });
      if (before) {
        if (before->card) images.before = CardHash(*before->card);
        // The holder of the record may be deleted or moved by a contact with another UID, so its
        // UID is listed too and its rows are kept for the undo.
        capture_.undo.uids.insert(before->contact.uid);
        Keep(std::move(*before));
      }
    }
    images.removed = removed;
    images.after.reset();
    if (!removed && after) images.after = CardHash(*after);
  }

  // One contact can be reached both by its UID and by its record; the kept set lets it into
  // previous once, with its earliest state.
  void Keep(StoredContact before) {
    if (!capture_.kept.insert(before.contact.uid).second) return;
    capture_.undo.previous.push_back(std::move(before));
  }

  // True when the card file holds the change the undo record belongs to: a card at one of its
  // records is the one it stored (by the images' hashes), or none tells either way (the change
  // stored no card that differs from the one before). A card that is not the one the change
  // stored says it never got there, whatever the store saw before: that image may be of an
  // older state of the card (a tag set without the store, a card never seen).
  static bool ReachedCards(CardFile& cards, const UndoRecord& record) {
    int reached = 0, not_reached = 0;
    for (const auto& [r, images] : record.images) {
      if (!images.removed && !images.after) continue;  // nothing known of the card it stored
      CardRecord now;
      now.TagMark = 0xFF;  // stays so when r is not in use
      cards.PeekCard(r, now);
      const bool in_use = now.TagMark != 0xFF;
      const bool as_after = images.removed ? !in_use : (in_use && CardHash(now) == *images.after);
      if (!as_after) ++not_reached;
      else if (images.removed || images.before != images.after) ++reached;
    }
    return !(not_reached > 0 && reached == 0);
  }

  void ApplyUndo(const UndoRecord& record) {
    // A set, because one contact may turn up both by UID and by record. The ids are collected
    // first, and all rows are deleted before any are put back, so no restored contact meets a row
    // of the change that holds its record. Contacts the change created are not in previous and so
    // disappear.
    std::set<std::int64_t> ids;
    for (const std::string& uid : record.uids)
      if (const std::int64_t id = IdOfUid(uid)) ids.insert(id);
    for (const auto& [r, images] : record.images) {
      Query q(*this, kIdByRecord);
      sqlite3_bind_int64(q.stmt(), 1, r);
      if (q.Step()) ids.insert(sqlite3_column_int64(q.stmt(), 0));
    }
    for (std::int64_t id : ids) DeleteRows(id);
    for (const StoredContact& before : record.previous) PutRows(before);
    if (record.vdir_captured) PutSetting(kVdirSetting, record.vdir_before);
  }

  // ---- Rows ----
  std::int64_t IdOfUid(std::string_view uid) {
    Query q(*this, kIdByUid);
    BindText(q.stmt(), 1, uid);
    return q.Step() ? sqlite3_column_int64(q.stmt(), 0) : 0;
  }

  // Replaces all that is stored for the contact's UID, or adds it. It must run inside a
  // transaction, since the rows of one contact are spread over several tables. After a failed
  // statement the later ones do nothing, because Run checks failed_.
  void PutRows(const StoredContact& stored) {
    const Contact& c = stored.contact;
    std::int64_t id = IdOfUid(c.uid);
    if (stored.record != 0) {
      std::int64_t holder = 0;
      {
        Query q(*this, kIdByRecord);
        sqlite3_bind_int64(q.stmt(), 1, stored.record);
        if (q.Step()) holder = sqlite3_column_int64(q.stmt(), 0);
      }
      // A record belongs to one contact, which the index contact_record enforces. If uid a holds
      // record 7 and uid b is put at 7, a is deleted first; otherwise the insert or update of b
      // would fail.
      if (holder != 0 && holder != id) DeleteRows(holder);
    }
    // Binds parameters 1 to 21, the same in the insert and the update; the update adds the id as
    // 22.
    auto bind_contact = [&](sqlite3_stmt* s) {
      BindText(s, 1, c.uid);
      sqlite3_bind_int64(s, 2, stored.record);
      int i = 3;
      for (const std::string* t : {&c.revision, &c.kind, &c.formatted_name, &c.given_name, &c.family_name,
                                   &c.additional_names, &c.honorific_prefix, &c.honorific_suffix, &c.nickname,
                                   &c.organization, &c.department, &c.title, &c.birthday, &c.anniversary, &c.notes})
        BindText(s, i++, *t);
      if (stored.card) {
        const CardRecord::Bytes bytes = stored.card->ToBytes();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed as the array ends with
        // this block, before the statement runs.
        sqlite3_bind_blob(s, 18, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(s, 18);
      }
      BindText(s, 19, stored.vdir.file);
      // SQLite integers are signed, so a hash with its top bit set is stored as a negative number;
      // the cast back in Load gives the same 64 bits.
      sqlite3_bind_int64(s, 20, static_cast<std::int64_t>(stored.vdir.local_hash));
      sqlite3_bind_int64(s, 21, static_cast<std::int64_t>(stored.vdir.remote_hash));
    };
    if (id != 0) {
      Run(kUpdateContact, [&](sqlite3_stmt* s) {
        bind_contact(s);
        sqlite3_bind_int64(s, 22, id);
      });
      // An update keeps the contact's id, so its old child rows would collide with the new ones at
      // the same position, and a list that got shorter would keep its tail.
      DeleteChildren(id);
    } else {
      if (!Run(kInsertContact, bind_contact)) return;
      // Read right after the insert, before the insert into search can replace it.
      id = sqlite3_last_insert_rowid(db_);
    }
    int position = 0;
    for (const ContactEmail& e : c.emails)
      Run(kInsertEmail, [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int(s, 2, position++);
        BindText(s, 3, e.address);
        BindText(s, 4, LowerAscii(e.address));
        BindText(s, 5, e.type);
        sqlite3_bind_int(s, 6, e.pref);
      });
    position = 0;
    for (const ContactPhone& p : c.phones)
      Run(kInsertPhone, [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int(s, 2, position++);
        BindText(s, 3, p.text);
        BindText(s, 4, p.international);
        BindText(s, 5, DigitsOf(p.text));
        BindText(s, 6, p.type);
        sqlite3_bind_int(s, 7, p.pref);
      });
    position = 0;
    for (const ContactAddress& a : c.addresses)
      Run(kInsertAddress, [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int(s, 2, position++);
        BindText(s, 3, a.type);
        sqlite3_bind_int(s, 4, a.pref);
        int i = 5;
        for (const std::string* t : {&a.po_box, &a.extended, &a.street, &a.locality, &a.region, &a.postcode,
                                     &a.country, &a.label})
          BindText(s, i++, *t);
      });
    // Positions start at 0 for each kind, as the key holds contact, kind and position. The kind
    // names below are matched literally in Load, which skips a kind it does not know.
    auto put_list = [&](std::string_view kind, const std::vector<std::string>& texts) {
      int at = 0;
      for (const std::string& text : texts)
        Run(kInsertList, [&](sqlite3_stmt* s) {
          sqlite3_bind_int64(s, 1, id);
          BindText(s, 2, kind);
          sqlite3_bind_int(s, 3, at++);
          BindText(s, 4, text);
        });
    };
    put_list("category", c.categories);
    put_list("extra", c.extra);
    put_list("member", c.members);
    put_list("url", c.urls);
    for (const auto& original : c.originals)
      Run(kInsertOriginal, [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, id);
        BindText(s, 2, original.first);
        BindText(s, 3, original.second);
      });
    if (stored.record != 0) {
      Run(kPutSearch, [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, stored.record);
        BindText(s, 3, SearchTextOf(stored));
        BindText(s, 4, DigitsTextOf(stored));
      });
    } else {
      // A contact stored without a card must not be found by Search, so a search row left from
      // when it had one is removed.
      Run(kDeleteSearch, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
    }
  }

  void DeleteChildren(std::int64_t id) {
    for (Sql sql : {kDeleteEmails, kDeletePhones, kDeleteAddresses, kDeleteLists, kDeleteOriginals})
      Run(sql, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
  }

  // Removes a contact from every table that holds its id. The schema declares no foreign keys, so
  // a new child table has to be added here or in DeleteChildren by hand.
  void DeleteRows(std::int64_t id) {
    DeleteChildren(id);
    Run(kDeleteSearch, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
    Run(kDeleteContact, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); });
  }

  void PutSetting(std::string_view name, std::string_view value) {
    Run(kPutSetting, [&](sqlite3_stmt* s) {
      BindText(s, 1, name);
      sqlite3_bind_blob(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
  }
  void DeleteSetting(std::string_view name) {
    Run(kDeleteSetting, [&](sqlite3_stmt* s) { BindText(s, 1, name); });
  }

  // A statement that changes rows, run once; false on a failure (recorded).
  bool Run(Sql sql, const std::function<void(sqlite3_stmt*)>& bind) {
    if (failed_) return false;
    Query q(*this, sql);
    if (q.stmt() == nullptr) return false;
    bind(q.stmt());
    const int rc = sqlite3_step(q.stmt());
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    FailFromDb(Status::Kind::kWriteFailed);
    return false;
  }

  // Copies the text, so a temporary such as the result of LowerAscii may be passed.
  static void BindText(sqlite3_stmt* s, int i, std::string_view text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  static std::string ColumnBytes(sqlite3_stmt* s, int i) {
    // SQLite gives a null pointer for a zero-length value as well as for NULL; both become an
    // empty string.
    const void* data = sqlite3_column_blob(s, i);
    const int n = sqlite3_column_bytes(s, i);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<std::size_t>(n));
  }

  // The contact of the row `s` stands on (columns kContactColumns), with its child rows.
  StoredContact Load(sqlite3_stmt* s) {
    StoredContact out;
    Contact& c = out.contact;
    const std::int64_t id = sqlite3_column_int64(s, 0);
    c.uid = ColumnBytes(s, 1);
    out.record = static_cast<RecordNumber>(sqlite3_column_int64(s, 2));
    int i = 3;
    for (std::string* t : {&c.revision, &c.kind, &c.formatted_name, &c.given_name, &c.family_name,
                           &c.additional_names, &c.honorific_prefix, &c.honorific_suffix, &c.nickname,
                           &c.organization, &c.department, &c.title, &c.birthday, &c.anniversary, &c.notes})
      *t = ColumnBytes(s, i++);
    // A blob of any other size is treated as no card, since FromBytes is given only a pointer and
    // no length.
    if (sqlite3_column_type(s, 18) == SQLITE_BLOB && sqlite3_column_bytes(s, 18) == int(kCardRecordSize))
      out.card = CardRecord::FromBytes(static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 18)));
    out.vdir.file = ColumnBytes(s, 19);
    out.vdir.local_hash = static_cast<std::uint64_t>(sqlite3_column_int64(s, 20));
    out.vdir.remote_hash = static_cast<std::uint64_t>(sqlite3_column_int64(s, 21));
    {
      Query q(*this, kEmailsOf);
      sqlite3_bind_int64(q.stmt(), 1, id);
      while (q.Step())
        c.emails.push_back({ColumnBytes(q.stmt(), 0), ColumnBytes(q.stmt(), 1), sqlite3_column_int(q.stmt(), 2)});
    }
    {
      Query q(*this, kPhonesOf);
      sqlite3_bind_int64(q.stmt(), 1, id);
      while (q.Step())
        c.phones.push_back({ColumnBytes(q.stmt(), 0), ColumnBytes(q.stmt(), 1), ColumnBytes(q.stmt(), 2),
                            sqlite3_column_int(q.stmt(), 3)});
    }
    {
      Query q(*this, kAddressesOf);
      sqlite3_bind_int64(q.stmt(), 1, id);
      while (q.Step()) {
        ContactAddress a;
        a.type = ColumnBytes(q.stmt(), 0);
        a.pref = sqlite3_column_int(q.stmt(), 1);
        int k = 2;
        for (std::string* t : {&a.po_box, &a.extended, &a.street, &a.locality, &a.region, &a.postcode, &a.country,
                               &a.label})
          *t = ColumnBytes(q.stmt(), k++);
        c.addresses.push_back(std::move(a));
      }
    }
    {
      Query q(*this, kListsOf);
      sqlite3_bind_int64(q.stmt(), 1, id);
      while (q.Step()) {
        const std::string kind = ColumnBytes(q.stmt(), 0);
        std::string text = ColumnBytes(q.stmt(), 1);
        if (kind == "category") c.categories.push_back(std::move(text));
        else if (kind == "extra") c.extra.push_back(std::move(text));
        else if (kind == "member") c.members.push_back(std::move(text));
        else if (kind == "url") c.urls.push_back(std::move(text));
      }
    }
    {
      Query q(*this, kOriginalsOf);
      sqlite3_bind_int64(q.stmt(), 1, id);
      while (q.Step()) c.originals.emplace(ColumnBytes(q.stmt(), 0), ColumnBytes(q.stmt(), 1));
    }
    return out;
  }

  // Collects what undoes the running change; emptied when the card file confirms it, when the
  // transaction is rolled back, and at the close.
  struct Capture {
    bool active = false;  // a journaled change's transaction is open, or not yet in the card file
    UndoRecord undo;
    std::set<std::string> kept;  // the uids of undo.previous
  };

  std::unique_ptr<RecordedVfs> vfs_;  // with a file recorder (tests): SQLite's changes told to it
  sqlite3* db_ = nullptr;
  std::string path_;
  bool read_only_ = false;
  bool empty_for_reading_ = false;
  // Not owned; null until Attach and in a store opened for reading, where no write is part of a
  // change.
  CardFile* cards_ = nullptr;
  std::array<Statement, kSqlCount> statements_{};
  bool in_transaction_ = false;
  bool failed_ = false;       // a write of the open transaction failed: it is rolled back
  bool undo_to_drop_ = false;  // the undo record in the file is of a commit the card file holds
  bool dropping_ = false;      // the open transaction deletes it
  Capture capture_;
  // The first failure since the last TakeError; reads and writes share it.
  Status error_;
};

ContactStore::ContactStore(std::string folder) : folder_(std::move(folder)) {
  // An empty folder gives the bare file name, which means the current directory.
  path_ = folder_.empty() ? std::string(kContactStoreFile) : (std::filesystem::path(folder_) / kContactStoreFile).string();
}

ContactStore::~ContactStore() { Close(); }

// The close comes first so that an earlier connection settles its transaction before the file is
// opened again. On a failure impl_ is reset and the store stays closed.
Status ContactStore::Open(CardFile& cards) {
  Close();
  impl_ = std::make_unique<Impl>();
  Status s = impl_->OpenFile(path_, false, cards.file_recorder());
  if (!s.ok()) {
    impl_.reset();
    return s;
  }
  s = impl_->Recover(cards);
  if (!s.ok()) {
    impl_.reset();
    return s;
  }
  // Attached after Recover has succeeded. When Recover fails, the close therefore finds no card
  // file and leaves the undo record for the next opening.
  impl_->Attach(cards);
  return {};
}

// Takes no card file, so an undo record in the store is not acted on: until the next Open, the
// rows read may be those of a commit the cards do not hold.
Status ContactStore::OpenForReading() {
  Close();
  impl_ = std::make_unique<Impl>();
  Status s = impl_->OpenFile(path_, true, nullptr);
  if (!s.ok()) {
    impl_.reset();
    return s;
  }
  if (impl_->db() == nullptr) impl_->set_empty_for_reading(true);
  return {};
}

void ContactStore::Close() { impl_.reset(); }

bool ContactStore::is_open() const { return impl_ != nullptr && impl_->open(); }

std::optional<StoredContact> ContactStore::ForRecord(RecordNumber r) {
  // Record 0 marks a contact without a card, so it is not a record to look up.
  if (!impl_ || r == 0) return std::nullopt;
  return impl_->One(kByRecord, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, r); });
}

std::optional<StoredContact> ContactStore::ForUid(std::string_view uid) {
  if (!impl_) return std::nullopt;
  return impl_->One(kByUid, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, uid.data(), static_cast<int>(uid.size()), SQLITE_TRANSIENT);
  });
}

std::vector<RecordNumber> ContactStore::RecordsWithEmail(std::string_view address) {
  if (!impl_) return {};
  const std::string lower = LowerAscii(address);
  return impl_->Records(kRecordsWithEmail, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, lower.data(), static_cast<int>(lower.size()), SQLITE_TRANSIENT);
  });
}

// The terms must already be in the stored form: text folded as FoldText does it, and digits alone.
// Each is looked for as a substring, and with both empty the result is empty.
std::vector<RecordNumber> ContactStore::Search(std::string_view folded, std::string_view digits) {
  if (!impl_ || (folded.empty() && digits.empty())) return {};
  return impl_->Records(kSearch, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 1, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, digits.data(), static_cast<int>(digits.size()), SQLITE_TRANSIENT);
  });
}

Status ContactStore::ForEach(const std::function<bool(const StoredContact&)>& visit, bool with_deleted) {
  // With no store open this reports an error, whereas the other readers simply return nothing.
  if (!impl_) return {Status::Kind::kFailed, path_ + ": the contact store is not open"};
  return impl_->ForEach(visit, with_deleted);
}

std::int64_t ContactStore::Count() { return impl_ ? impl_->Count() : 0; }

void ContactStore::Put(const StoredContact& contact) {
  if (impl_) impl_->Put(contact);
}

void ContactStore::RemoveRecord(RecordNumber r) {
  if (impl_) impl_->RemoveRecord(r);
}

void ContactStore::RemoveUid(std::string_view uid) {
  if (impl_) impl_->RemoveUid(uid);
}

std::string ContactStore::Vdir() { return impl_ ? impl_->Setting("vdir").value_or(std::string()) : std::string(); }

void ContactStore::SetVdir(std::string_view vdir) {
  if (impl_) impl_->SetVdir(vdir);
}

Status ContactStore::TakeError() { return impl_ ? impl_->TakeError() : Status{}; }

}  // namespace qb
