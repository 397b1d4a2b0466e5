#include "store/page_pool.h"

#include "platform/dos_path.h"
#include "store/change_journal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace qb {

struct PagePool::FileState {
  std::string name;
  std::uint32_t id = 0;
  std::uint16_t name_sum = 0;  // sum of the character codes, as 16 bits
  std::uint32_t held = 0;      // buffers holding pages of this file
  std::uint32_t far = 0;       // of them, those whose pages lie outside `direct`
  std::vector<Id> direct;      // page -> buffer holding it (kNone), for pages < kDirectPages
  // Buffers made dirty since the file was last written, in no order; some may since have
  // been written, given up or taken by other pages (they are checked when taken).
  std::vector<Id> changed;
  bool committed = false;  // one of the files CommitChanges writes
  std::uint32_t staged = 0;       // pages of this file given up and not yet written
  std::int32_t staged_last = -1;  // the highest of them
};

// What the pool knows of one buffer. Kept apart from the page data, in one compact array, so
// that lookups stay in the processor's caches. A bucket's chain is its buffers in the order
// of `placed`, the latest first: the order is kept as numbers, not links, so that taking and
// giving up pages touches no other buffer's entry.
struct PagePool::Meta {
  FileState* file = nullptr;  // nullptr while the buffer holds no page
  std::uint64_t placed = 0;   // when the buffer took its page (a count of placings)
  std::int32_t page = 0;
  std::uint8_t bucket = 0;
  bool queued = false;  // in placement order: the buffer's entry is in the use queue
};

// Hash index from (file id, page) to the buffer holding it: open addressing with linear
// probing and deletion by backward shift.
class PagePool::PageIndex {
 public:
  PageIndex() { Resize(1024); }

  Id Find(std::uint64_t key) const {
    std::size_t i = Home(key);
    for (;;) {
      const Slot& s = slots_[i];
      if (s.id == kNone) return kNone;
      if (s.key == key) return s.id;
      i = (i + 1) & mask_;
    }
  }

  void Insert(std::uint64_t key, Id id) {
    if ((count_ + 1) * 2 > slots_.size()) Resize(slots_.size() * 2);
    std::size_t i = Home(key);
    while (slots_[i].id != kNone) i = (i + 1) & mask_;
    slots_[i] = {key, id};
    ++count_;
  }

  void Erase(std::uint64_t key) {
    std::size_t i = Home(key);
    while (slots_[i].id != kNone && slots_[i].key != key) i = (i + 1) & mask_;
    if (slots_[i].id == kNone) return;
    slots_[i].id = kNone;
    --count_;
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask_;
      if (slots_[j].id == kNone) return;
      std::size_t home = Home(slots_[j].key);
      // Slot j moves back into the hole at i unless its home lies cyclically in (i, j].
      bool stays = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = slots_[j];
        slots_[j].id = kNone;
        i = j;
      }
    }
  }

  void Clear() {
    if (count_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
  }

  static std::uint64_t Key(std::uint32_t file_id, std::int32_t page) {
    return (std::uint64_t(file_id) << 32) | std::uint32_t(page);
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    Id id = kNone;
  };
  std::size_t Home(std::uint64_t k) const {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    return static_cast<std::size_t>(k) & mask_;
  }
  void Resize(std::size_t n) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(n, Slot{});
    mask_ = n - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.id != kNone) Insert(s.key, s.id);
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

PagePool::PagePool(OpenFileTable& table, UseCounter& counter, std::mt19937& random)
    : table_(table), counter_(counter), random_(random), index_(std::make_unique<PageIndex>()),
      staged_at_(std::make_unique<PageIndex>()) {
  // The first slab is the pool's reserve: with it there is always a buffer to work with.
  Id first = NewBuffer();
  spare_.push_back(first);
  SetMaxBufferPages(256);
  write_through_ = false;
}

PagePool::~PagePool() {
  // Pages given up count as written: they reach their files even at an abnormal end, as
  // far as the files take them (nothing can be reported any more).
  try {
    WriteStaged(nullptr);
  } catch (...) {
  }
  for (std::size_t at = 0; at < slabs_.size(); ++at)
    if (region_place_[at] == nullptr) delete[] slabs_[at];
  for (void* region : regions_) ::munmap(region, kRegionSlabs * kSlabBytes);
}

int PagePool::BucketOf(std::string_view name, std::int32_t page) {
  std::uint16_t sum = 0;
  for (char c : name) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
  std::int64_t r = (std::int64_t(page) + sum) % 199;
  return static_cast<int>(r < 0 ? r + 199 : r);
}

PagePool::FileState* PagePool::FindFile(std::string_view name) const {
  // Callers name a file by the same characters each time: where they lie picks the one
  // candidate, which the name itself then confirms.
  for (const RecentFile& r : recent_files_)
    if (r.data == name.data() && r.file != nullptr && r.file->name.size() == name.size() &&
        std::memcmp(r.file->name.data(), name.data(), name.size()) == 0)
      return r.file;
  auto it = files_.find(name);
  if (it == files_.end()) return nullptr;
  recent_files_[recent_next_++ % kRecentFiles] = {name.data(), it->second.get()};
  return it->second.get();
}

PagePool::FileRef PagePool::Ref(std::string_view name) { return FileRef{Intern(name)}; }

