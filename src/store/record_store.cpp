/*
 * Carries out the store operations that take several steps across the file table, the page pool,
 * the index engine and the journal. Pages go through one shared pool, except between
 * BeginIndexFill and EndIndexFill, when the file being filled has a pool and an engine of its own,
 * chosen by name through PoolFor and EngineFor. Where a file's pages are dropped or rewritten
 * here, the index engine is made to forget that file too. Journal replay and file replacement
 * depend on the order of their writes, syncs and renames.
 */
#include "store/record_store.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/available_memory.h"
#include "store/byte_order.h"
#include "store/store_header.h"

namespace qb {

namespace {

// Unsigned arithmetic, so overflow simply wraps. The factor is larger than tv_usec can get, so
// short of a wrap no two times share a seed.
std::uint32_t TimeOfDaySeed() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<std::uint32_t>(tv.tv_sec) * 1000003u + static_cast<std::uint32_t>(tv.tv_usec);
}

}  // namespace

RecordStore::RecordStore(ErrorConsole* console) : RecordStore(console, TimeOfDaySeed()) {}

// Members are built in the order the class declares them, so counter_, random_ and table_ must
// stay declared ahead of pool_, which takes all three.
RecordStore::RecordStore(ErrorConsole* console, std::uint32_t random_seed)
    : random_(random_seed), table_(counter_, console), pool_(table_, counter_, random_) {}

std::optional<FileErrorReport> RecordStore::CatchFileErrors(const std::function<void()>& operation) {
  struct Catching {
    int& depth;
    explicit Catching(int& d) : depth(d) { ++depth; }
    ~Catching() { --depth; }
  };
  try {
    // A depth rather than a flag, so that calls can nest. The guard ends before the handler below
    // runs, so the buffers are dropped at the outer depth; other exceptions pass through with the
    // depth restored.
    Catching on(table_.catching);
    operation();
  } catch (const CaughtFileError& failure) {
    DropFileBuffers(failure.report.file.str());
    return failure.report;
  }
  return std::nullopt;
}

std::int32_t RecordStore::AvailableMemoryForBuffers() {
  std::int64_t bytes = AvailableMemoryBytes();
  // Clamped while still 64 bits wide, since a large memory size would not survive the narrowing.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, kMemoryCap));
}

bool RecordStore::ReplayJournal() {
  std::vector<ChangeJournal::SavedPage> change = journal_.ReadChange();
  if (change.empty()) return false;
  std::vector<std::string> files;
  for (const ChangeJournal::SavedPage& p : change) {
    if (!pool_.FilePresent(p.file)) continue;
    pool_.WritePage(p.file, p.page, p.data.data());
    if (std::find(files.begin(), files.end(), p.file) == files.end()) files.push_back(p.file);
  }
  for (const std::string& f : files) {
    pool_.FlushFileBuffers(f);
    index_.Forget(f);
  }
  if (pool_.synchronous()) {
    UntypedFile handle;
    for (const std::string& f : files) {
      table_.OpenUntypedFile(f, handle, kPageSize);
      table_.CheckFileOperation("ReplayJournal", f, FileOperation::kWrite, handle.Sync());
    }
  }
  // Cleared only once the pages are written: a stop before this point leaves the change in the
  // journal, and writing the same whole pages again gives the same bytes.
  journal_.Clear();
  journal_.SyncCleared();
  return true;
}

void RecordStore::ReplaceFiles(std::span<const Replacement> files) {
  journal_.SyncCleared();
  UntypedFile handle;
  for (const Replacement& r : files) {
    pool_.FlushFileBuffers(r.from);
    table_.OpenUntypedFile(r.from, handle, kPageSize);
    table_.CheckFileOperation("ReplaceFiles", r.from, FileOperation::kWrite, handle.Sync());
  }
  // Begins only when every `from` is synced. Both names are let go before the rename, because
  // pages held under `to` belong to the file being replaced and `from` is about to disappear.
  for (const Replacement& r : files) {
    for (std::string_view name : {r.from, r.to}) {
      pool_.DropFileBuffers(name);
      index_.Forget(name);
    }
    table_.CheckFileOperation("ReplaceFiles", r.to, FileOperation::kRename, table_.RenameFile(r.from, r.to));
  }
  // One sync serves for all the renames, which relies on the pairs sharing the folder of the first
  // `to`.
  if (!files.empty())
    table_.CheckFileOperation("ReplaceFiles", files.front().to, FileOperation::kWrite,
                              table_.SyncFolderOf(files.front().to));
}

