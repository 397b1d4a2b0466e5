#include "store/page_pool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace qb {

struct PagePool::FileState {
  std::string name;
  std::uint32_t id = 0;
  std::uint16_t name_sum = 0;  // sum of the character codes, as 16 bits
  Buffer* buffers = nullptr;   // every buffer of this file, in no particular order
};

struct PagePool::Buffer {
  std::uint8_t data[kPageSize];
  FileState* file = nullptr;
  std::int32_t page = 0;
  bool dirty = false;
  std::uint8_t bucket = 0;
  std::uint64_t stamp = 0;
  Buffer* bucket_prev = nullptr;  // nullptr at the head of the chain
  Buffer* bucket_next = nullptr;
  Buffer* lru_prev = nullptr;  // stamp order, oldest first
  Buffer* lru_next = nullptr;
  Buffer* file_prev = nullptr;
  Buffer* file_next = nullptr;
};

// Hash index from (file id, page) to the buffer holding it: open addressing with linear
// probing and deletion by backward shift.
class PagePool::PageIndex {
 public:
  PageIndex() { Resize(1024); }

  Buffer* Find(std::uint64_t key) const {
    std::size_t i = Home(key);
    for (;;) {
      const Slot& s = slots_[i];
      if (s.buffer == nullptr) return nullptr;
      if (s.key == key) return s.buffer;
      i = (i + 1) & mask_;
    }
  }

  void Insert(std::uint64_t key, Buffer* b) {
    if ((count_ + 1) * 2 > slots_.size()) Resize(slots_.size() * 2);
    std::size_t i = Home(key);
    while (slots_[i].buffer != nullptr) i = (i + 1) & mask_;
    slots_[i] = {key, b};
    ++count_;
  }

  void Erase(std::uint64_t key) {
    std::size_t i = Home(key);
    while (slots_[i].buffer != nullptr && slots_[i].key != key) i = (i + 1) & mask_;
    if (slots_[i].buffer == nullptr) return;
    slots_[i].buffer = nullptr;
    --count_;
    std::size_t j = i;
    for (;;) {
      j = (j + 1) & mask_;
      if (slots_[j].buffer == nullptr) return;
      std::size_t home = Home(slots_[j].key);
      // Move slot j back into the hole at i unless its home lies cyclically in (i, j].
      bool stays = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
      if (!stays) {
        slots_[i] = slots_[j];
        slots_[j].buffer = nullptr;
        i = j;
      }
    }
  }

