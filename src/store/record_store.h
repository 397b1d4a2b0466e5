// RecordStore: the database engine under every file of the program, one object owning the
// open-file table, the page buffer pool and the random generator behind temporary names. Its
// operations name the file on every call, e.g. store.GetDataRecord(file, r, record) and
// store.AddToList(r, list). Nothing is returned on file failure: the I/O error report is shown
// on the ErrorConsole and ProgramAbort{0, ...} is thrown (see open_file_table.h).
//
// After construction: at most 1 file open, 256 page buffers, write-through off, the random
// generator seeded from the time of day. The program then sets 4 open files and sizes the pool
// from AvailableMemoryForBuffers(), through the card file (cards/card_file.h), the only code
// above the store that reaches it. Its parts (the table, the pool, the index engine) are its
// own: what the card file needs of them is a method here. The store's own tests look at the
// parts through RecordStoreParts (tests/support).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "store/bitmap.h"
#include "store/change_journal.h"
#include "store/data_file.h"
#include "store/error_console.h"
#include "store/file_error.h"
#include "store/file_set_check.h"
#include "store/index_ops.h"
#include "store/open_file_table.h"
#include "store/page_pool.h"
#include "store/record_list.h"
#include "store/text_file.h"
#include "store/use_counter.h"

namespace qb {

// Byte-for-byte record types (CardRecord, NotePadRecord, ...) may be passed as records.
template <typename T>
concept ByteRecord = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
                     std::has_unique_object_representations_v<T>;

class RecordStore {
 public:
  // How the work is done; none of it changes what the files hold.
  struct Settings {
    // Largest byte map IntersectLists builds; above it, it works without the map.
    std::size_t intersect_map_limit = kDefaultIntersectMapLimit;
    // Off: FillNewIndex inserts the pairs one by one (for tests comparing the two).
    bool build_indexes_in_memory = true;
    // The fill pool's page limit (BeginIndexFill); 0: from the available memory, at most 65,535.
    std::uint16_t fill_page_limit = 0;
  };

  explicit RecordStore(ErrorConsole* console = nullptr);
  RecordStore(ErrorConsole* console, std::uint32_t random_seed);
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  void set_console(ErrorConsole* console) { table_.set_console(console); }
  // For tests: told of every change made to the store's files (platform/file_recorder.h).
  void SetFileRecorder(FileRecorder* recorder) { table_.set_recorder(recorder); }

  // Memory to size the pool by: the platform's available memory, capped at
  // 25,000 + 65,535 × 512 bytes so that the page count derived from it fits 16 bits.
  static std::int32_t AvailableMemoryForBuffers();
  static constexpr std::int32_t kMemoryCap = 25000 + 65535 * 512;

  // ---- Open-file table and I/O error report ----
  void CloseFile(std::string_view name) { table_.CloseFile(name); }
  void OpenTextFile(std::string_view name, TextFile& handle) { table_.OpenTextFile(name, handle); }
  void RewriteTextFile(std::string_view name, TextFile& handle) { table_.RewriteTextFile(name, handle); }
  void SetMaxOpenFiles(std::uint8_t limit) { table_.SetMaxOpenFiles(limit); }
  // The files the store creates from now on take the permission bits of that file when it is
  // there (OpenFileTable::set_bits_like).
  void SetFileBitsLike(std::string_view name) { table_.set_bits_like(std::string(name)); }
  void CloseAllFiles() { table_.CloseAllFiles(); }
  void CheckFileOperation(std::string_view routine, std::string_view file, FileOperation op,
                          int error) {
    table_.CheckFileOperation(routine, file, op, error);
  }
  // Runs `operation` with its file failures (errors and damage) caught instead of reported:
  // the failure ends the operation and is returned; nothing is returned when it ran through.
  // The pages held of the failing file are dropped and the index engine forgets it, so that
  // nothing read from it before the failure is used again.
  std::optional<FileErrorReport> CatchFileErrors(const std::function<void()>& operation);

  // ---- Page buffer pool and store files ----
  void FlushAllBuffers() { pool_.FlushAllBuffers();
    if (fill_) fill_->pool.FlushAllBuffers();
  }
  void FlushFileBuffers(std::string_view name) { PoolFor(name).FlushFileBuffers(name); }

