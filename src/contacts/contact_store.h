// ContactStore: the contact store, "contacts.db" beside card.dat, in SQLite. For every card it
// holds the card's contact (contacts/contact.h): its UID and revision, the original texts of the
// members the card shortened, and everything the card has no member for; the card as the store
// last saw it, so that a change of the card made elsewhere is seen; and the card's state in the
// vdir it was last exported to or synced with. Versions of the program that do not know the file
// leave it alone; one that changes cards without it is caught up with by the caller
// (formats/contact_keeper.h) when the store is next opened.
//
// Changes are made inside the card file's changes (CardFile::Change, each batch of
// CardFile::Batches): the writes of one change are one SQLite transaction. During a run (the
// card file's journal), it is committed durably, together with an undo record (the rows it
// replaced), just before the card file writes anything of the change (CardCommitParticipant);
// once the card file holds the change, the undo record goes with the next transaction. Open
// finds an undo record left by a crash between the two commits and applies it when the card
// file did not reach the change (the cards at the change's records are not the ones it stored),
// else drops it: every e-mail stays with the card it belongs to, none goes to another. Without
// a run, a change's transaction is committed when the change is. Outside a change, each write
// is a transaction of its own.
//
// File: SQLite 3, journal_mode=WAL (contacts.db-wal, contacts.db-shm beside it while open; the
// log copied into the file every 128 pages; secure_delete=FAST), PRAGMA user_version =
// kSchemaVersion. A file of a later version, or one holding other tables, is not opened
// (kBadData). The tables (created by kSchema in contact_store.cpp):
//
//   contact   id, uid (unique), record (the card's record number, unique when not 0; 0: the
//             card deleted while its vdir file is still to be removed), revision, kind, the
//             name parts, nickname, organization, department, title, birthday, anniversary,
//             notes, card (the 357 bytes of the card as last seen, NULL when never seen),
//             vdir_file, local_hash, remote_hash (the two hashes as signed 64-bit integers)
//   email     contact, position, address, lower (its ASCII lower-case form, indexed), type, pref
//   phone     contact, position, text, international, digits, type, pref
//   address   contact, position, type, pref, po_box, extended, street, locality, region,
//             postcode, country, label
//   lists     contact, kind ("category", "extra", "member", "url"), position, text
//   original  contact, member (CSV member name), text
//   search    contact, record, text (every text of the contact and of its card image, the
//             card's PC characters as UTF-8, each folded by FoldText, one a line), digits (the
//             digits of each phone, the card's phone included, one number a line); only for
//             contacts of a card (record not 0)
//   setting   name, value: "vdir" (the vdir the sync states refer to); "undo" (the undo
//             record of the last commit, contacts/contact_codec.h)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_list.h"
#include "cards/card_record.h"
#include "contacts/contact.h"
#include "platform/status.h"

namespace qb {

class CardFile;

inline constexpr std::string_view kContactStoreFile = "contacts.db";

// A card's state in the vdir of the last export or sync.
struct VdirState {
  std::string file;                // its file's name in the vdir ("UID.vcf"), empty when never there
  std::uint64_t local_hash = 0;    // hash of the vCard as written or read at the last sync (0: none)
  std::uint64_t remote_hash = 0;   // hash of the vdir file's bytes as they were then (0: none)
  bool operator==(const VdirState&) const = default;
};

struct StoredContact {
  RecordNumber record = 0;  // 0: deleted, its vdir file still to be removed
  Contact contact;
  std::optional<CardRecord> card;  // the card as the store last saw it (none: never seen)
  VdirState vdir;
};

class ContactStore {
 public:
  static constexpr int kSchemaVersion = 1;

  // The store of the card file in `folder` (an absolute path, or "" for the current folder).
  explicit ContactStore(std::string folder);
  ~ContactStore();
  ContactStore(const ContactStore&) = delete;
  ContactStore& operator=(const ContactStore&) = delete;

  // Opens the file for changes made together with `cards` (which must outlive the store or be
  // closed with it), creating it when missing, and takes part in its commits from now on. A
  // commit the last run left half made is completed or undone, as the card file shows it went
  // (call after CardFile::BeginRun). kOpenFailed when it cannot be opened or made, kBadData
  // when it is damaged or of a later version.
  Status Open(CardFile& cards);
  // Opens the file for reading only (a command that only reads; the full-screen program may
  // hold the card file meanwhile). A missing file is an empty store.
  Status OpenForReading();
  // Leaves the card file's commits and closes the file.
  void Close();
  bool is_open() const;
  const std::string& path() const { return path_; }

  // ---- Reading ----
  std::optional<StoredContact> ForRecord(RecordNumber r);
  std::optional<StoredContact> ForUid(std::string_view uid);
  // The records of the contacts that have this e-mail address, letter case not minding.
  std::vector<RecordNumber> RecordsWithEmail(std::string_view address);
  // The records whose contact's folded text (names, company, e-mails, addresses, notes,
  // categories, the originals, the card's members; contacts/text_fold.h) holds `folded` (when
  // not empty), or whose phones' digits hold `digits` (when not empty), ascending. Nothing
  // when both are empty.
  std::vector<RecordNumber> Search(std::string_view folded, std::string_view digits = {});
  // Every contact, in record order (those of deleted cards last when `with_deleted`), read one
  // at a time: memory does not grow with their number. `visit` returns false to stop; it may
  // read the store meanwhile, not change it.
  Status ForEach(const std::function<bool(const StoredContact&)>& visit, bool with_deleted = false);
  // How many contacts have a card (those of deleted cards not counted).
  std::int64_t Count();

  // ---- Changing ----
  // Stores `contact` (matched by its UID; a contact holding the same record is replaced).
  void Put(const StoredContact& contact);
  // The contact of record r removed; kept as deleted (record 0) when it has a vdir file.
  void RemoveRecord(RecordNumber r);
  // The contact with that UID removed altogether.
  void RemoveUid(std::string_view uid);
  // The vdir the sync states refer to ("" for none).
  std::string Vdir();
  void SetVdir(std::string_view vdir);

  // The first failure of a write since the last call (writes inside a change report here, as
  // the card file's writes report through its store), ok when none. A transaction with a
  // failed write is rolled back whole: the store keeps what it held before the change, and the
  // card images tell the catch-up at the next opening which cards it missed.
  Status TakeError();

 private:
  class Impl;
  std::string folder_;
  std::string path_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qb