PagePool::FileState* PagePool::Intern(std::string_view name) {
  if (FileState* f = FindFile(name)) return f;
  auto f = std::make_unique<FileState>();
  f->name.assign(name);
  f->id = next_file_id_++;
  for (char c : name) f->name_sum = static_cast<std::uint16_t>(f->name_sum + static_cast<unsigned char>(c));
  FileState* raw = f.get();
  files_.emplace(raw->name, std::move(f));
  recent_files_[recent_next_++ % kRecentFiles] = {name.data(), raw};
  return raw;
}

PagePool::Id PagePool::Lookup(const FileState* f, std::int32_t page) const {
  if (static_cast<std::uint32_t>(page) < f->direct.size()) return f->direct[std::size_t(page)];
  if (page >= 0 && page < kDirectPages) return kNone;
  return index_->Find(PageIndex::Key(f->id, page));
}

void PagePool::IndexInsert(FileState* f, std::int32_t page, Id b) {
  if (page >= 0 && page < kDirectPages) {
    std::size_t need = std::size_t(page) + 1;
    if (need > f->direct.size())
      f->direct.resize(std::min<std::size_t>(std::max(need, 2 * f->direct.size()), kDirectPages), kNone);
    f->direct[std::size_t(page)] = b;
    return;
  }
  index_->Insert(PageIndex::Key(f->id, page), b);
}

void PagePool::IndexErase(FileState* f, std::int32_t page) {
  if (page >= 0 && page < kDirectPages) {
    if (std::size_t(page) < f->direct.size()) f->direct[std::size_t(page)] = kNone;
    return;
  }
  index_->Erase(PageIndex::Key(f->id, page));
}

bool PagePool::IsHeld(std::string_view name, std::int32_t page) const {
  const FileState* f = FindFile(name);
  return f != nullptr && Lookup(f, page) != kNone;
}

bool PagePool::IsDirty(std::string_view name, std::int32_t page) const {
  const FileState* f = FindFile(name);
  Id b = f ? Lookup(f, page) : kNone;
  return b != kNone && dirty_[b];
}

void PagePool::Touch(Id b) {
  if (placement_order_) {
    if (meta_[b].queued) return;
    meta_[b].queued = true;
  }
  std::uint32_t low = static_cast<std::uint32_t>(counter_.Next());
  // The buffer used last again (a header page, a root): its entry stays the last, restamped.
  if (uses_.size() > uses_head_ && uses_.back().id == b && uses_.back().low == use_low_[b]) {
    use_low_[b] = low;
    uses_.back().low = low;
    return;
  }
  use_low_[b] = low;
  uses_.push_back({b, low});
  // Stale entries after the head pile up under repeated uses, the passed ones before it
  // under steady misses: either way the queue is compacted once they outnumber the rest.
  if (uses_.size() - uses_head_ > 2 * std::size_t(held_) + 4096 ||
      uses_head_ > std::size_t(held_) + 4096)
    CompactQueue();
}

PagePool::Id PagePool::Oldest() {
  const Id b = OldestOrNone();
  if (b == kNone) throw std::bad_alloc();  // nothing held: cannot happen
  return b;
}

PagePool::Id PagePool::OldestOrNone() {
  for (;; ++uses_head_) {
    if (uses_head_ >= uses_.size()) return kNone;
    const Use& u = uses_[uses_head_];
    if (use_low_[u.id] == u.low) {
      // A full pool gives up buffers in queue order, whose entries lie anywhere in memory:
      // what the next victims' choice and reuse will read is fetched ahead.
      constexpr std::size_t kAhead = 6;
      if (uses_head_ + kAhead < uses_.size()) {
        const Id next = uses_[uses_head_ + kAhead].id;
        __builtin_prefetch(&use_low_[next]);
        __builtin_prefetch(&meta_[next]);
        if (slabs_[next >> kSlabShift]) {  // (a stale entry may name a slab given back)
          const std::uint8_t* data = Data(next);
          for (int line = 0; line < kPageSize; line += 64) __builtin_prefetch(data + line, 1);
        }
      }
      return u.id;
    }
  }
}

// Drops the stale entries, keeping the live ones in stamp order.
void PagePool::CompactQueue() {
  std::size_t j = 0;
  for (std::size_t i = uses_head_; i < uses_.size(); ++i) {
    const Use& u = uses_[i];
    if (use_low_[u.id] == u.low) uses_[j++] = u;
  }
  uses_.resize(j);
  uses_head_ = 0;
}

void PagePool::Attach(Id b, FileState* f, std::int32_t page) {
  Meta& m = meta_[b];
  m.file = f;
  m.page = page;
  std::int64_t r = (std::int64_t(page) + f->name_sum) % 199;
  m.bucket = static_cast<std::uint8_t>(r < 0 ? r + 199 : r);
  m.placed = ++placings_;
  ++f->held;
  if (page < 0 || page >= kDirectPages) ++f->far;
  IndexInsert(f, page, b);
}

void PagePool::Detach(Id b) {
  Meta& m = meta_[b];
  IndexErase(m.file, m.page);
  // No entry of the queue can match this (stamps in it lie within far less than 2^31).
  use_low_[b] = static_cast<std::uint32_t>(counter_.value) + 0x80000000u;
  m.queued = false;
  --m.file->held;
  if (m.page < 0 || m.page >= kDirectPages) --m.file->far;
  m.file = nullptr;
}

