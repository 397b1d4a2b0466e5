/*
 * Keeps page images of a change so that it can be written again after a run that broke off. Begin
 * opens or creates the file; each change then goes through Record, and through Clear once its
 * pages are in their files, until End deletes the journal. After an unclean end ReadChange loads
 * the records and DecodeJournal decides whether they count, the same test JournalHoldsChange makes
 * without the table. An empty name_ means inactive, and the calls that work on the journal then do
 * nothing.
 */
#include "store/change_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/dos_path.h"
#include "store/byte_order.h"

namespace qb {
namespace {

constexpr std::size_t kRecord = 512;
constexpr char kMagic[4] = {'Q', 'B', 'J', '2'};
// The head of a journal of the version before, whose check value is JournalCheckValue1: one
// left by a run of it is still completed.
constexpr char kMagic1[4] = {'Q', 'B', 'J', '1'};
constexpr std::size_t kNameMax = 80;
// Behind the length byte and 80 name bytes (0 .. 80), so the longest name cannot reach the page
// number.
constexpr int kPageNumberOffset = 84;

// A link in the journal's place counts as there: opening it then reports it.
bool Present(std::string_view name) {
  std::optional<std::string> path = HostPath(name);
  return path && IdentifyPath(*path, false).has_value();
}

}  // namespace

std::uint32_t JournalCheckValue(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t h = 14695981039346656037ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    // Built by shifts from the highest byte down, so the value does not depend on the machine's
    // byte order. 20 bytes make two words and then four single steps.
    for (int k = 7; k >= 0; --k) word = (word << 8) | bytes[i + std::size_t(k)];  // little-endian
    h = (h ^ word) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t JournalCheckValue1(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  return h;
}

std::vector<ChangeJournal::SavedPage> DecodeJournal(std::span<const std::uint8_t> bytes) {
  std::vector<ChangeJournal::SavedPage> out;
  // The division drops a partial record at the end. The smallest change needs three: head,
  // description, page.
  const std::size_t size = bytes.size() / kRecord;
  if (size < 3) return out;
  const std::uint8_t* head = bytes.data();
  const bool version1 = std::memcmp(head, kMagic1, 4) == 0;
  if (!version1 && std::memcmp(head, kMagic, 4) != 0) return out;
  const std::uint32_t n = static_cast<std::uint32_t>(GetI32(head + 4));
  // n comes from the disk, so the sum is done in 64 bits: in 32 bits n = 2^31 would wrap to 1 and
  // pass as fitting.
  if (n == 0 || std::uint64_t(n) * 2 + 1 > size) return out;
  const std::uint8_t* body = head + kRecord;
  const std::size_t body_size = std::size_t(n) * 2 * kRecord;
  const std::uint32_t check = version1 ? JournalCheckValue1(body, body_size) : JournalCheckValue(body, body_size);
  if (check != static_cast<std::uint32_t>(GetI32(head + 8))) return out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* d = body + 2 * i * kRecord;
    const std::size_t len = d[0];
    // One bad name length discards the pages already decoded too, since a change is given back
    // whole or not at all.
    if (len == 0 || len > kNameMax) return {};
    ChangeJournal::SavedPage p;
    p.file.assign(reinterpret_cast<const char*>(d + 1), len);
    p.page = GetI32(d + kPageNumberOffset);
    p.data.assign(d + kRecord, d + 2 * kRecord);
    out.push_back(std::move(p));
  }
  return out;
}

bool JournalHoldsChange(std::string_view name) {
  const std::optional<std::string> path = HostPath(name);
  if (!path) return false;
  const int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  // A read error ends the loop like the end of the file; if records of the change are then
  // lacking, DecodeJournal finds none.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  ::close(fd);
  return !DecodeJournal(bytes).empty();
}

bool ChangeJournal::Begin(std::string_view name, std::string_view like) {
  // Cleared first, so that an opening that fails by throwing leaves the journal inactive.
  name_.clear();
  const bool was_there = Present(name);
  if (was_there) {
    table_.OpenUntypedFile(name, handle_, kRecord);
  } else {
    table_.RewriteUntypedFile(name, handle_, kRecord, like);
    if (synchronous_) table_.CheckFileOperation("WriteToDisk", name, FileOperation::kWrite, table_.SyncFolderOf(name));
  }
  // Only a journal that could be opened is this run's, to delete at the end (not a link
  // planted in its place, which the opening reported).
  name_.assign(name);
  // A journal found is taken to hold a change without reading it, so that the next Clear zeroes
  // its head in any case.
  holds_change_ = was_there;
  cleared_unsynced_ = false;
  return was_there;
}

std::vector<ChangeJournal::SavedPage> ChangeJournal::ReadChange() {
  if (!active()) return {};
  table_.OpenUntypedFile(name_, handle_, kRecord);
  const std::int64_t size = handle_.SizeInRecords();
  if (size < 3 || handle_.Seek(0) != 0) return {};
  std::vector<std::uint8_t> bytes(std::size_t(size) * kRecord);
  for (std::int64_t i = 0; i < size; ++i)
    if (handle_.ReadRecord(bytes.data() + std::size_t(i) * kRecord) != 0) return {};
  return DecodeJournal(bytes);
}

int ChangeJournal::Reserve(std::size_t pages) {
  if (!active()) return 0;
  table_.OpenUntypedFile(name_, handle_, kRecord);
  // Two records a page and one for the head: 10 pages need 21 records, 10752 bytes.
  return handle_.Reserve(std::int64_t(pages) * 2 + 1);
}

void ChangeJournal::Record(std::span<const Page> pages) {
  if (!active() || pages.empty()) return;
  // Zeroing the reused buffer keeps remains of an earlier change out of the unused bytes, which
  // the format wants zero and the check value covers.
  records_.assign(pages.size() * 2 * kRecord, 0);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::uint8_t* d = records_.data() + 2 * i * kRecord;
    const std::size_t len = pages[i].file.size() < kNameMax ? pages[i].file.size() : kNameMax;
    d[0] = static_cast<std::uint8_t>(len);
    std::memcpy(d + 1, pages[i].file.data(), len);
    PutI32(d + kPageNumberOffset, pages[i].page);
    std::memcpy(d + kRecord, pages[i].data, kRecord);
  }
  std::uint8_t head[kRecord] = {};
  std::memcpy(head, kMagic, 4);
  PutI32(head + 4, static_cast<std::int32_t>(pages.size()));
  PutI32(head + 8, static_cast<std::int32_t>(JournalCheckValue(records_.data(), records_.size())));

