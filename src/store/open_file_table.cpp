#include "store/open_file_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

#include "platform/dos_path.h"
#include "platform/program_end.h"
#include "store/open_file_entry.h"
#include "store/text_file.h"

namespace qb {

namespace {

int OpenFd(const std::string& name, int flags, mode_t mode = 0666) {
  // DOS-style names ("a:\\CARD.DAT") lead to their host paths; a drive with nothing set
  // has no disk in it.
  std::optional<std::string> path = HostPath(name);
  if (!path) {
    errno = ENOMEDIUM;
    return -1;
  }
  int fd;
  do {
    fd = ::open(path->c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The size of the file open on fd, and which file it is when it is a regular one.
void Identify(int fd, OpenFileEntry& e) {
  std::optional<FileIdentity> id = IdentifyDescriptor(fd);
  // With identified false, Park asks the system again before it decides whether to keep the
  // descriptor.
  if (!id) {
    e.size_bytes = 0;
    e.identified = false;
    return;
  }
  e.size_bytes = id->size;
  e.identified = id->regular;
  e.device = id->device;
  e.inode = id->inode;
}

// The permission bits of the file of that name; -1 when it is not there.
int BitsOf(std::string_view name) {
  std::optional<std::string> path = HostPath(name);
  if (!path) return -1;
  std::optional<FileIdentity> file = IdentifyPath(*path);
  return file && file->regular ? int(file->bits & 0777) : -1;
}

// The host path of a table's name, as the recorder is told it.
std::string RecordedPath(std::string_view name) { return HostPath(name).value_or(std::string(name)); }

}  // namespace

// ---- UntypedFile ----

std::int64_t UntypedFile::SizeInRecords() const {
  if (entry_ == nullptr || entry_->record_size == 0) return 0;
  return entry_->size_bytes / entry_->record_size;
}

// Only the handle's own position moves, and it may lie past the end: a read there reports
// kErrorPastEndOfFile, while a write there extends the file.
int UntypedFile::Seek(std::int64_t record) {
  if (entry_ == nullptr) return EBADF;
  if (record < 0) return EINVAL;
  position_ = record;
  return 0;
}

namespace {

// Reads `size` bytes at `offset`: 0, the errno, or kErrorPastEndOfFile when fewer than `need`
// bytes lie in the file. `got` receives the number read.
int ReadAt(int fd, void* out, std::size_t size, off_t offset, std::size_t need, std::size_t& got) {
  auto* p = static_cast<char*>(out);
  got = 0;
  // pread may deliver less than was asked for, so the loop goes on from the bytes already received
  // until the request is filled or the file ends.
  while (got < size) {
    ssize_t n = ::pread(fd, p + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // A short result is still a success when it covers `need`; this lets a read-ahead near the end
  // of the file ask for more than is there.
  return got < need ? kErrorPastEndOfFile : 0;
}

}  // namespace

// Serves the record from the read-ahead window if it lies there, fills a new window when the read
// continues a sequence, and otherwise reads one record directly. Reading 5, then 6, reads 5 alone
// and fetches 6 to 133 at once; 134 then starts the next window. The sequence is tracked in the
// entry, so handles on the same file share it. On an error neither the position nor last_read
// moves.
int UntypedFile::ReadRecord(void* destination) {
  if (entry_ == nullptr) return EBADF;
  OpenFileEntry& e = *entry_;
  std::size_t size = e.record_size;
  std::int64_t record = position_;
  if (e.ahead_count > 0 && record >= e.ahead_first && record < e.ahead_first + e.ahead_count) {
    std::memcpy(destination, e.ahead.get() + std::size_t(record - e.ahead_first) * size, size);
  } else if (record == e.last_read + 1 && size == 512) {
    // A sequence: read the next records in one call.
    if (!e.ahead) e.ahead.reset(new std::uint8_t[OpenFileEntry::kReadAheadRecords * 512]);
    // The window is emptied before the buffer is overwritten, so that a failed read cannot leave
    // old bounds over changed bytes. Only the first record has to be complete.
    std::size_t got = 0;
    e.ahead_count = 0;
    int error = ReadAt(e.fd, e.ahead.get(), OpenFileEntry::kReadAheadRecords * size,
                       static_cast<off_t>(record) * static_cast<off_t>(size), size, got);
    if (error != 0) return error;
    e.ahead_first = record;
    // Only whole records enter the window: if 1300 bytes remain in the file, the count is 2 and
    // the last 276 bytes are not served.
    e.ahead_count = static_cast<std::int32_t>(got / size);
    std::memcpy(destination, e.ahead.get(), size);
  } else {
    std::size_t got = 0;
    int error = ReadAt(e.fd, destination, size, static_cast<off_t>(record) * static_cast<off_t>(size), size, got);
    if (error != 0) return error;
  }
  e.last_read = record;
  ++position_;
  return 0;
}

int UntypedFile::WriteRecord(const void* source) {
  if (entry_ == nullptr) return EBADF;
  if (entry_->write_error != 0) return entry_->write_error;
  std::size_t size = entry_->record_size;
  if (int injected = entry_->table->InjectedFailure(std::int64_t(size), entry_->name)) return injected;
  off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(size);
  auto* in = static_cast<const char*>(source);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(entry_->fd, in + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  if (FileRecorder* r = entry_->table->recorder()) {
    const FileRecorder::Bytes part(static_cast<const std::uint8_t*>(source), size);
    r->Wrote(RecordedPath(entry_->name), offset, {&part, 1});
  }
  std::int64_t end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size);
  if (end > entry_->size_bytes) entry_->size_bytes = end;
  OpenFileEntry& e = *entry_;
  if (e.ahead_count > 0 && position_ >= e.ahead_first && position_ < e.ahead_first + e.ahead_count)
    std::memcpy(e.ahead.get() + std::size_t(position_ - e.ahead_first) * size, source, size);
  ++position_;
  return 0;
}

int UntypedFile::WriteRecords(const void* const* sources, int count) {
  if (entry_ == nullptr) return EBADF;
  if (count <= 0) return 0;
  if (count > kMaxRecordsPerWrite) count = kMaxRecordsPerWrite;
  OpenFileEntry& e = *entry_;
  if (e.write_error != 0) return e.write_error;
  std::size_t size = e.record_size;
  if (int injected = e.table->InjectedFailure(std::int64_t(size) * count, e.name)) return injected;
  iovec parts[kMaxRecordsPerWrite];
  for (int i = 0; i < count; ++i) parts[i] = {const_cast<void*>(sources[i]), size};
  off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(size);
  std::size_t total = size * std::size_t(count), done = 0;
  int first = 0;
  while (done < total) {
    ssize_t n = ::pwritev(e.fd, parts + first, count - first, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
    // Step over what was written, part of a record included.
    std::size_t skip = static_cast<std::size_t>(n);
    while (first < count && skip >= parts[first].iov_len) skip -= parts[first++].iov_len;
    if (first < count) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + skip;
      parts[first].iov_len -= skip;
    }
  }
  if (FileRecorder* r = e.table->recorder()) {
    FileRecorder::Bytes written[kMaxRecordsPerWrite];
    for (int i = 0; i < count; ++i) written[i] = {static_cast<const std::uint8_t*>(sources[i]), size};
    r->Wrote(RecordedPath(e.name), offset, {written, std::size_t(count)});
  }
  std::int64_t end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(total);
  if (end > e.size_bytes) e.size_bytes = end;
  for (int i = 0; i < count; ++i) {
    std::int64_t record = position_ + i;
    if (e.ahead_count > 0 && record >= e.ahead_first && record < e.ahead_first + e.ahead_count)
      std::memcpy(e.ahead.get() + std::size_t(record - e.ahead_first) * size, sources[i], size);
  }
  position_ += count;
  return 0;
}

int UntypedFile::Reserve(std::int64_t records) {
  if (entry_ == nullptr) return EBADF;
  OpenFileEntry& e = *entry_;
  const std::int64_t want = records * std::int64_t(e.record_size);
  if (want <= e.size_bytes) return 0;
  if (e.write_error != 0) return e.write_error;
  if (int injected = e.table->InjectedFailure(0, e.name)) return injected;
  auto reserve = [&] {
    int r;
    do {
      r = ::fallocate(e.fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(e.size_bytes),
                      static_cast<off_t>(want - e.size_bytes));
    } while (r != 0 && errno == EINTR);
    return r == 0 || errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
  };
  int error = reserve();
  if (error != ENOSPC) return error;
  // A busy file system can refuse a reservation while it still has room (blocks it has yet
  // to free or to count): once more, and then the free space decides. With ample room the
  // reservation was only a precaution, and a write that finds no room reports it all the same.
  error = reserve();
  if (error != ENOSPC) return error;
  struct statvfs fs {};
  if (::fstatvfs(e.fd, &fs) != 0) return error;
  const unsigned long long free_bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  const auto needed = static_cast<unsigned long long>(want - e.size_bytes);
  return free_bytes >= 2 * needed + (std::uint64_t(16) << 20) ? 0 : error;
}

int UntypedFile::Sync() {
  if (entry_ == nullptr) return EBADF;
  if (int injected = entry_->table->InjectedFailure(0, entry_->name)) return injected;
  int r;
  do {
    r = ::fdatasync(entry_->fd);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return errno;
  if (FileRecorder* recorder = entry_->table->recorder()) recorder->Synced(RecordedPath(entry_->name));
  return 0;
}

int UntypedFile::Truncate(std::int64_t records) {
  if (entry_ == nullptr) return EBADF;
  OpenFileEntry& e = *entry_;
  const std::int64_t bytes = records * std::int64_t(e.record_size);
  if (e.write_error != 0) return e.write_error;
  if (::ftruncate(e.fd, static_cast<off_t>(bytes)) != 0) return errno;
  if (FileRecorder* r = e.table->recorder()) r->Truncated(RecordedPath(e.name), bytes);
  e.size_bytes = bytes;
  e.ahead_count = 0;
  e.last_read = -2;
  return 0;
}

// ---- OpenFileTable ----

void OpenFileTable::InjectWriteFailure(std::int64_t bytes, int error, std::string_view file) {
  // A negative budget turns injection off, and an empty file name makes it apply to every file.
  write_budget_ = bytes;
  injected_error_ = error;
  injected_file_.assign(file);
}

// Charges `bytes` against the budget and gives the injected error once it no longer suffices. With
// a budget of 1000, a first write of 512 leaves 488, and the second fails and sets the budget to
// 0; from then on calls for zero bytes fail as well. Files other than the named one neither fail
// nor use up the budget.
int OpenFileTable::InjectedFailure(std::int64_t bytes, std::string_view file) {
  if (write_budget_ < 0) return 0;
  if (!injected_file_.empty() && file != injected_file_) return 0;
  if (bytes > write_budget_ || (bytes == 0 && write_budget_ == 0)) {
    write_budget_ = 0;
    return injected_error_;
  }
  write_budget_ -= bytes;
  return 0;
}

// Both lists are circular with a head that holds no file, so linking and unlinking need no special
// case for an empty list. The reserve entry is allocated now so that a file can still be opened
// when memory runs out later.
OpenFileTable::OpenFileTable(UseCounter& counter, ErrorConsole* console)
    : counter_(counter), console_(console) {
  head_ = new OpenFileEntry;
  head_->prev = head_->next = head_;
  lru_head_ = new OpenFileEntry;
  lru_head_->lru_prev = lru_head_->lru_next = lru_head_;
  reserve_ = new OpenFileEntry;
  SetMaxOpenFiles(1);
}

OpenFileTable::~OpenFileTable() {
  while (head_->next != head_) {
    OpenFileEntry* e = head_->next;
    if (e->text && e->text->writing) e->text->Flush();
    if (e->text && e->text->handle) e->text->handle->state_ = nullptr;
    if (e->fd >= 0) ::close(e->fd);
    RemoveEntry(e);
  }
  for (Parked& p : parked_) ::close(p.fd);
  for (Held& h : held_) ::close(h.fd);
  delete reserve_;
  delete lru_head_;
  delete head_;
}

OpenFileEntry* OpenFileTable::Find(std::string_view name) const {
  // The pool alternates between few files (the one it reads, the one whose page it gives up):
  // the two entries found last are tried before the name map.
  for (OpenFileEntry* e : recent_)
    if (e != nullptr && e->name.size() == name.size() &&
        std::memcmp(e->name.data(), name.data(), name.size()) == 0)
      return e;
  auto it = by_name_.find(name);
  if (it == by_name_.end()) return nullptr;
  // The latest find moves to the front and pushes out the older one. RemoveEntry clears these
  // pointers, so they never lead to a deleted entry.
  recent_[1] = recent_[0];
  recent_[0] = it->second;
  return it->second;
}

bool OpenFileTable::IsOpen(std::string_view name) const { return Find(name) != nullptr; }

std::string OpenFileTable::OpenNamesForTest() const {
  std::string out;
  for (OpenFileEntry* e = head_->next; e != head_; e = e->next) {
    if (!out.empty()) out += ' ';
    out += e->name;
  }
  return out;
}

void OpenFileTable::Stamp(OpenFileEntry* e) {
  e->stamp = counter_.Next();
  // Repeated use of the same file ends here, with the new stamp but without relinking.
  if (lru_head_->lru_prev == e) return;  // already the newest
  // The newest stamp goes to the end of the stamp-ordered list.
  e->lru_prev->lru_next = e->lru_next;
  e->lru_next->lru_prev = e->lru_prev;
  // The current last entry has to be read here, before the head's lru_prev is set to `e` below.
  e->lru_prev = lru_head_->lru_prev;
  e->lru_next = lru_head_;
  lru_head_->lru_prev->lru_next = e;
  lru_head_->lru_prev = e;
}

OpenFileEntry* OpenFileTable::LeastRecentlyUsed() const {
  // An untyped file closed for room is opened again by the next page call that names it; a
  // text file cannot be, and the report, export or import writing or reading it would fail.
  // So the victim is the least recently used untyped file, and a text file only when every
  // open file is one. (At most `limit` entries: the walk is short.)
  for (OpenFileEntry* e = lru_head_->lru_next; e != lru_head_; e = e->lru_next)
    if (e->kind == 1) return e;
  // Reached when no untyped file is open: the oldest text file, or null when the list is empty.
  OpenFileEntry* e = lru_head_->lru_next;
  return e == lru_head_ ? nullptr : e;
}

// Provides an entry not yet linked into the table; AddEntry must follow. One closing is enough to
// make room, because files are added one at a time and SetMaxOpenFiles closes down to a lowered
// limit. Closing a victim can report an error and throw, in which case nothing has been acquired.
OpenFileEntry* OpenFileTable::AcquireSlot() {
  if (open_count_ >= limit_) {
    if (OpenFileEntry* victim = LeastRecentlyUsed()) CloseEntry(victim);
  }
  if (auto* e = new (std::nothrow) OpenFileEntry) return e;
  // No memory for a new entry: the reserve, or the slot of the least recently used file.
  if (open_count_ == 0) {
    reserve_in_use_ = true;
    return reserve_;
  }
  OpenFileEntry* victim = LeastRecentlyUsed();
  // Noted before the closing, because CloseEntry deletes every entry but the reserve.
  bool was_reserve = victim == reserve_;
  CloseEntry(victim);
  if (was_reserve) {
    reserve_in_use_ = true;
    return reserve_;
  }
  if (auto* e = new (std::nothrow) OpenFileEntry) return e;  // the memory just released
  if (!reserve_in_use_) {
    reserve_in_use_ = true;
    return reserve_;
  }
  // The last attempt, with the reserve already taken by another file: here a lack of memory throws
  // std::bad_alloc.
  return new OpenFileEntry;
}

void OpenFileTable::AddEntry(OpenFileEntry* e, std::string_view name) {
  e->name.assign(name);
  e->table = this;
  e->identified = false;  // an entry is used again for other files
  e->write_error = 0;
  e->ahead_count = 0;
  e->last_read = -2;
  e->prev = head_;
  e->next = head_->next;
  head_->next->prev = e;
  head_->next = e;
  // Not yet stamped: it joins the stamp order as the oldest until Stamp moves it.
  e->lru_next = lru_head_->lru_next;
  e->lru_prev = lru_head_;
  lru_head_->lru_next->lru_prev = e;
  lru_head_->lru_next = e;
  by_name_.emplace(e->name, e);
  ++open_count_;
}

// Undoes AddEntry without closing the descriptor, which the caller must have closed, parked or
// never obtained. The name is erased from the map while the entry that owns the string still
// exists.
void OpenFileTable::RemoveEntry(OpenFileEntry* e) {
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->lru_prev->lru_next = e->lru_next;
  e->lru_next->lru_prev = e->lru_prev;
  by_name_.erase(e->name);
  for (OpenFileEntry*& r : recent_)
    if (r == e) r = nullptr;
  --open_count_;
  if (e == reserve_) {
    reserve_in_use_ = false;
    e->text.reset();
    e->fd = -1;
    e->size_bytes = 0;
  } else {
    delete e;
  }
}

// Closes and removes the entry, then checks the close (the entry is gone before a report, so
// that the shutdown does not meet it again).
void OpenFileTable::CloseEntry(OpenFileEntry* e) {
  int error = 0;
  FileOperation op = FileOperation::kClose;
  // Buffered text has to be flushed while the descriptor is still open. An earlier failure takes
  // precedence: the buffer is then not flushed, and an error of the close does not replace it.
  if (e->text) {
    // A failure of the caller's reads or writes that was never taken is reported now.
    if (e->text->error != 0) {
      error = e->text->error;
      op = e->text->writing ? FileOperation::kWrite : FileOperation::kRead;
    } else if (e->text->writing) {
      error = e->text->Flush();
    }
    if (e->text->handle) {
      // The state is destroyed with the entry, so the handle must let go of it now.
      e->text->handle->state_ = nullptr;
      e->text->handle = nullptr;
    }
  }
  if (e->fd >= 0) {
    // An untyped file's descriptor passes to the parked list and stays open, which makes closing
    // for room cheap to reverse. Text descriptors are really closed.
    if (e->kind == 1 && e->text == nullptr) {
      Park(*e);
    } else if (::close(e->fd) != 0 && error == 0 && errno != EINTR) {
      error = errno;
    }
  }
  e->fd = -1;
  // Copied because RemoveEntry frees the entry, and the report still needs the name.
  std::string name = e->name;
  RemoveEntry(e);
  CheckFileOperation("CloseFile", name, op, error);
}

void OpenFileTable::CloseFile(std::string_view name) {
  if (OpenFileEntry* e = Find(name)) CloseEntry(e);
}

// A file just created for entry `e`: its bits set, the recorder told, the entry bound to it
// as an untyped file and stamped, and the handle on its first record.
void OpenFileTable::BindCreatedFile(OpenFileEntry* e, int fd, int bits, std::string_view name,
                                    std::uint32_t record_size, UntypedFile& handle) {
  SetBits(fd, bits);
  if (recorder_ != nullptr) recorder_->Created(RecordedPath(name));
  e->fd = fd;
  e->kind = 1;
  e->record_size = record_size == 0 ? 1 : record_size;
  Identify(fd, *e);
  Stamp(e);
  handle.entry_ = e;
  handle.position_ = 0;
}

void OpenFileTable::RewriteUntypedFile(std::string_view name, UntypedFile& handle,
                                       std::uint32_t record_size, std::string_view bits_like) {
  CloseFile(name);
  ForgetParked(name);
  OpenFileEntry* e = AcquireSlot();
  AddEntry(e, name);
  CheckFileOperation("RewriteUntypedFile", name, FileOperation::kAssign, 0);
  const int bits = BitsFor(name, bits_like);
  int fd = OpenFd(e->name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW, bits < 0 ? 0666 : 0600);
  if (fd < 0) {
    int error = errno;
    RemoveEntry(e);
    CheckFileOperation("RewriteUntypedFile", name, FileOperation::kRewrite, error);
  }
  BindCreatedFile(e, fd, bits, name, record_size, handle);
}

void OpenFileTable::OpenUntypedFile(std::string_view name, UntypedFile& handle,
                                    std::uint32_t record_size) {
  OpenFileEntry* e = Find(name);
  if (e == nullptr) {
    e = AcquireSlot();
    AddEntry(e, name);
    CheckFileOperation("OpenUntypedFile", name, FileOperation::kAssign, 0);
    int fd = Unpark(name, *e);
    if (fd < 0) {
      fd = OpenFd(e->name, O_RDWR | O_NOFOLLOW);
      if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        // Readable but not writable: read it, and let a write say why it cannot be made.
        const int write_error = errno;
        fd = OpenFd(e->name, O_RDONLY | O_NOFOLLOW);
        if (fd >= 0) e->write_error = write_error;
      }
      if (fd < 0) {
        int error = errno;
        RemoveEntry(e);
        CheckFileOperation("OpenUntypedFile", name, FileOperation::kReset, error);
      }
      Identify(fd, *e);
    }
    e->fd = fd;
    e->kind = 1;
    e->record_size = record_size == 0 ? 1 : record_size;
  }
  Stamp(e);
  handle.entry_ = e;
  handle.position_ = 0;
}

void OpenFileTable::RewriteTextFile(std::string_view name, TextFile& handle) {
  CloseFile(name);
  ForgetParked(name);
  OpenFileEntry* e = AcquireSlot();
  AddEntry(e, name);
  CheckFileOperation("RewriteUntypedFile", name, FileOperation::kAssign, 0);
  int fd = OpenFd(e->name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (fd < 0) {
    int error = errno;
    RemoveEntry(e);
    CheckFileOperation("RewriteTextFile", name, FileOperation::kRewrite, error);
  }
  if (recorder_ != nullptr) recorder_->Created(RecordedPath(name));
  e->fd = fd;
  e->kind = 0;
  e->text = std::make_unique<TextFileState>();
  e->text->fd = fd;
  e->text->writing = true;
  Stamp(e);
  BindText(e, handle);
}

// Opens for reading if the name has no entry; otherwise the existing entry is used with its buffer
// and direction unchanged.
void OpenFileTable::OpenTextFile(std::string_view name, TextFile& handle) {
  OpenFileEntry* e = Find(name);
  if (e == nullptr) {
    e = AcquireSlot();
    AddEntry(e, name);
    CheckFileOperation("OpenUntypedFile", name, FileOperation::kAssign, 0);
    int fd = OpenFd(e->name, O_RDONLY);
    if (fd < 0) {
      int error = errno;
      RemoveEntry(e);
      CheckFileOperation("OpenTextFile", name, FileOperation::kReset, error);
    }
    e->fd = fd;
    e->kind = 0;
    e->text = std::make_unique<TextFileState>();
    e->text->fd = fd;
    e->text->writing = false;
  }
  Stamp(e);
  // A reused entry keeps its position; a handle not yet bound to it is bound so that it can
  // read on from there.
  if (e->text && e->text->handle != &handle) BindText(e, handle);
}

// Keeps handle and state linked one to one. Whatever the handle was bound to loses its handle, and
// whatever handle the state had loses its state, before the two are joined; otherwise closing an
// entry could unbind a handle that now serves another file.
void OpenFileTable::BindText(OpenFileEntry* e, TextFile& handle) {
  TextFileState* state = e->text.get();
  if (handle.state_ != nullptr && handle.state_ != state) handle.state_->handle = nullptr;
  if (state->handle != nullptr && state->handle != &handle) state->handle->state_ = nullptr;
  state->handle = &handle;
  handle.state_ = state;
  handle.unbound_error_ = 0;
}

// A limit of 0 is ignored. The new limit is stored after the surplus files are closed, so an
// exception from a closing leaves the old one in force.
void OpenFileTable::SetMaxOpenFiles(std::uint8_t limit) {
  if (limit == 0) return;
  while (open_count_ > limit) CloseEntry(LeastRecentlyUsed());
  limit_ = limit;
}

// Entries go first because closing untyped ones adds to the parked list, which the second loop
// then empties.
void OpenFileTable::CloseAllFiles() {
  while (head_->next != head_) CloseEntry(head_->next);
  while (!parked_.empty()) CloseOldestParked();
}

void OpenFileTable::Park(OpenFileEntry& e) {
  ForgetParked(e.name);
  std::uint64_t device = e.device, inode = e.inode;
  if (!e.identified) {
    std::optional<FileIdentity> id = IdentifyDescriptor(e.fd);
    if (!id || !id->regular) {
      ::close(e.fd);
      return;
    }
    device = id->device;
    inode = id->inode;
  }
  if (parked_.size() >= kParkedFiles) CloseOldestParked();
  parked_.push_back({e.name, e.fd, device, inode, e.write_error, std::move(e.ahead), e.last_read});
}

int OpenFileTable::Unpark(std::string_view name, OpenFileEntry& e) {
  std::optional<Parked> p = TakeParked(name);
  if (!p) return -1;
  // Taken up again only while the name still leads to the same file.
  std::optional<FileIdentity> id = IdentifyHostFile(p->name);
  if (!id || id->device != p->device || id->inode != p->inode) {
    ::close(p->fd);
    return -1;
  }
  e.size_bytes = id->size;
  e.identified = true;
  e.device = p->device;
  e.inode = p->inode;
  e.write_error = p->write_error;
  e.ahead = std::move(p->ahead);
  e.ahead_count = 0;
  e.last_read = p->last_read;
  return p->fd;
}

// Hands the descriptor over to the caller, who must close it or use it. Erasing keeps the order of
// the rest, so the front stays the oldest.
std::optional<OpenFileTable::Parked> OpenFileTable::TakeParked(std::string_view name) {
  for (std::size_t i = 0; i < parked_.size(); ++i)
    if (parked_[i].name == name) {
      Parked p = std::move(parked_[i]);
      parked_.erase(parked_.begin() + std::ptrdiff_t(i));
      return p;
    }
  return std::nullopt;
}

// Makes the next read go to the file, as is needed after its contents changed by a way other than
// this table's writes.
void OpenFileTable::ForgetReadAhead(std::string_view name) {
  if (OpenFileEntry* e = Find(name)) {
    e->ahead_count = 0;
    e->last_read = -2;
  }
}

void OpenFileTable::ForgetParked(std::string_view name) {
  if (std::optional<Parked> p = TakeParked(name)) ::close(p->fd);
}

void OpenFileTable::DeleteFile(std::string_view name) {
  // The model of the bits, deleted to be made anew, is made with the bits it had.
  if (!bits_like_.empty() && name == bits_like_)
    if (const int bits = BitsOf(name); bits >= 0) model_bits_ = bits;
  std::optional<Parked> p = TakeParked(name);
  if (std::optional<std::string> path = HostPath(name))
    if (::unlink(path->c_str()) == 0 && recorder_ != nullptr) recorder_->Removed(*path);
  if (p) closer_.Close(p->fd);
  // The lock goes once the file is gone, so that no one takes it for a file left behind.
  for (std::size_t i = 0; i < held_.size(); ++i)
    if (held_[i].name == name) {
      ::close(held_[i].fd);
      held_.erase(held_.begin() + std::ptrdiff_t(i));
      break;
    }
}

int OpenFileTable::CreateHeldFile(std::string_view name, UntypedFile& handle, std::uint32_t record_size) {
  CloseFile(name);
  ForgetParked(name);
  OpenFileEntry* e = AcquireSlot();
  AddEntry(e, name);
  const int bits = BitsFor(name, {});
  int fd = OpenFd(e->name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, bits < 0 ? 0666 : 0600);
  int error = fd < 0 ? errno : 0;
  int hold = -1;
  if (fd >= 0) {
    hold = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // A run clearing away left-over files may have taken the new file for one between its
    // creation and the lock: then it is gone, or about to be, and the name is not to be had.
    std::optional<std::string> path = HostPath(name);
    std::optional<FileIdentity> mine = IdentifyDescriptor(fd);
    std::optional<FileIdentity> there = path ? IdentifyPath(*path, false) : std::nullopt;
    if (hold < 0) {
      error = errno;
    } else if (::flock(hold, LOCK_SH | LOCK_NB) != 0 || !mine || !there || mine->device != there->device ||
               mine->inode != there->inode) {
      error = EEXIST;
    }
  }
  if (error != 0) {
    if (hold >= 0) ::close(hold);
    if (fd >= 0) ::close(fd);
    RemoveEntry(e);
    return error;
  }
  held_.push_back({e->name, hold});
  BindCreatedFile(e, fd, bits, name, record_size, handle);
  return 0;
}

bool OpenFileTable::DeleteUnheldFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool deleted = false;
  std::optional<FileIdentity> id = IdentifyDescriptor(fd);
  if (id && id->regular && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Deleted only while the name still leads to the file locked.
    std::optional<FileIdentity> there = IdentifyPath(path, false);
    deleted = there && there->device == id->device && there->inode == id->inode && ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return deleted;
}

void OpenFileTable::set_bits_like(std::string name) {
  bits_like_ = std::move(name);
  model_bits_ = bits_like_.empty() ? -1 : BitsOf(bits_like_);
}

int OpenFileTable::BitsFor(std::string_view name, std::string_view like) {
  if (!like.empty()) return name == like ? -1 : BitsOf(like);
  if (bits_like_.empty()) return -1;
  const int bits = BitsOf(bits_like_);
  if (bits >= 0) model_bits_ = bits;
  return model_bits_;
}

void OpenFileTable::SetBits(int fd, int bits) {
  if (bits >= 0) (void)::fchmod(fd, mode_t(bits));
}

int OpenFileTable::RenameFile(std::string_view from, std::string_view to) {
  CloseFile(from);
  CloseFile(to);
  ForgetParked(from);
  std::optional<Parked> p = TakeParked(to);
  const std::optional<std::string> source = HostPath(from), target = HostPath(to);
  if (!source || !target) return ENOMEDIUM;
  const int error = ::rename(source->c_str(), target->c_str()) == 0 ? 0 : errno;
  if (error == 0 && recorder_ != nullptr) recorder_->Renamed(*source, *target);
  if (p) closer_.Close(p->fd);
  return error;
}

int OpenFileTable::SyncFolderOf(std::string_view name) {
  const std::optional<std::string> path = HostPath(name);
  if (!path) return ENOMEDIUM;
  const std::size_t slash = path->rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path->substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int r;
  do {
    r = ::fsync(fd);
  } while (r != 0 && errno == EINTR);
  // A file system that cannot sync a folder (EINVAL) keeps its entries by other means.
  const int error = r == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  if (error == 0 && recorder_ != nullptr) recorder_->SyncedFolder(folder);
  return error;
}

// Closes the oldest parked descriptor; a failure is reported as the close of its file.
void OpenFileTable::CloseOldestParked() {
  Parked p = std::move(parked_.front());
  // Removed before the report, which may throw, so that the same descriptor is not closed twice.
  parked_.erase(parked_.begin());
  int error = ::close(p.fd) != 0 && errno != EINTR ? errno : 0;
  CheckFileOperation("CloseFile", p.name, FileOperation::kClose, error);
}

// Returns only when `error` is 0. With any other value the report throws, and callers rely on this
// to skip the rest of their work.
void OpenFileTable::CheckFileOperation(std::string_view routine, std::string_view file,
                                       FileOperation op, int error) {
  if (error == 0) return;
  FileErrorReport report;
  report.routine.assign(routine);
  report.file.assign(file);
  report.operation = op;
  report.error = static_cast<std::uint16_t>(error);
  ReportCatastrophicError(report);
}

void OpenFileTable::ReportDamagedFile(std::string_view routine, std::string_view file) {
  CheckFileOperation(routine, file, FileOperation::kRead, kErrorDamagedFile);
  throw ProgramAbort{0, "unreachable"};
}

void OpenFileTable::ReportCatastrophicError(const FileErrorReport& report) {
  if (catching > 0) throw CaughtFileError{report};
  const std::array<std::string, 4> own = FileErrorLines(report);
  const std::string lines[5] = {own[0], own[1], own[2], own[3], "Press any key to continue"};
  std::string note;
  note.swap(report_note_);
  if (console_ != nullptr) {
    for (const std::string& line : lines) console_->WriteLine(line);
    if (!note.empty()) console_->WriteNote(note);
    console_->WaitForKey();
  }
  std::string reason;
  for (const std::string& line : lines) {
    reason += line;
    reason += '\n';
  }
  if (!note.empty()) reason += note + '\n';
  throw ProgramAbort{0, reason};
}

}  // namespace qb