// A buffer that holds no page any more leaves the count; its memory is kept for reuse.
void PagePool::Release(Id b) {
  --held_;
  dirty_[b] = false;
  spare_.push_back(b);
}

void PagePool::DropBuffer(Id b) {
  Detach(b);
  Release(b);
}

PagePool::Id PagePool::NewBuffer() {
  if (!spare_.empty()) {
    Id b = spare_.back();
    spare_.pop_back();
    return b;
  }
  // A new slab of pages; its first buffer is returned, the others become spare. The place of
  // a slab whose memory went back is taken first: its buffers' entries are there already.
  const bool again = !free_slabs_.empty();
  const std::size_t at = again ? free_slabs_.back() : slabs_.size();
  std::uint8_t* memory = NewSlabMemory(at);
  if (memory == nullptr) return kNone;
  const Id base = Id(at) << kSlabShift;
  if (again) {
    free_slabs_.pop_back();
    slabs_[at] = memory;
  } else {
    meta_.resize(meta_.size() + (std::size_t(1) << kSlabShift));
    use_low_.resize(meta_.size(), static_cast<std::uint32_t>(counter_.value) + 0x80000000u);
    dirty_.resize(meta_.size(), 0);
    slabs_.push_back(memory);
  }
  for (Id i = (Id(1) << kSlabShift) - 1; i >= 1; --i) spare_.push_back(base + i);
  return base;
}

std::uint8_t* PagePool::NewSlabMemory(std::size_t at) {
  if (at < region_place_.size()) {
    if (region_place_[at] != nullptr) return region_place_[at];  // its memory comes back on use
    return new (std::nothrow) std::uint8_t[kSlabBytes];
  }
  if (at < large_from_) {
    std::uint8_t* memory = new (std::nothrow) std::uint8_t[kSlabBytes];
    if (memory != nullptr) region_place_.push_back(nullptr);
    return memory;
  }
  if (regions_.empty() || region_used_ == kRegionSlabs) {
    // A region aligned to its own size, so that large pages can back it whole.
    const std::size_t size = kRegionSlabs * kSlabBytes;
    void* raw = ::mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(raw);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t lead = (size - address % size) % size;
    if (lead != 0) ::munmap(bytes, lead);
    ::munmap(bytes + lead + size, size - lead);
#ifdef MADV_HUGEPAGE
    ::madvise(bytes + lead, size, MADV_HUGEPAGE);  // a request: without it, ordinary pages
#endif
    regions_.push_back(bytes + lead);
    region_used_ = 0;
  }
  std::uint8_t* memory = static_cast<std::uint8_t*>(regions_.back()) + region_used_ * kSlabBytes;
  ++region_used_;
  region_place_.push_back(memory);
  return memory;
}

void PagePool::ReleaseSpareMemory() {
  const std::size_t per_slab = std::size_t(1) << kSlabShift;
  std::vector<std::uint32_t> spare_in(slabs_.size(), 0);
  for (Id b : spare_) ++spare_in[b >> kSlabShift];
  std::vector<bool> gone(slabs_.size(), false);
  // The memory of slabs of a region that follow one another goes back in one request.
  std::uint8_t* run = nullptr;
  std::size_t run_bytes = 0;
  auto give_back = [&] {
    if (run_bytes != 0) ::madvise(run, run_bytes, MADV_DONTNEED);
    run = nullptr;
    run_bytes = 0;
  };
  for (std::size_t at = 1; at < slabs_.size(); ++at) {
    if (!slabs_[at] || spare_in[at] != per_slab) continue;
    if (std::uint8_t* place = region_place_[at]) {
      if (run == nullptr || run + run_bytes != place) {
        give_back();
        run = place;
      }
      run_bytes += kSlabBytes;
    } else {
      delete[] slabs_[at];
    }
    slabs_[at] = nullptr;
    gone[at] = true;
    free_slabs_.push_back(std::uint32_t(at));
  }
  give_back();
  spare_.erase(std::remove_if(spare_.begin(), spare_.end(), [&](Id b) { return gone[b >> kSlabShift]; }),
               spare_.end());
}

PagePool::Id PagePool::FindBuffer() {
  // The pages set aside for their commit do not count against the limit: the others keep
  // the room they would have without them.
  auto more = [this]() -> Id {
    if (held_ >= limit_ + set_aside_.size()) return kNone;
    const Id b = NewBuffer();
    if (b != kNone) ++held_;
    return b;
  };
  if (const Id b = more(); b != kNone) return b;
  // Full, or no memory for another buffer: the least recently used one is given up. A page
  // waiting for its commit is not: it leaves the use queue, set aside until the commit, and
  // the pool may hold one page more; else the next oldest is taken.
  Id victim = OldestOrNone();
  while (victim != kNone && HeldBack(victim)) {
    set_aside_.push_back({victim, uses_[uses_head_].low});
    ++uses_head_;
    if (const Id b = more(); b != kNone) return b;
    victim = OldestOrNone();
  }
  if (victim == kNone) {
    const Id b = NewBuffer();
    if (b == kNone) throw std::bad_alloc();
    ++held_;
    return b;
  }
  if (dirty_[victim]) {
    if (write_behind_from_ != 0 && limit_ >= write_behind_from_ && !writes_failed_)
      Stage(victim);
    else
      WriteToDisk(victim);
  }
  Detach(victim);
  return victim;
}