void RecordStore::PeekDataRecords(std::string_view name, std::span<const RecordNumber> numbers,
                                  std::span<std::uint8_t> destination,
                                  const std::function<void(RecordNumber)>& visit) {
  if (numbers.empty()) return;
  PagePool& pool = PoolFor(name);
  // The first record the usual way: the header is checked (and a damaged one reported) there.
  qb::PeekDataRecord(pool, name, numbers[0], destination);
  visit(numbers[0]);
  std::uint8_t header[kDataHeaderSize];
  pool.ReadHeader(name, header, kDataHeaderSize);
  const int length = GetU16(header + kDataRecordLengthOffset);
  const int per_page = GetU16(header + kDataPerPageOffset);
  const std::int32_t first = GetI32(header + kHeaderFirstBitmapOffset);
  const std::int32_t last = GetI32(header + kHeaderLastBitmapOffset);
  const RecordNumber last_record = GetI32(header + kDataLastRecordOffset);
  // Records of one page each or several a page, only; others go one by one.
  const bool runs = length >= 1 && length < kPageSize && per_page == kPageSize / length &&
                    destination.size() >= std::size_t(length) && first >= 1 && last >= first;
  std::vector<std::uint8_t> bitmap;
  if (runs) {
    bitmap.resize(std::size_t(last - first + 1) * kPageSize);
    pool.PeekPages(name, first, last - first + 1, bitmap.data());
  }
  constexpr std::int32_t kRun = 128;
  std::vector<std::uint8_t> pages(runs ? std::size_t(kRun) * kPageSize : 0);
  std::int32_t from = 0, count = 0;  // the pages held in `pages`
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    const RecordNumber r = numbers[i];
    // Page 0 stands for "not readable in runs". With records of 100 bytes, 5 a page, record 12
    // gives 11 / 5 + 1 = page 3, and 11 % 5 = 1 puts it at byte 100 of that page.
    const std::int32_t page = runs && r >= 1 ? (r - 1) / per_page + 1 : 0;
    if (page < 1 || page >= first || r > last_record) {
      qb::PeekDataRecord(pool, name, r, destination);
    } else {
      const std::size_t bit = std::size_t(r - 1);
      // Bits run from the high end of each byte: record 12 is bit 11, so byte 1 shifted right by
      // 4. When the bit is clear nothing is copied, but the visit still follows.
      if (((bitmap[bit / 8] >> (7 - bit % 8)) & 1) != 0) {
        if (page < from || page >= from + count) {
          from = page;
          // A run stops short of the first bitmap page: with `first` 350, page 300 starts a run of
          // 50 pages, not 128. Ascending numbers read each run once; a step back before `from`
          // reads again.
          count = std::min(kRun, first - page);
          pool.PeekPages(name, from, count, pages.data());
        }
        std::memcpy(destination.data(),
                    pages.data() + std::size_t(page - from) * kPageSize + std::size_t((r - 1) % per_page) * std::size_t(length),
                    std::size_t(length));
      }
    }
    visit(r);
  }
}

void RecordStore::EmptySharedPool() {
  pool_.FlushAllBuffers();
  const std::uint16_t limit = pool_.max_buffer_pages();
  // Lowering the limit makes the pool give up its buffers, already written by the flush above; the
  // old limit is then put back for later use.
  pool_.SetMaxBufferPages(1);
  pool_.SetMaxBufferPages(limit);
  pool_.ReleaseSpareMemory();
  ReturnFreedMemory();
}

void RecordStore::BeginIndexFill(std::string_view name) {
  // There is one fill at a time, so an unfinished one is written out first.
  EndIndexFill();
  // The file's pages leave the shared pool for the fill's, written first so that the fill
  // reads the file as it stands.
  pool_.FlushFileBuffers(name);
  pool_.DropFileBuffers(name);
  index_.Forget(name);
  // What the shared pool holds no page in goes back, for the fill's pool to take.
  pool_.ReleaseSpareMemory();
  fill_ = std::make_unique<Fill>(name, table_, counter_, random_, pool_);
  std::uint16_t limit = settings_.fill_page_limit;
  if (limit == 0) {
    // 10,025,000 bytes available give 10,000,000 / 512 = 19,531 pages. Too little memory, even a
    // negative difference, still gives 256.
    const std::int32_t pages = (AvailableMemoryForBuffers() - 25000) / kPageSize;
    limit = static_cast<std::uint16_t>(std::clamp<std::int32_t>(pages, 256, 65535));
  }
  fill_->pool.SetMaxBufferPages(limit);
  fill_->pool.SetDeferWrites(true);
  fill_->pool.SetPlacementOrder(true);
}

void RecordStore::WriteBuiltIndex(std::string_view name, const IndexBuilder& builder) {
  // The nodes are written once each, in ascending order: the fill's pool need not hold them,
  // only gather them into runs.
  constexpr std::uint16_t kPassingPages = 4096;
  // The limit is only ever lowered here, so a smaller one from the settings stands.
  if (Filling(name) && fill_->pool.max_buffer_pages() > kPassingPages)
    fill_->pool.SetMaxBufferPages(kPassingPages);
  EngineFor(name).WriteBuiltIndex(name, builder);
}

void RecordStore::EndIndexFill() {
  if (!fill_) return;
  fill_->pool.FlushFileBuffers(fill_->name);
  // What the fill's engine learned passes to the shared one before the reset destroys it, and
  // after the flush, so that it describes the file as written.
  index_.AdoptKnown(fill_->engine, fill_->name);
  fill_.reset();
}

}  // namespace qb