  table_.OpenUntypedFile(name_, handle_, kRecord);
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kSeek, handle_.Seek(1));
  const void* sources[UntypedFile::kMaxRecordsPerWrite];
  const std::size_t total = pages.size() * 2;
  // Writes the 2n records in runs of at most kMaxRecordsPerWrite, the last run taking what is
  // left. They follow each other from record 1, so the one seek is enough.
  for (std::size_t i = 0; i < total;) {
    int n = 0;
    while (i + std::size_t(n) < total && n < UntypedFile::kMaxRecordsPerWrite) {
      sources[n] = records_.data() + (i + std::size_t(n)) * kRecord;
      ++n;
    }
    table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.WriteRecords(sources, n));
    i += std::size_t(n);
  }
  // The head last: until it is written the journal holds no change.
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kSeek, handle_.Seek(0));
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.WriteRecord(head));
  // One sync covers pages and head. Should the power fail with the head on the disk but not every
  // page, the check value does not match and the change is not taken as complete.
  if (synchronous_) table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.Sync());
  holds_change_ = true;
  // The new head has replaced a zero one, so no clearing is left to sync.
  cleared_unsynced_ = false;
}

void ChangeJournal::Clear() {
  // Without a change there is nothing to zero, so repeated calls write nothing.
  if (!active() || !holds_change_) return;
  static const std::uint8_t kZero[kRecord] = {};
  table_.OpenUntypedFile(name_, handle_, kRecord);
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kSeek, handle_.Seek(0));
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.WriteRecord(kZero));
  holds_change_ = false;
  cleared_unsynced_ = true;
}

void ChangeJournal::SyncCleared() {
  if (!active() || !cleared_unsynced_) return;
  table_.OpenUntypedFile(name_, handle_, kRecord);
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.Sync());
  cleared_unsynced_ = false;
}

void ChangeJournal::End() {
  if (!active()) return;
  table_.CloseFile(name_);
  table_.ForgetParked(name_);
  // The recorder hears of the removal only when the unlink succeeded. A failed one is not
  // reported, and the journal becomes inactive all the same.
  if (std::optional<std::string> path = HostPath(name_))
    if (::unlink(path->c_str()) == 0 && table_.recorder() != nullptr) table_.recorder()->Removed(*path);
  name_.clear();
  holds_change_ = false;
  cleared_unsynced_ = false;
}

}  // namespace qb