bool PagePool::MovePagesUp(std::string_view name, std::int32_t first, std::int32_t last, std::int32_t d) {
  if (!move_pages_ || write_through_ || placement_order_ || writes_failed_ || d < 1 || last - first + 1 < kMoveFromPages ||
      first < 0 || std::int64_t(last) + d >= kDirectPages)
    return false;
  FileState* f = Intern(name);
  // Pages held back for their commit change which buffers are given up (FindBuffer passes
  // them): the copying's own choice cannot be known here.
  if (HoldsBack(f)) return false;
  const std::int32_t count = last - first + 1;
  const std::int32_t fresh = std::min(d, count);  // pages the copying takes new buffers for
  moving_.clear();
  for (std::int32_t i = first; i <= last; ++i) {
    const Id b = Lookup(f, i);
    if (b == kNone) return false;
    moving_.push_back(b);
  }
  placed_.clear();
  for (Id b : moving_) placed_.push_back(meta_[b].placed);
  for (std::int32_t i = last + 1; i <= last + d; ++i)
    if (Lookup(f, i) != kNone) return false;
  // The buffers given up for the new pages must be those the copying gives up: none of the
  // pages it touches may be among the oldest.
  int live = 0;
  for (std::size_t i = uses_head_; i < uses_.size() && live < fresh; ++i) {
    const Use& u = uses_[i];
    if (use_low_[u.id] != u.low) continue;
    ++live;
    const Meta& m = meta_[u.id];
    if (m.file == f && m.page >= first && m.page <= last + d) return false;
  }

  // The old last page reaches its new place on disk at once: the file has its new length.
  // (Not a page waiting for its commit: it goes with its change.)
  const Id top = moving_.back();
  const bool write_top = !defer_writes_ && !HoldsBack(f);
  if (write_top) {
    const void* source = Data(top);
    WritePagesOut(f->name, last + d, &source, 1);
    if (f->committed && !committing_) written_since_commit_ = true;
  }
  zeros_.clear();
  for (std::int32_t k = 0; k < fresh; ++k) zeros_.push_back(FindBuffer());

  // Each buffer takes the page its bytes move to; the first pages become zero pages.
  for (std::int32_t i = first; i <= last; ++i) IndexErase(f, i);
  for (std::int32_t i = first; i <= last; ++i) {
    const Id b = moving_[std::size_t(i - first)];
    Meta& m = meta_[b];
    m.page = i + d;
    m.bucket = static_cast<std::uint8_t>((std::int64_t(m.page) + f->name_sum) % 199);
    IndexInsert(f, m.page, b);
    const bool dirty = b != top || !write_top;
    if (dirty && !dirty_[b]) f->changed.push_back(b);
    dirty_[b] = dirty;
  }
  for (std::int32_t k = 0; k < fresh; ++k) {
    const Id b = zeros_[std::size_t(k)];
    Attach(b, f, first + k);
    std::memset(Data(b), 0, kPageSize);
    dirty_[b] = true;
    f->changed.push_back(b);
  }
  // The placings the copying leaves (they order the buckets' chains): a page held before keeps
  // its buffer's, the pages new to the pool are placed in the order the copying reaches them.
  auto holder = [&](std::int32_t q) {
    return q < first + fresh ? zeros_[std::size_t(q - first)] : moving_[std::size_t(q - d - first)];
  };
  for (std::int32_t q = first; q <= last; ++q) meta_[holder(q)].placed = placed_[std::size_t(q - first)];
  for (std::int32_t q = last + d; q > last && q >= first + d; --q) meta_[holder(q)].placed = ++placings_;
  // The use order the copying leaves: going down, each page's new place, then the zero page.
  for (std::int32_t s = last; s >= first; --s) {
    Touch(moving_[std::size_t(s - first)]);
    if (s < first + fresh) Touch(zeros_[std::size_t(s - first)]);
  }
  return true;
}

PagePool::Staged* PagePool::FindStaged(const FileState* f, std::int32_t page) {
  if (f->staged == 0) return nullptr;
  const Id slot = staged_at_->Find(PageIndex::Key(f->id, page));
  return slot == kNone ? nullptr : &staged_[slot];
}

void PagePool::Stage(Id b) {
  Meta& m = meta_[b];
  FileState* f = m.file;
  Staged* s = FindStaged(f, m.page);
  if (s == nullptr) {
    if (staged_.size() >= staged_capacity_) WriteStaged(nullptr);
    if (!staged_data_) staged_data_ = std::make_unique<std::uint8_t[]>(staged_capacity_ * kPageSize);
    const std::uint32_t slot = static_cast<std::uint32_t>(staged_.size());
    staged_.push_back({f, m.page, slot});
    staged_at_->Insert(PageIndex::Key(f->id, m.page), slot);
    s = &staged_.back();
    ++f->staged;
    if (m.page > f->staged_last) f->staged_last = m.page;
  }
  // A page given up again replaces its earlier bytes, which no one can read any more.
  std::memcpy(staged_data_.get() + std::size_t(s->slot) * kPageSize, Data(b), kPageSize);
  dirty_[b] = false;
  if (f->committed && !committing_) written_since_commit_ = true;
}

