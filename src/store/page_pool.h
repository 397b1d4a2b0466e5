// PagePool: every store file (data, index and list overflow files) is read and written in
// 512-byte pages through this pool; page n lies at byte 512 × n. The pool holds at most
// `limit` pages in memory, keyed by the exact file name and page number, and writes a changed
// (dirty) page back when its buffer is needed for another page, when flushed, or at once in
// write-through mode. Files are opened only through the OpenFileTable.
//
// Which buffer is given up when the pool is full is the least recently used one (smallest use
// stamp); uses are queued in stamp order so that choice costs amortised O(1). A large pool
// writes the dirty pages it gives up a few hundred at a time, in runs (see Stage): when they
// are written changes, never what any reader of the pool or of the files sees. Buffers also
// belong to 199 hash buckets, bucket (page + sum of the name's character codes as 16 bits)
// mod 199, each a chain with the buffer that took its page last at the head: flushing and
// shrinking the pool visit buffers in that bucket order (worked out when needed, by sorting).
// Lookups go through a table per file indexed by page number. Memory of buffers given up is
// kept for reuse, and returned only by ReleaseSpareMemory.
//
// Failures end the program through the table's I/O error report ("WriteToDisk" and
// "ReadFromDisk"); a page read beyond the end of its file is one of them.
//
// The file-level operations on whole store files live here too: FilePresent, CreateStoreFile,
// EraseStoreFile, UniqueFileName, ReadHeader and WriteHeader.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/open_file_table.h"
#include "store/use_counter.h"

namespace qb {

class ChangeJournal;

inline constexpr int kPageSize = 512;

class PagePool {
  struct FileState;

 public:
  PagePool(OpenFileTable& table, UseCounter& counter, std::mt19937& random);
  ~PagePool();  // releases the buffers without writing them
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;

  // A file as the pool knows it, for an operation making many calls on one file: the calls
  // taking it are those taking the name, without finding the name each time. Valid for the
  // pool's lifetime.
  class FileRef {
    friend class PagePool;
    explicit FileRef(FileState* s) : state(s) {}
    FileState* state;

   public:
    FileRef() : state(nullptr) {}
  };
  FileRef Ref(std::string_view name);
  const std::uint8_t* ViewPage(FileRef file, std::int32_t page);
  // ViewPage of a page that is held; nullptr, with nothing done, when it is not. A call that
  // finds the page held gives up no buffer, so views taken before it stay valid.
  const std::uint8_t* ViewPageIfHeld(FileRef file, std::int32_t page);
  void WritePage(FileRef file, std::int32_t page, const std::uint8_t* source);
  void ReadPage(FileRef file, std::int32_t page, std::uint8_t* destination) {
    std::memcpy(destination, ViewPage(file, page), kPageSize);
  }

  // Copies the page into `destination` (512 bytes), reading it from the file if not held.
  void ReadPage(std::string_view name, std::int32_t page, std::uint8_t* destination);
  // Exactly ReadPage without the copy: the pool's own bytes of the page. The pointer is valid
  // only until the next call to the pool (or to anything that uses it); it may be passed as
  // the source of WritePage.
  const std::uint8_t* ViewPage(std::string_view name, std::int32_t page);
  // The page's current bytes into `destination` without making it held: the pool's copy if
  // held (its use order untouched), else the file's. For one pass over a whole file that must
  // not push every other page out of the pool. Failures are reported as "ReadFromDisk".
  void PeekPage(std::string_view name, std::int32_t page, std::uint8_t* destination);
  // PeekPage of `count` consecutive pages from `first` on, into count × 512 bytes: the file
  // named once, its pages read in sequence.
  void PeekPages(std::string_view name, std::int32_t first, std::int32_t count, std::uint8_t* destination);
  // Holds the 512 source bytes as that page, dirty; writes it at once under write-through.
  // The source may be the page's own view, changed in place since the view was taken (with no
  // other pool call in between): the page is then taken as it stands, without a copy.
  void WritePage(std::string_view name, std::int32_t page, const std::uint8_t* source);
  // What shifting pages first..last up by d does (each page copied to page + d from the
  // last down, the last with write-through forced on, then the page left written as zeros),
  // done by giving the buffers their new pages instead of copying them, with the same pages
  // left held, dirty and in the same use order, the same buffers given up and the same bytes
  // written. False, with nothing done, where that cannot be had this way: then the caller copies.
  bool MovePagesUp(std::string_view name, std::int32_t first, std::int32_t last, std::int32_t d);
  static constexpr std::int32_t kMoveFromPages = 8;
  // Off: MovePagesUp always declines (for tests comparing the two ways).
  void SetMovePages(bool on) { move_pages_ = on; }
  // The slabs the pool takes from now on come from regions backed by large pages from its
  // slab `first` on (kOwnSlabs by default; a very large number: none). For tests comparing
  // the two ways: what the pool does is the same.
  void SetLargePagesFrom(std::size_t first) { large_from_ = first; }
  // True if the page is held or lies inside the file (page < file size in whole pages).
  bool PageExists(std::string_view name, std::int32_t page);
  // The file's length in whole pages, once every page the pool gave up has been written to it.
  std::int64_t PagesInFile(std::string_view name);

