#include "store/change_journal.h"

#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/dos_path.h"
#include "store/byte_order.h"

namespace qb {
namespace {

constexpr std::size_t kRecord = 512;
constexpr char kMagic[4] = {'Q', 'B', 'J', '1'};
constexpr std::size_t kNameMax = 80;
constexpr int kPageNumberOffset = 84;

// A link in the journal's place counts as there: opening it then reports it.
bool Present(std::string_view name) {
  std::optional<std::string> path = HostPath(name);
  return path && IdentifyPath(*path, false).has_value();
}

}  // namespace

std::uint32_t JournalCheckValue(const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= bytes[i];
    h *= 16777619u;
  }
  return h;
}

bool ChangeJournal::Begin(std::string_view name, std::string_view like) {
  name_.clear();
  const bool was_there = Present(name);
  if (was_there) {
    table_.OpenUntypedFile(name, handle_, kRecord);
  } else {
    table_.RewriteUntypedFile(name, handle_, kRecord, like);
  }
  // Only a journal that could be opened is this run's, to delete at the end (not a link
  // planted in its place, which the opening reported).
  name_.assign(name);
  holds_change_ = was_there;
  return was_there;
}

std::vector<ChangeJournal::SavedPage> ChangeJournal::ReadChange() {
  std::vector<SavedPage> out;
  if (!active()) return out;
  table_.OpenUntypedFile(name_, handle_, kRecord);
  const std::int64_t size = handle_.SizeInRecords();
  if (size < 3) return out;
  std::uint8_t head[kRecord];
  if (handle_.Seek(0) != 0 || handle_.ReadRecord(head) != 0) return out;
  if (std::memcmp(head, kMagic, 4) != 0) return out;
  const std::uint32_t n = static_cast<std::uint32_t>(GetI32(head + 4));
  if (n == 0 || std::int64_t(n) * 2 + 1 > size) return out;
  std::vector<std::uint8_t> body(std::size_t(n) * 2 * kRecord);
  for (std::size_t i = 0; i < std::size_t(n) * 2; ++i)
    if (handle_.ReadRecord(body.data() + i * kRecord) != 0) return out;
  if (JournalCheckValue(body.data(), body.size()) != static_cast<std::uint32_t>(GetI32(head + 8))) return out;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* d = body.data() + 2 * i * kRecord;
    const std::size_t len = d[0];
    if (len == 0 || len > kNameMax) return {};
    SavedPage p;
    p.file.assign(reinterpret_cast<const char*>(d + 1), len);
    p.page = GetI32(d + kPageNumberOffset);
    p.data.assign(d + kRecord, d + 2 * kRecord);
    out.push_back(std::move(p));
  }
  return out;
}

int ChangeJournal::Reserve(std::size_t pages) {
  if (!active()) return 0;
  table_.OpenUntypedFile(name_, handle_, kRecord);
  return handle_.Reserve(std::int64_t(pages) * 2 + 1);
}

void ChangeJournal::Record(std::span<const Page> pages) {
  if (!active() || pages.empty()) return;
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
  holds_change_ = true;
}

void ChangeJournal::Clear() {
  if (!active() || !holds_change_) return;
  static const std::uint8_t kZero[kRecord] = {};
  table_.OpenUntypedFile(name_, handle_, kRecord);
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kSeek, handle_.Seek(0));
  table_.CheckFileOperation("WriteToDisk", name_, FileOperation::kWrite, handle_.WriteRecord(kZero));
  holds_change_ = false;
}

void ChangeJournal::End() {
  if (!active()) return;
  table_.CloseFile(name_);
  table_.ForgetParked(name_);
  if (std::optional<std::string> path = HostPath(name_))
    if (::unlink(path->c_str()) == 0 && table_.recorder() != nullptr) table_.recorder()->Removed(*path);
  name_.clear();
  holds_change_ = false;
}

}  // namespace qb