void PagePool::WriteStaged(FileState* only) {
  if (staged_.empty() || (only != nullptr && only->staged == 0)) return;
  std::vector<Staged> mine;
  std::vector<Staged> rest;
  for (const Staged& s : staged_) (only == nullptr || s.file == only ? mine : rest).push_back(s);
  std::sort(mine.begin(), mine.end(), [](const Staged& a, const Staged& b) {
    return a.file->id != b.file->id ? a.file->id < b.file->id : a.page < b.page;
  });
  const void* sources[UntypedFile::kMaxRecordsPerWrite];
  for (std::size_t i = 0; i < mine.size();) {
    FileState* f = mine[i].file;
    const std::int32_t first = mine[i].page;
    int n = 0;
    while (i + std::size_t(n) < mine.size() && n < UntypedFile::kMaxRecordsPerWrite &&
           mine[i + std::size_t(n)].file == f && mine[i + std::size_t(n)].page == first + n) {
      sources[n] = staged_data_.get() + std::size_t(mine[i + std::size_t(n)].slot) * kPageSize;
      ++n;
    }
    WritePagesOut(f->name, first, sources, n);
    i += std::size_t(n);
  }
  for (const Staged& s : mine) {
    s.file->staged = 0;
    s.file->staged_last = -1;
  }
  KeepStaged(rest);
}

// The waiting pages become those of `rest` (taken from staged_, in its order), their bytes moved
// to the front slots.
void PagePool::KeepStaged(const std::vector<Staged>& rest) {
  staged_.clear();
  staged_at_->Clear();
  for (const Staged& s : rest) {
    const std::uint32_t slot = static_cast<std::uint32_t>(staged_.size());
    if (slot != s.slot)
      std::memmove(staged_data_.get() + std::size_t(slot) * kPageSize,
                   staged_data_.get() + std::size_t(s.slot) * kPageSize, kPageSize);
    staged_.push_back({s.file, s.page, slot});
    staged_at_->Insert(PageIndex::Key(s.file->id, s.page), slot);
  }
}

void PagePool::DiscardStaged(FileState* f) {
  if (f->staged == 0) return;
  std::vector<Staged> rest;
  for (const Staged& s : staged_)
    if (s.file != f) rest.push_back(s);
  KeepStaged(rest);
  f->staged = 0;
  f->staged_last = -1;
}

std::int64_t PagePool::PagesInFile(std::string_view name) {
  if (FileState* f = FindFile(name)) WriteStaged(f);
  table_.OpenUntypedFile(name, handle_, kPageSize);
  return handle_.SizeInRecords();
}

void PagePool::CheckWrite(std::string_view name, FileOperation op, int error) {
  if (error == 0) return;
  writes_failed_ = true;
  std::string_view note = write_note_;
  if (!committing_) {
    // Outside a commit: a change in progress is lost whole unless a page of it already went
    // to its file; with no change in progress there is nothing to tell.
    bool pending = false;
    for (FileState* f : committed_files_) pending = pending || !f->changed.empty();
    note = written_since_commit_ ? kNoteInPart : pending ? kNoteNotSaved : std::string_view{};
  }
  table_.set_report_note(std::string(note));
  table_.CheckFileOperation("WriteToDisk", name, op, error);
}

void PagePool::WritePagesOut(std::string_view name, std::int32_t first, const void* const* sources, int n) {
  table_.OpenUntypedFile(name, handle_, kPageSize);
  CheckWrite(name, FileOperation::kSeek, handle_.Seek(first));
  CheckWrite(name, FileOperation::kWrite, n == 1 ? handle_.WriteRecord(sources[0]) : handle_.WriteRecords(sources, n));
}

void PagePool::WriteToDisk(Id b) {
  Meta& m = meta_[b];
  const std::string& name = m.file->name;
  // Earlier bytes of the page still waiting to be written must not land over these.
  if (Staged* s = FindStaged(m.file, m.page))
    std::memcpy(staged_data_.get() + std::size_t(s->slot) * kPageSize, Data(b), kPageSize);
  const void* source = Data(b);
  WritePagesOut(name, m.page, &source, 1);
  dirty_[b] = false;
  if (m.file->committed && !committing_) written_since_commit_ = true;
}

void PagePool::ReadFromDisk(FileState* f, std::int32_t page, Id b) {
  if (const Staged* s = FindStaged(f, page)) {
    std::memcpy(Data(b), staged_data_.get() + std::size_t(s->slot) * kPageSize, kPageSize);
    dirty_[b] = false;
    return;
  }
  int error = 0;
  FileOperation op = FileOperation::kSeek;
  try {
    table_.OpenUntypedFile(f->name, handle_, kPageSize);
    // A page beyond the file's end lies inside it once the waiting pages are written.
    if (page <= f->staged_last && page >= handle_.SizeInRecords()) {
      WriteStaged(f);
      table_.OpenUntypedFile(f->name, handle_, kPageSize);
    }
    error = handle_.Seek(page);
    if (error == 0) {
      op = FileOperation::kRead;
      error = handle_.ReadRecord(Data(b));
    }
  } catch (...) {
    Release(b);
    throw;
  }
  if (error != 0) {
    Release(b);
    table_.CheckFileOperation("ReadFromDisk", f->name, op, error);
  }
  dirty_[b] = false;
}

const std::uint8_t* PagePool::ViewPage(std::string_view name, std::int32_t page) {
  return ViewPage(Ref(name), page);
}