  void FlushAllBuffers();
  void FlushFileBuffers(std::string_view name);
  // Writes the pages of these files changed since they were last written, file by file in
  // the order given, each file's in ascending runs of consecutive pages: what one completed
  // change touched. Room for the files to grow is set aside first; with a journal the pages
  // go to it before they go to their files, so that the change reaches the files whole or not
  // at all. Synchronous, the journal is on the disk before the first page is written, and
  // the pages before the journal is cleared. Which bytes the files end with is unchanged;
  // only when they are written.
  void CommitChanges(std::span<const std::string_view> files, ChangeJournal* journal);
  // Forces what was written to these files onto the disk (those that exist).
  void SyncFiles(std::span<const std::string_view> files);
  // Synchronous (the default): CommitChanges syncs each file it wrote before it returns.
  void SetSynchronous(bool on) { synchronous_ = on; }
  bool synchronous() const { return synchronous_; }
  // From now on the changed pages of these files reach them only through CommitChanges: no
  // eviction, flush, shrinking or write-through writes them before their change is committed
  // (the pool holds more pages than its limit rather than write one). Empty: as before, any
  // of them may write them. For a run with a journal, where a page written before its
  // change's journal would leave the change in part on a crash.
  void HoldChangesFor(std::span<const std::string_view> files);
  // True once a write, reservation or sync has failed (and been reported): the pool then
  // writes nothing more, so that a change that failed part way is not completed by a flush.
  bool writes_failed() const { return writes_failed_; }
  // What the I/O error report adds about the change when a write fails.
  static constexpr std::string_view kNoteNotSaved =
      "The change was NOT saved: the card file is as it was before it.";
  static constexpr std::string_view kNoteCompletedAtStart =
      "The change was saved; the next start completes it in the files.";
  static constexpr std::string_view kNoteInPart =
      "The change may be saved in part: the next start checks the card file.";
  // Forget pages without writing them, dirty or not. Pages not held: nothing.
  void DropPage(std::string_view name, std::int32_t page);
  void DropFileBuffers(std::string_view name);
  // Returns to the system the memory of every slab of buffers that holds no page (the
  // pool's first slab, its reserve, excepted); the pool takes memory again as it needs it.
  void ReleaseSpareMemory();
  // 0 is ignored; a limit below the number held writes back and gives up buffers.
  void SetMaxBufferPages(std::uint16_t limit);
  void SetWriteThrough(bool on) { write_through_ = on; }
  bool WriteThrough() const { return write_through_; }
  // Deferred: write-through, even when forced on for one write, waits; pages reach the file
  // only when their buffers are given up or flushed. For a pool of its own that builds a file
  // in memory and flushes it at the end; the file's final bytes are the same.
  void SetDeferWrites(bool on) { defer_writes_ = on; }
  // Placement order: buffers are given up in the order they took their pages, later uses not
  // counting. Which pages are written when changes, not what the file holds in the end: for
  // such a pool of its own, where keeping the use order would be work for nothing.
  void SetPlacementOrder(bool on) { placement_order_ = on; }
  // Write-behind (see Stage): on for pools of at least `from_pages` pages (0: never), the
  // pages given up gathered `staged_pages` at a time (at least 1).
  void SetWriteBehind(std::uint16_t from_pages, std::size_t staged_pages) {
    WriteStaged(nullptr);
    write_behind_from_ = from_pages;
    staged_capacity_ = staged_pages == 0 ? 1 : staged_pages;
    staged_data_.reset();
  }
  static constexpr std::uint16_t kWriteBehindFromPages = 1024;
  static constexpr std::size_t kStagedPages = 2048;  // 1 MiB
  std::uint16_t max_buffer_pages() const { return limit_; }
  // Buffers holding pages: at most the limit, but for pages held back for their commit.
  std::uint32_t buffers_held() const { return held_; }
  bool IsHeld(std::string_view name, std::int32_t page) const;
  bool IsDirty(std::string_view name, std::int32_t page) const;