  static std::uint64_t Key(std::uint32_t file_id, std::int32_t page) {
    return (std::uint64_t(file_id) << 32) | std::uint32_t(page);
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    Buffer* buffer = nullptr;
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
      if (s.buffer != nullptr) Insert(s.key, s.buffer);
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

PagePool::PagePool(OpenFileTable& table, UseCounter& counter, std::mt19937& random)
    : table_(table), counter_(counter), random_(random), index_(std::make_unique<PageIndex>()) {
  reserve_ = new Buffer;
  SetMaxBufferPages(256);
  write_through_ = false;
}

PagePool::~PagePool() {
  for (Buffer* b = lru_head_; b != nullptr;) {
    Buffer* next = b->lru_next;
    if (b != reserve_) delete b;
    b = next;
  }
  while (free_ != nullptr) {
    Buffer* next = free_->lru_next;
    delete free_;
    free_ = next;
  }
  delete reserve_;
}

int PagePool::BucketOf(std::string_view name, std::int32_t page) {
  std::uint16_t sum = 0;
  for (char c : name) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
  std::int64_t r = (std::int64_t(page) + sum) % 199;
  return static_cast<int>(r < 0 ? r + 199 : r);
}

PagePool::FileState* PagePool::FindFile(std::string_view name) const {
  if (last_file_ != nullptr && last_file_->name == name) return last_file_;
  auto it = files_.find(name);
  if (it == files_.end()) return nullptr;
  last_file_ = it->second.get();
  return last_file_;
}

PagePool::FileState* PagePool::Intern(std::string_view name) {
  if (FileState* f = FindFile(name)) return f;
  auto f = std::make_unique<FileState>();
  f->name.assign(name);
  f->id = static_cast<std::uint32_t>(file_list_.size());
  for (char c : name) f->name_sum = static_cast<std::uint16_t>(f->name_sum + static_cast<unsigned char>(c));
  FileState* raw = f.get();
  file_list_.push_back(raw);
  files_.emplace(raw->name, std::move(f));
  last_file_ = raw;
  return raw;
}

PagePool::Buffer* PagePool::Lookup(const FileState* f, std::int32_t page) const {
  return index_->Find(PageIndex::Key(f->id, page));
}

bool PagePool::IsHeld(std::string_view name, std::int32_t page) const {
  const FileState* f = FindFile(name);
  return f != nullptr && Lookup(f, page) != nullptr;
}

bool PagePool::IsDirty(std::string_view name, std::int32_t page) const {
  const FileState* f = FindFile(name);
  const Buffer* b = f ? Lookup(f, page) : nullptr;
  return b != nullptr && b->dirty;
}

void PagePool::Touch(Buffer* b) {
  b->stamp = counter_.Next();
  if (b == lru_tail_) return;
  // Unlink, then append as the newest.
  if (b->lru_prev) b->lru_prev->lru_next = b->lru_next; else lru_head_ = b->lru_next;
  b->lru_next->lru_prev = b->lru_prev;
  b->lru_prev = lru_tail_;
  b->lru_next = nullptr;
  lru_tail_->lru_next = b;
  lru_tail_ = b;
}

void PagePool::Attach(Buffer* b, FileState* f, std::int32_t page) {
  b->file = f;
  b->page = page;
  std::int64_t r = (std::int64_t(page) + f->name_sum) % 199;
  b->bucket = static_cast<std::uint8_t>(r < 0 ? r + 199 : r);
  Buffer*& head = buckets_[b->bucket];
  b->bucket_prev = nullptr;
  b->bucket_next = head;
  if (head) head->bucket_prev = b;
  head = b;
  b->lru_prev = lru_tail_;
  b->lru_next = nullptr;
  if (lru_tail_) lru_tail_->lru_next = b; else lru_head_ = b;
  lru_tail_ = b;
  b->file_prev = nullptr;
  b->file_next = f->buffers;
  if (f->buffers) f->buffers->file_prev = b;
  f->buffers = b;
  index_->Insert(PageIndex::Key(f->id, page), b);
}

void PagePool::Detach(Buffer* b) {
  index_->Erase(PageIndex::Key(b->file->id, b->page));
  if (b->bucket_prev) b->bucket_prev->bucket_next = b->bucket_next; else buckets_[b->bucket] = b->bucket_next;
  if (b->bucket_next) b->bucket_next->bucket_prev = b->bucket_prev;
  if (b->lru_prev) b->lru_prev->lru_next = b->lru_next; else lru_head_ = b->lru_next;
  if (b->lru_next) b->lru_next->lru_prev = b->lru_prev; else lru_tail_ = b->lru_prev;
  if (b->file_prev) b->file_prev->file_next = b->file_next; else b->file->buffers = b->file_next;
  if (b->file_next) b->file_next->file_prev = b->file_prev;
  b->file = nullptr;
  b->bucket_prev = b->bucket_next = b->lru_prev = b->lru_next = b->file_prev = b->file_next = nullptr;
}

// A buffer that holds no page any more leaves the count; its memory is kept for reuse.
void PagePool::Release(Buffer* b) {
  --held_;
  b->dirty = false;
  if (b == reserve_) {
    reserve_in_use_ = false;
    return;
  }
  b->lru_next = free_;
  free_ = b;
}

void PagePool::DropBuffer(Buffer* b) {
  Detach(b);
  Release(b);
}

PagePool::Buffer* PagePool::NewBuffer() {
  if (free_ != nullptr) {
    Buffer* b = free_;
    free_ = b->lru_next;
    b->lru_next = nullptr;
    return b;
  }
  return new (std::nothrow) Buffer;
}

PagePool::Buffer* PagePool::FindBuffer() {
  Buffer* b = nullptr;
  if (held_ < limit_) b = NewBuffer();
  if (b != nullptr) {
    ++held_;
    return b;
  }
  // Full, or no memory: the reserve when nothing is held, else the least recently used.
  if (held_ == 0 || lru_head_ == nullptr) {
    if (reserve_in_use_) throw std::bad_alloc();
    reserve_in_use_ = true;
    ++held_;
    return reserve_;
  }
  Buffer* victim = lru_head_;
  if (victim->dirty) WriteToDisk(victim);
  Detach(victim);
  return victim;
}

void PagePool::WriteToDisk(Buffer* b) {
  const std::string& name = b->file->name;
  table_.OpenUntypedFile(name, handle_, kPageSize);
  table_.CheckFileOperation("WriteToDisk", name, FileOperation::kSeek, handle_.Seek(b->page));
  table_.CheckFileOperation("WriteToDisk", name, FileOperation::kWrite, handle_.WriteRecord(b->data));
  b->dirty = false;
}

void PagePool::ReadFromDisk(FileState* f, std::int32_t page, Buffer* b) {
  int error = 0;
  FileOperation op = FileOperation::kSeek;
  try {
    table_.OpenUntypedFile(f->name, handle_, kPageSize);
    error = handle_.Seek(page);
    if (error == 0) {
      op = FileOperation::kRead;
      error = handle_.ReadRecord(b->data);
    }
  } catch (...) {
    Release(b);
    throw;
  }
  if (error != 0) {
    Release(b);
    table_.CheckFileOperation("ReadFromDisk", f->name, op, error);
  }
  b->dirty = false;
}

const std::uint8_t* PagePool::ViewPage(std::string_view name, std::int32_t page) {
  FileState* f = Intern(name);
  Buffer* b = Lookup(f, page);
  if (b == nullptr) {
    b = FindBuffer();
    ReadFromDisk(f, page, b);
    Attach(b, f, page);
  }
  Touch(b);
  return b->data;
}

void PagePool::ReadPage(std::string_view name, std::int32_t page, std::uint8_t* destination) {
  std::memcpy(destination, ViewPage(name, page), kPageSize);
}

void PagePool::WritePage(std::string_view name, std::int32_t page, const std::uint8_t* source) {
  FileState* f = Intern(name);
  Buffer* b = Lookup(f, page);
  if (b == nullptr) {
    // The source may be a page of the pool itself (ViewPage), which finding a buffer can
    // give up: take the bytes first.
    std::memcpy(scratch_, source, kPageSize);
    source = scratch_;
    b = FindBuffer();
    Attach(b, f, page);
  }
  if (b->data != source) std::memcpy(b->data, source, kPageSize);
  b->dirty = true;
  Touch(b);
  if (write_through_) WriteToDisk(b);
}

bool PagePool::PageExists(std::string_view name, std::int32_t page) {
  if (IsHeld(name, page)) return true;
  table_.OpenUntypedFile(name, handle_, kPageSize);
  return page >= 0 && page < handle_.SizeInRecords();
}

void PagePool::FlushFile(FileState* f) {
  for (Buffer* b = f->buffers; b != nullptr; b = b->file_next)
    if (b->dirty) WriteToDisk(b);
}

void PagePool::FlushAllBuffers() {
  // Files are written in the order their first dirty buffer is met walking the buckets.
  for (int i = 0; i < 200; ++i)
    for (Buffer* b = buckets_[i]; b != nullptr; b = b->bucket_next)
      if (b->dirty) FlushFile(b->file);
}

void PagePool::FlushFileBuffers(std::string_view name) {
  if (FileState* f = FindFile(name)) FlushFile(f);
}

void PagePool::DropPage(std::string_view name, std::int32_t page) {
  FileState* f = FindFile(name);
  if (f == nullptr) return;
  if (Buffer* b = Lookup(f, page)) DropBuffer(b);
}

void PagePool::DropFileBuffers(std::string_view name) {
  FileState* f = FindFile(name);
  if (f == nullptr) return;
  while (f->buffers != nullptr) DropBuffer(f->buffers);
}

void PagePool::SetMaxBufferPages(std::uint16_t limit) {
  if (limit == 0) return;
  // Buffers are given up in bucket order, not by age.
  int i = 0;
  while (held_ > limit && i < 200) {
    Buffer* b = buckets_[i];
    if (b == nullptr) {
      ++i;
      continue;
    }
    if (b->dirty) WriteToDisk(b);
    DropBuffer(b);
  }
  limit_ = limit;
  while (free_ != nullptr) {
    Buffer* next = free_->lru_next;
    delete free_;
    free_ = next;
  }
}

bool PagePool::FilePresent(std::string_view name) const {
  if (name.empty()) return false;
  std::string path(name);
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void PagePool::EraseStoreFile(std::string_view name) {
  if (!FilePresent(name)) return;
  DropFileBuffers(name);
  table_.OpenUntypedFile(name, handle_, kPageSize);
  table_.CloseFile(name);
  std::string path(name);
  ::unlink(path.c_str());  // a failure of the deletion itself is not reported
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