const std::uint8_t* PagePool::ViewPage(FileRef file, std::int32_t page) {
  FileState* f = file.state;
  Id b = Lookup(f, page);
  if (b == kNone) {
    b = FindBuffer();
    ReadFromDisk(f, page, b);
    Attach(b, f, page);
    Touch(b);
    return Data(b);
  }
  const std::uint8_t* data = Data(b);
  PrefetchPage(data);
  Touch(b);
  return data;
}

const std::uint8_t* PagePool::ViewPageIfHeld(FileRef file, std::int32_t page) {
  Id b = Lookup(file.state, page);
  if (b == kNone) return nullptr;
  const std::uint8_t* data = Data(b);
  PrefetchPage(data);
  Touch(b);
  return data;
}

void PagePool::PeekPage(std::string_view name, std::int32_t page, std::uint8_t* destination) {
  FileState* f = FindFile(name);
  if (f != nullptr) WriteStaged(f);
  Id b = f != nullptr ? Lookup(f, page) : kNone;
  if (b != kNone) {
    std::memcpy(destination, Data(b), kPageSize);
    return;
  }
  FileOperation op = FileOperation::kSeek;
  table_.OpenUntypedFile(name, handle_, kPageSize);
  int error = handle_.Seek(page);
  if (error == 0) {
    op = FileOperation::kRead;
    error = handle_.ReadRecord(destination);
  }
  if (error != 0) table_.CheckFileOperation("ReadFromDisk", name, op, error);
}

void PagePool::PeekPages(std::string_view name, std::int32_t first, std::int32_t count,
                         std::uint8_t* destination) {
  FileState* f = FindFile(name);
  if (f != nullptr) WriteStaged(f);
  table_.OpenUntypedFile(name, handle_, kPageSize);
  for (std::int32_t i = 0; i < count; ++i, destination += kPageSize) {
    const std::int32_t page = first + i;
    const Id b = f != nullptr ? Lookup(f, page) : kNone;
    if (b != kNone) {
      std::memcpy(destination, Data(b), kPageSize);
      continue;
    }
    FileOperation op = FileOperation::kSeek;
    int error = handle_.Seek(page);
    if (error == 0) {
      op = FileOperation::kRead;
      error = handle_.ReadRecord(destination);
    }
    if (error != 0) table_.CheckFileOperation("ReadFromDisk", name, op, error);
  }
}

void PagePool::ReadPage(std::string_view name, std::int32_t page, std::uint8_t* destination) {
  std::memcpy(destination, ViewPage(name, page), kPageSize);
}

void PagePool::WritePage(std::string_view name, std::int32_t page, const std::uint8_t* source) {
  WritePage(Ref(name), page, source);
}

void PagePool::WritePage(FileRef file, std::int32_t page, const std::uint8_t* source) {
  FileState* f = file.state;
  Id b = Lookup(f, page);
  if (b == kNone) {
    // The source may be a page of the pool itself (ViewPage), which finding a buffer can
    // give up: take the bytes first.
    std::memcpy(scratch_, source, kPageSize);
    source = scratch_;
    b = FindBuffer();
    Attach(b, f, page);
  }
  std::uint8_t* data = Data(b);
  if (data != source) std::memcpy(data, source, kPageSize);
  if (!dirty_[b]) {
    // Dirty before the entries are looked at: this one is not let go with the stale ones.
    dirty_[b] = true;
    f->changed.push_back(b);
    // Entries of buffers written meanwhile are let go before they pile up.
    if (f->changed.size() > 2 * std::size_t(f->held) + 64) {
      std::vector<Id> live;
      TakeChanged(f, live);
      f->changed.swap(live);
    }
  }
  Touch(b);
  if (write_through_ && !defer_writes_ && !HoldsBack(f)) WriteToDisk(b);
}

bool PagePool::PageExists(std::string_view name, std::int32_t page) {
  if (IsHeld(name, page)) return true;
  // A page given up and not yet written lies inside the file once it is written.
  if (const FileState* f = FindFile(name); f != nullptr && page >= 0 && page <= f->staged_last) return true;
  table_.OpenUntypedFile(name, handle_, kPageSize);
  return page >= 0 && page < handle_.SizeInRecords();
}

// The buffers of the file: those of its direct table in page order, then any others.
void PagePool::BuffersOf(const FileState* f, std::vector<Id>& out) const {
  out.clear();
  if (f->held == 0) return;
  for (Id b : f->direct)
    if (b != kNone) out.push_back(b);
  if (f->far == 0) return;
  for (Id b = 0; b < meta_.size(); ++b)
    if (meta_[b].file == f && (meta_[b].page < 0 || meta_[b].page >= kDirectPages)) out.push_back(b);
}

// The held buffers in bucket order: bucket by bucket, the latest placed first.
void PagePool::BucketOrder(bool dirty_only, std::vector<Id>& out) const {
  out.clear();
  for (Id b = 0; b < meta_.size(); ++b)
    if (meta_[b].file != nullptr && (dirty_[b] || !dirty_only)) out.push_back(b);
  std::sort(out.begin(), out.end(), [this](Id a, Id b) {
    const Meta &x = meta_[a], &y = meta_[b];
    return x.bucket != y.bucket ? x.bucket < y.bucket : x.placed > y.placed;
  });
}