  // ---- Changes written as they are completed (page_pool.h, change_journal.h) ----
  // Synchronous (the default): each commit is on the disk before it returns (the journal
  // synced before the files are written, the files before the journal is cleared), and so is
  // each file replaced whole. Off: the order of the writes is the same, but nothing waits for
  // the disk; a crash of the program loses nothing committed, a power failure may.
  void SetSynchronous(bool on) {
    pool_.SetSynchronous(on);
    journal_.SetSynchronous(on);
  }
  bool synchronous() const { return pool_.synchronous(); }
  // Starts the journal of that name beside the files (permission bits taken from `like`);
  // true when it was there already, the last run not ended cleanly.
  bool BeginJournal(std::string_view name, std::string_view like) { return journal_.Begin(name, like); }
  // Writes again to the files a change the journal holds complete (synchronous: synced, then
  // the journal cleared and synced); true if there was one.
  bool ReplayJournal();
  // A clean end: the journal deleted (kept after a failed write, for the next start to see).
  // The pages of the files stop waiting for their commits.
  void EndJournal() {
    pool_.HoldChangesFor({});
    if (!pool_.writes_failed()) journal_.End();
  }
  // From now on the changed pages of these files reach them only through CommitChanges
  // (PagePool::HoldChangesFor); empty: as before.
  void HoldChangesFor(std::span<const std::string_view> files) { pool_.HoldChangesFor(files); }
  void CommitChanges(std::span<const std::string_view> files) { pool_.CommitChanges(files, &journal_); }
  void SyncFiles(std::span<const std::string_view> files) { pool_.SyncFiles(files); }
  // Each file `from` of the pairs, complete, takes the place of its `to`: written out, synced,
  // then each renamed into place, and the folder synced once (whether synchronous or not: a
  // file renamed into place before its bytes are on the disk may come back empty). The
  // journal's clearing is on the disk first, so that no change of the files before is ever
  // written over the new ones. The pages held and what the index engine knows of either name
  // are let go. Failures are reported (routine "ReplaceFiles") and do not return.
  struct Replacement {
    std::string_view from, to;
  };
  void ReplaceFiles(std::span<const Replacement> files);
  // (The index engine forgets what it knows of a file whose pages are dropped or replaced.)
  void DropFileBuffers(std::string_view name) {
    PoolFor(name).DropFileBuffers(name);
    EngineFor(name).Forget(name);
  }
  void SetMaxBufferPages(std::uint16_t limit) { pool_.SetMaxBufferPages(limit); }
  std::uint16_t max_buffer_pages() const { return pool_.max_buffer_pages(); }
  // Every changed page of the shared pool written and every buffer given up, their memory
  // returned to the system; the page limit stays, and pages are read again as they are used.
  // For a long piece of work that wants the memory for itself (the index rebuild, whose fills
  // have pools of their own). Only when pages are written changes, never the files' bytes:
  // the pages given up are unchanged ones, and the pool takes the same pages back as it goes.
  void EmptySharedPool();
  void SetWriteThrough(bool on) { pool_.SetWriteThrough(on); }
  bool FilePresent(std::string_view name) const { return pool_.FilePresent(name); }
  void EraseStoreFile(std::string_view name) {
    PoolFor(name).EraseStoreFile(name);
    EngineFor(name).Forget(name);
  }

  // ---- Record lists ----
  void AddToList(RecordNumber r, RecordList& list) { qb::AddToList(pool_, r, list); }
  void DeleteCurrentFromList(RecordList& list) { qb::DeleteCurrentFromList(pool_, list); }
  void DestroyList(RecordList& list) { qb::DestroyList(pool_, list); }
  RecordNumber FirstInList(RecordList& list) { return qb::FirstInList(pool_, list); }
  RecordNumber LastInList(RecordList& list) { return qb::LastInList(pool_, list); }
  RecordNumber NextInList(RecordList& list) { return qb::NextInList(pool_, list); }
  RecordNumber PrevInList(RecordList& list) { return qb::PrevInList(pool_, list); }
  void AppendToList(std::span<const RecordNumber> entries, RecordList& list) { qb::AppendToList(pool_, entries, list); }
  void EntriesOfList(const RecordList& list, std::vector<RecordNumber>& out) { qb::EntriesOfList(pool_, list, out); }
  std::int32_t PlaceInList(const RecordList& list, RecordNumber r) { return qb::PlaceInList(pool_, list, r); }
  void InsertIntoList(RecordNumber r, std::int32_t place, RecordList& list) {
    qb::InsertIntoList(pool_, r, place, list);
  }
  void CopyList(const RecordList& source, RecordList& destination) {
    qb::CopyList(pool_, source, destination);
  }
  void IntersectLists(const RecordList& a, const RecordList& b, RecordList& c) {
    qb::IntersectLists(pool_, a, b, c, settings_.intersect_map_limit);
  }