  // Store files.
  bool FilePresent(std::string_view name) const;
  void CreateStoreFile(std::string_view name);
  void EraseStoreFile(std::string_view name);
  // directory + "xxx" + a random number 1..65534 right-aligned in five characters + extension,
  // a name FilePresent does not find.
  std::string UniqueFileName(std::string_view directory, std::string_view extension);
  // A new file of pages for a record list (OpenFileTable::CreateHeldFile), named by
  // UniqueFileName("", extension) in the current folder; where no file can be made there (a
  // folder the user may only read) in the temporary folder ($TMPDIR, else /tmp) instead,
  // from then on. Returns its name.
  std::string CreateListFile(std::string_view extension);
  // The first n (≤ 512) bytes of page 0; WriteHeader replaces them, keeping the rest.
  void ReadHeader(std::string_view name, std::uint8_t* destination, std::size_t n);
  void WriteHeader(std::string_view name, const std::uint8_t* source, std::size_t n);

  OpenFileTable& table() { return table_; }
  // Reports a damaged file (READ, kErrorDamagedFile) through the table; does not return.
  [[noreturn]] void ReportDamagedFile(std::string_view routine, std::string_view name) {
    table_.ReportDamagedFile(routine, name);
  }

  // Bucket of a page: (page + 16-bit sum of the name's character codes) mod 199.
  static int BucketOf(std::string_view name, std::int32_t page);

 private:
  using Id = std::uint32_t;  // a buffer: index into meta_, its page data in a slab
  static constexpr Id kNone = 0xFFFFFFFFu;
  static constexpr int kSlabShift = 6;  // 64 pages per slab
  static constexpr std::size_t kSlabBytes = std::size_t(kPageSize) << kSlabShift;
  struct Meta;
  class PageIndex;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  FileState* Intern(std::string_view name);
  FileState* FindFile(std::string_view name) const;
  Id Lookup(const FileState* f, std::int32_t page) const;
  void IndexInsert(FileState* f, std::int32_t page, Id b);
  void IndexErase(FileState* f, std::int32_t page);
  // Pages below this are found through the file's own table; others through a hash index.
  static constexpr std::int32_t kDirectPages = 1 << 22;
  std::uint8_t* Data(Id id) const {
    return slabs_[id >> kSlabShift] + std::size_t(id & ((1u << kSlabShift) - 1)) * kPageSize;
  }
  // A held page about to be looked at: its cache lines are asked for all at once, before the
  // bookkeeping of the use, instead of one after another as the caller reaches them.
  static void PrefetchPage(const std::uint8_t* data) {
    for (int line = 0; line < kPageSize; line += 64) __builtin_prefetch(data + line);
  }
  Id FindBuffer();  // a buffer for a page not held, counted (may evict)
  // Buffer b holds a changed page that only CommitChanges may write (HoldChangesFor).
  bool HeldBack(Id b) const;
  bool HoldsBack(const FileState* f) const;
  // The buffers FindBuffer took out of the use queue because their pages wait for a commit,
  // queued again (as used now) once they may be given up.
  void QueueSetAside();
  // A large pool does not write a dirty page it gives up at once: its bytes are kept aside
  // (staged) with those of the next pages given up, and written with them, sorted by file and
  // page into runs, when kStagedPages have gathered or before anything else could see the file:
  // every read of such a page takes the kept bytes, every flush, commit, sync, peek and length
  // of the file writes them first, and erasing the file forgets them.
  struct Staged {
    FileState* file;
    std::int32_t page;
    std::uint32_t slot;  // its bytes at slot × 512 in staged_data_
  };
  Staged* FindStaged(const FileState* f, std::int32_t page);
  void Stage(Id b);
  void WriteStaged(FileState* only);  // nullptr: of every file
  void DiscardStaged(FileState* f);
  void KeepStaged(const std::vector<Staged>& rest);
  Id NewBuffer();   // a spare buffer, or kNone when no memory can be had
  void Attach(Id b, FileState* f, std::int32_t page);
  void Detach(Id b);
  void Release(Id b);
  void Touch(Id b);
  Id Oldest();  // the held buffer with the smallest stamp
  Id OldestOrNone();  // the same, kNone when the queue holds none
  void CompactQueue();
  void WriteToDisk(Id b);
  // Pages first .. first + n − 1 (n ≤ 64) written from `sources` in one call, failures reported.
  void WritePagesOut(std::string_view name, std::int32_t first, const void* const* sources, int n);
  void ReadFromDisk(FileState* f, std::int32_t page, Id b);
  void DropBuffer(Id b);
  void FlushFile(FileState* f);
  // Writes the buffers (dirty, of file f, sorted by page, each once) in ascending runs.
  void WriteRuns(FileState* f, const Id* ids, std::size_t n);
  // The dirty buffers of f made dirty since it was last written, sorted by page, appended.
  void TakeChanged(FileState* f, std::vector<Id>& out);
  // Reports a failed write (error not 0) with the note for the stage the writing is in.
  void CheckWrite(std::string_view name, FileOperation op, int error);
  void BuffersOf(const FileState* f, std::vector<Id>& out) const;
  void BucketOrder(bool dirty_only, std::vector<Id>& out) const;