// Writes every dirty page of the file, in ascending runs of consecutive pages (none of a file
// whose pages wait for their commit).
void PagePool::FlushFile(FileState* f) {
  if (HoldsBack(f)) return;
  WriteStaged(f);  // before the dirty pages: they may be later bytes of the same pages
  BuffersOf(f, flush_);
  flush_.erase(std::remove_if(flush_.begin(), flush_.end(), [this](Id b) { return !dirty_[b]; }),
               flush_.end());
  std::sort(flush_.begin(), flush_.end(), [this](Id a, Id b) { return meta_[a].page < meta_[b].page; });
  WriteRuns(f, flush_.data(), flush_.size());
  f->changed.clear();
}

void PagePool::WriteRuns(FileState* f, const Id* ids, std::size_t count) {
  const void* sources[UntypedFile::kMaxRecordsPerWrite];
  for (std::size_t i = 0; i < count;) {
    std::int32_t first = meta_[ids[i]].page;
    int n = 0;
    while (i + std::size_t(n) < count && n < UntypedFile::kMaxRecordsPerWrite &&
           meta_[ids[i + std::size_t(n)]].page == first + n) {
      sources[n] = Data(ids[i + std::size_t(n)]);
      ++n;
    }
    WritePagesOut(f->name, first, sources, n);
    for (int k = 0; k < n; ++k) dirty_[ids[i + std::size_t(k)]] = false;
    if (f->committed && !committing_) written_since_commit_ = true;
    i += std::size_t(n);
  }
}

void PagePool::TakeChanged(FileState* f, std::vector<Id>& out) {
  const std::size_t from = out.size();
  for (Id b : f->changed)
    if (meta_[b].file == f && dirty_[b]) out.push_back(b);
  std::sort(out.begin() + std::ptrdiff_t(from), out.end(),
            [this](Id a, Id b) { return meta_[a].page < meta_[b].page; });
  out.erase(std::unique(out.begin() + std::ptrdiff_t(from), out.end()), out.end());
  f->changed.clear();
}

void PagePool::CommitChanges(std::span<const std::string_view> files, ChangeJournal* journal) {
  if (writes_failed_) return;
  // What was given up before the change goes first, outside it.
  WriteStaged(nullptr);
  commit_ids_.clear();
  struct Part {
    FileState* file;
    std::size_t begin, end;
  };
  std::vector<Part> parts;
  if (committed_files_.empty())
    for (std::string_view name : files) {
      FileState* f = Intern(name);
      f->committed = true;
      committed_files_.push_back(f);
    }
  for (std::string_view name : files) {
    FileState* f = FindFile(name);
    if (f == nullptr || f->changed.empty()) continue;
    const std::size_t begin = commit_ids_.size();
    TakeChanged(f, commit_ids_);
    if (commit_ids_.size() > begin) parts.push_back({f, begin, commit_ids_.size()});
  }
  if (parts.empty()) {
    written_since_commit_ = false;
    return;
  }
  committing_ = true;
  try {
    // Nothing of the change is in the files until the journal holds all of it.
    write_note_ = kNoteNotSaved;
    for (const Part& p : parts) {
      table_.OpenUntypedFile(p.file->name, handle_, kPageSize);
      CheckWrite(p.file->name, FileOperation::kWrite, handle_.Reserve(meta_[commit_ids_[p.end - 1]].page + 1));
    }
    if (journal != nullptr && journal->active()) {
      std::vector<ChangeJournal::Page> pages;
      pages.reserve(commit_ids_.size());
      for (const Part& p : parts)
        for (std::size_t i = p.begin; i < p.end; ++i)
          pages.push_back({p.file->name, meta_[commit_ids_[i]].page, Data(commit_ids_[i])});
      CheckWrite(journal->name(), FileOperation::kWrite, journal->Reserve(pages.size()));
      table_.set_report_note(std::string(kNoteNotSaved));
      journal->Record(pages);
      write_note_ = kNoteCompletedAtStart;
      table_.set_report_note({});
    } else {
      write_note_ = kNoteInPart;
    }
    for (const Part& p : parts) WriteRuns(p.file, commit_ids_.data() + p.begin, p.end - p.begin);
    if (synchronous_)
      for (const Part& p : parts) {
        table_.OpenUntypedFile(p.file->name, handle_, kPageSize);
        CheckWrite(p.file->name, FileOperation::kWrite, handle_.Sync());
      }
    if (journal != nullptr && journal->active()) {
      table_.set_report_note(std::string(kNoteCompletedAtStart));
      journal->Clear();
      table_.set_report_note({});
    }
  } catch (...) {
    writes_failed_ = true;
    committing_ = false;
    write_note_ = kNoteInPart;
    throw;
  }
  committing_ = false;
  written_since_commit_ = false;
  write_note_ = kNoteInPart;
  QueueSetAside();
  // Buffers taken past the limit for pages that waited for this commit are given up again.
  if (held_ > limit_) SetMaxBufferPages(limit_);
}

void PagePool::QueueSetAside() {
  // Those not used since they were set aside were the oldest then: they go first, while the
  // pool is past its limit; the others are queued as used now.
  for (const Use& u : set_aside_) {
    if (meta_[u.id].file == nullptr) continue;
    if (use_low_[u.id] == u.low && held_ > limit_ && !dirty_[u.id]) {
      DropBuffer(u.id);
      continue;
    }
    Touch(u.id);
  }
  set_aside_.clear();
}