  // ---- Data files and the bitmap ----
  void CreateDataFile(std::string_view name, std::uint16_t record_length) {
    qb::CreateDataFile(PoolFor(name), name, record_length);
  }
  RecordNumber AddDataRecord(std::string_view name, std::span<const std::uint8_t> record) {
    return qb::AddDataRecord(PoolFor(name), name, record);
  }
  void GetDataRecord(std::string_view name, RecordNumber r, std::span<std::uint8_t> destination) {
    qb::GetDataRecord(PoolFor(name), name, r, destination);
  }
  void StoreDataRecord(std::string_view name, RecordNumber r, std::span<const std::uint8_t> record) {
    qb::StoreDataRecord(PoolFor(name), name, r, record);
  }
  template <ByteRecord T>
  RecordNumber AddDataRecord(std::string_view name, const T& record) {
    return AddDataRecord(name, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&record), sizeof(T)));
  }
  template <ByteRecord T>
  void GetDataRecord(std::string_view name, RecordNumber r, T& destination) {
    GetDataRecord(name, r, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&destination), sizeof(T)));
  }
  template <ByteRecord T>
  void StoreDataRecord(std::string_view name, RecordNumber r, const T& record) {
    StoreDataRecord(name, r, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&record), sizeof(T)));
  }
  void DeleteDataRecord(std::string_view name, RecordNumber r) { qb::DeleteDataRecord(PoolFor(name), name, r); }
  // GetDataRecord without making the record's pages held (data_file.h).
  void PeekDataRecord(std::string_view name, RecordNumber r, std::span<std::uint8_t> destination) {
    qb::PeekDataRecord(PoolFor(name), name, r, destination);
  }
  template <ByteRecord T>
  void PeekDataRecord(std::string_view name, RecordNumber r, T& destination) {
    PeekDataRecord(name, r, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&destination), sizeof(T)));
  }
  // PeekDataRecord of each number in turn into `destination`, `visit`(r) called after each
  // (a number not in use leaves `destination` as it was). The same as those calls, with the
  // header and the bitmap read once and the pages a run at a time: for one pass over every
  // record. `visit` must not change the file.
  void PeekDataRecords(std::string_view name, std::span<const RecordNumber> numbers,
                       std::span<std::uint8_t> destination, const std::function<void(RecordNumber)>& visit);
  template <ByteRecord T>
  void PeekDataRecords(std::string_view name, std::span<const RecordNumber> numbers, T& destination,
                       const std::function<void(RecordNumber)>& visit) {
    PeekDataRecords(name, numbers, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&destination), sizeof(T)),
                    visit);
  }
  void ListDataRecords(std::string_view name, RecordList& list) { qb::ListDataRecords(PoolFor(name), name, list); }
  RecordNumber LastRecordNumber(std::string_view name) { return qb::LastRecordNumber(PoolFor(name), name); }

  // ---- Index files ----
  // Keys are given as bytes (the first K are used, missing ones count as zero; a counted
  // string's are its length byte and characters), a scan's also as one byte (the tag index).
  // Conditions and kinds: index_ops.h.
  void CreateIndexFile(std::string_view name, std::uint8_t key_length, std::uint8_t key_type) {
    EngineFor(name).CreateIndexFile(name, key_length, key_type);
  }
  void InsertKey(std::string_view name, RecordNumber r, std::span<const std::uint8_t> key) {
    EngineFor(name).InsertKey(name, r, key);
  }
  void DeleteKey(std::string_view name, RecordNumber r, std::span<const std::uint8_t> key) {
    EngineFor(name).DeleteKey(name, r, key);
  }
  // InsertKey of (numbers[i], next_key()) for each number in turn (IndexEngine::FillNewIndex).
  void FillNewIndex(std::string_view name, std::span<const RecordNumber> numbers,
                    const std::function<std::span<const std::uint8_t>()>& next_key) {
    IndexEngine& engine = EngineFor(name);
    engine.build_in_memory = settings_.build_indexes_in_memory;
    engine.FillNewIndex(name, numbers, next_key);
  }
  // FillNewIndex in two steps, for a caller that builds the tree itself (IndexBuilder, with
  // the file's key length and type, the pairs added in order): whether the file and the
  // numbers allow it, and, during the file's fill, writing the tree built.
  bool CanBuildNewIndex(std::string_view name, std::span<const RecordNumber> numbers) {
    IndexEngine& engine = EngineFor(name);
    engine.build_in_memory = settings_.build_indexes_in_memory;
    return engine.CanBuildNewIndex(name, numbers);
  }
  void WriteBuiltIndex(std::string_view name, const IndexBuilder& builder);
  void ScanIndex(std::string_view name, std::span<const std::uint8_t> key, std::uint8_t condition,
                 RecordList& list) {
    EngineFor(name).ScanIndex(name, key, condition, list);
  }
  void ScanIndex(std::string_view name, std::uint8_t key, std::uint8_t condition, RecordList& list) {
    EngineFor(name).ScanIndex(name, std::span<const std::uint8_t>(&key, 1), condition, list);
  }
  void ScanIndexRange(std::string_view name, std::string_view text, std::uint8_t kind,
                      std::uint8_t position, RecordList& list) {
    EngineFor(name).ScanIndexRange(name, text, kind, position, list);
  }
  // IndexEngine::PairsKnown and IndexEngine::PairAfter.
  int PairsKnown(std::string_view name, RecordNumber r) { return EngineFor(name).PairsKnown(name, r); }
  RecordNumber PairAfter(std::string_view name, RecordNumber r) { return EngineFor(name).PairAfter(name, r); }
  // What the first change of the index would learn of it, learnt now (IndexEngine::LearnFile).
  void LearnIndex(std::string_view name) { EngineFor(name).LearnFile(name); }

  // ---- Filling an index in one pass ----
  // From BeginIndexFill until EndIndexFill, every operation naming that index works on its
  // pages in a pool of the fill's own, which holds them all (as far as memory allows), gives
  // them up in placement order when it cannot, and defers every write; EndIndexFill writes them to the file in ascending runs. The results
  // and the file's bytes are those of the same calls without the fill; the shared pool keeps
  // its pages meanwhile. For the index rebuild, whose passes would otherwise push each other's
  // pages and every card through the shared pool, writing each page many times.
  void BeginIndexFill(std::string_view name);
  void EndIndexFill();

  // ---- The file set check (file_set_check.h) on the store's files ----
  FileSetFindings CheckFileSet(std::string_view data_file, std::span<const IndexedField> indexes) {
    return qb::CheckFileSet(pool_, data_file, indexes);
  }
  std::string QuickCheckFileSet(std::string_view data_file, std::span<const IndexedField> indexes,
                                std::int32_t listed) {
    return qb::QuickCheckFileSet(pool_, data_file, indexes, listed);
  }
  // qb::CountRecordsInUse.
  std::int32_t CountRecordsInUse(std::string_view data_file) { return qb::CountRecordsInUse(pool_, data_file); }
  // qb::CountIndexKeys.
  std::int64_t CountIndexKeys(std::string_view index) { return qb::CountIndexKeys(pool_, index); }
  // qb::TrimToHeader, the index engine told when the file was cut.
  bool TrimToHeader(std::string_view name) {
    if (!qb::TrimToHeader(pool_, name)) return false;
    index_.Forget(name);
    return true;
  }

 private:
  friend struct RecordStoreParts;

  struct Fill {
    Fill(std::string_view file, OpenFileTable& table, UseCounter& counter, std::mt19937& random,
         PagePool& list_pool)
        : name(file), pool(table, counter, random), engine(pool, list_pool) {}
    std::string name;
    PagePool pool;
    IndexEngine engine;  // its scans' lists go through the shared pool, like every list
  };
  bool Filling(std::string_view name) const { return fill_ && fill_->name == name; }
  PagePool& PoolFor(std::string_view name) { return Filling(name) ? fill_->pool : pool_; }
  IndexEngine& EngineFor(std::string_view name) { return Filling(name) ? fill_->engine : index_; }

  UseCounter counter_;
  std::mt19937 random_;
  OpenFileTable table_;
  PagePool pool_;
  IndexEngine index_{pool_};
  std::unique_ptr<Fill> fill_;
  ChangeJournal journal_{table_};
  Settings settings_;
};

}  // namespace qb