  OpenFileTable& table_;
  UseCounter& counter_;
  std::mt19937& random_;
  std::unordered_map<std::string, std::unique_ptr<FileState>, NameHash, std::equal_to<>> files_;
  std::uint32_t next_file_id_ = 0;
  // The files named last and where their callers' names lay, tried before the map.
  struct RecentFile {
    const char* data = nullptr;
    FileState* file = nullptr;
  };
  static constexpr unsigned kRecentFiles = 16;
  mutable RecentFile recent_files_[kRecentFiles] = {};
  mutable unsigned recent_next_ = 0;
  std::unique_ptr<PageIndex> index_;
  std::vector<Meta> meta_;
  // The memory of slab i (nullptr while given back). The first slabs (large_from_) are allocated
  // one by one; later ones are carved from regions of kRegionSlabs slabs (aligned to their
  // size) that the system is asked to back by large pages, so that looking at pages all over
  // a large pool does not miss the processor's address translation caches at nearly every
  // page. A small pool takes no region. A region's slab that is given back keeps its place
  // (region_place_[i], nullptr for a slab of its own) and only returns its memory, which
  // comes back zero when the slab is used again.
  std::vector<std::uint8_t*> slabs_;
  std::vector<std::uint8_t*> region_place_;
  std::vector<void*> regions_;  // each kRegionSlabs slabs, unmapped by the destructor
  std::size_t region_used_ = 0;  // slabs carved from the last region
  // 16 MiB: a card file of up to about 15,000 cards is held whole in slabs of the pool's own,
  // so that a small pool costs no more memory than before; a region backed by large pages
  // is resident whole once touched.
  static constexpr std::size_t kOwnSlabs = 512;
  static constexpr std::size_t kRegionSlabs = 64;  // 2 MiB
  std::uint8_t* NewSlabMemory(std::size_t at);  // nullptr when no memory can be had
  std::size_t large_from_ = kOwnSlabs;
  std::vector<Id> spare_;  // buffers holding no page
  std::vector<std::uint32_t> free_slabs_;  // slabs whose memory was returned, to be had again
  std::uint64_t placings_ = 0;  // pages taken by buffers so far: the bucket chains' order
  // Every use appends (stamp, buffer) here; an entry whose stamp is no longer its buffer's
  // is stale and skipped. The first live entry is the least recently used buffer.
  // Stamps are compared by their low 32 bits: a stale entry never lives long enough for them
  // to wrap round. use_low_[b] is buffer b's current stamp, or a value far from every stamp
  // in the queue while b holds no page.
  struct Use {
    Id id;
    std::uint32_t low;
  };
  std::vector<Use> uses_;
  std::size_t uses_head_ = 0;
  std::vector<std::uint32_t> use_low_;
  // Whether buffer b's page has changed since it was last written: apart from the rest of
  // what the pool knows of a buffer, so that marking a page changed stays in the caches.
  std::vector<std::uint8_t> dirty_;
  std::uint32_t held_ = 0;
  std::uint16_t limit_ = 256;
  bool write_through_ = false;
  bool defer_writes_ = false;
  bool placement_order_ = false;
  bool writes_failed_ = false;
  bool committing_ = false;
  bool synchronous_ = true;
  bool hold_ = false;  // HoldChangesFor: the committed files' changed pages wait for their commit
  std::vector<Use> set_aside_;  // buffers out of the use queue while their pages wait (QueueSetAside)
  std::string_view write_note_ = kNoteInPart;  // the note a failed write is reported with, committing
  std::vector<FileState*> committed_files_;     // the files CommitChanges is given
  bool written_since_commit_ = false;           // a page of them written outside a commit since
  std::vector<Id> commit_ids_;                  // the buffers of the change being committed
  UntypedFile handle_;
  std::string list_folder_;  // where CreateListFile makes files: "" for the current folder
  std::uint8_t scratch_[kPageSize];
  std::vector<Id> flush_;  // the dirty buffers of the file being flushed
  std::vector<Id> moving_, zeros_;  // MovePagesUp's buffers
  std::vector<std::uint64_t> placed_;  // and their placings
  bool move_pages_ = true;
  std::vector<Staged> staged_;
  std::unique_ptr<PageIndex> staged_at_;  // (file id, page) -> index in staged_
  std::unique_ptr<std::uint8_t[]> staged_data_;
  std::uint16_t write_behind_from_ = kWriteBehindFromPages;
  std::size_t staged_capacity_ = kStagedPages;
  std::vector<Id> order_;  // buffers in the order a flush, drop or shrink visits them
};

}  // namespace qb