void PagePool::HoldChangesFor(std::span<const std::string_view> files) {
  hold_ = !files.empty();
  QueueSetAside();
  if (!hold_) return;
  for (std::string_view name : files) {
    FileState* f = Intern(name);
    if (f->committed) continue;
    f->committed = true;
    committed_files_.push_back(f);
  }
}

bool PagePool::HoldsBack(const FileState* f) const { return hold_ && f->committed && !committing_; }

bool PagePool::HeldBack(Id b) const { return hold_ && dirty_[b] && HoldsBack(meta_[b].file); }

void PagePool::SyncFiles(std::span<const std::string_view> files) {
  if (writes_failed_) return;
  WriteStaged(nullptr);
  for (std::string_view name : files) {
    if (!FilePresent(name)) continue;
    table_.OpenUntypedFile(name, handle_, kPageSize);
    CheckWrite(name, FileOperation::kWrite, handle_.Sync());
  }
}

void PagePool::FlushAllBuffers() {
  if (writes_failed_) return;
  WriteStaged(nullptr);
  // Files are written in the order their first dirty buffer is met walking the buckets.
  BucketOrder(true, order_);
  for (Id b : order_)
    if (meta_[b].file != nullptr && dirty_[b] && !HoldsBack(meta_[b].file)) FlushFile(meta_[b].file);
}

void PagePool::FlushFileBuffers(std::string_view name) {
  if (writes_failed_) return;
  if (FileState* f = FindFile(name)) FlushFile(f);
}

void PagePool::DropPage(std::string_view name, std::int32_t page) {
  FileState* f = FindFile(name);
  if (f == nullptr) return;
  Id b = Lookup(f, page);
  if (b != kNone) DropBuffer(b);
  table_.ForgetReadAhead(name);
}

void PagePool::DropFileBuffers(std::string_view name) {
  FileState* f = FindFile(name);
  if (f == nullptr) return;
  BuffersOf(f, order_);
  for (Id b : order_) DropBuffer(b);
  table_.ForgetReadAhead(name);
}

void PagePool::SetMaxBufferPages(std::uint16_t limit) {
  if (limit == 0) return;
  // Buffers are given up in bucket order, not by age.
  if (held_ > limit) {
    BucketOrder(false, order_);
    for (std::size_t i = 0; i < order_.size() && held_ > limit; ++i) {
      Id b = order_[i];
      if (HeldBack(b)) continue;
      if (dirty_[b]) WriteToDisk(b);
      DropBuffer(b);
    }
  }
  limit_ = limit;
}

bool PagePool::FilePresent(std::string_view name) const {
  if (name.empty()) return false;
  std::optional<std::string> path = HostPath(name);
  return path && IdentifyPath(*path, false).has_value();
}

void PagePool::EraseStoreFile(std::string_view name) {
  // Pages given up and not yet written would have been written to the file now erased.
  if (FileState* f = FindFile(name)) DiscardStaged(f);
  if (!FilePresent(name)) return;
  DropFileBuffers(name);
  table_.OpenUntypedFile(name, handle_, kPageSize);
  table_.CloseFile(name);
  table_.DeleteFile(name);
}

void PagePool::CreateStoreFile(std::string_view name) {
  EraseStoreFile(name);
  table_.RewriteUntypedFile(name, handle_, kPageSize);
}

std::string PagePool::UniqueFileName(std::string_view directory, std::string_view extension) {
  std::uniform_int_distribution<int> draw(1, 65534);
  for (;;) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%5d", draw(random_));
    std::string name;
    name.reserve(directory.size() + 8 + extension.size());
    name.append(directory).append("xxx").append(digits).append(extension);
    if (!FilePresent(name)) return name;
  }
}

namespace {

// The temporary folder as a prefix of names, short enough for a list's name (80 characters).
std::string TemporaryFolder() {
  constexpr std::size_t kRoom = 80 - 12;  // "xxx12345.LRF"
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir != nullptr && dir[0] == '/' ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder.size() <= kRoom ? folder : "/tmp/";
}

}  // namespace

std::string PagePool::CreateListFile(std::string_view extension) {
  for (;;) {
    std::string name = UniqueFileName(list_folder_, extension);
    // Pages given up and not yet written would have been written to an older file of the name.
    if (FileState* f = FindFile(name)) DiscardStaged(f);
    const int error = table_.CreateHeldFile(name, handle_, kPageSize);
    if (error == 0) return name;
    if (error == EEXIST) continue;  // made by another run since the name was drawn
    if (list_folder_.empty() && (error == EACCES || error == EROFS || error == EPERM)) {
      list_folder_ = TemporaryFolder();
      continue;
    }
    table_.CheckFileOperation("RewriteUntypedFile", name, FileOperation::kRewrite, error);
  }
}

void PagePool::ReadHeader(std::string_view name, std::uint8_t* destination, std::size_t n) {
  const std::uint8_t* page = ViewPage(name, 0);
  std::memcpy(destination, page, n < kPageSize ? n : kPageSize);
}

void PagePool::WriteHeader(std::string_view name, const std::uint8_t* source, std::size_t n) {
  std::uint8_t page[kPageSize];
  ReadPage(name, 0, page);
  std::memcpy(page, source, n < kPageSize ? n : kPageSize);
  WritePage(name, 0, page);
}

}  // namespace qb
