#include "cards/card_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/available_memory.h"
#include "store/index_builder.h"
#include "store/index_ops.h"
#include "store/record_store.h"

namespace qb {
namespace {

constexpr std::uint8_t kTagged = 1;

// The temporary a file of the card file is built under before it is renamed into place; a run
// that ends before the rename leaves it, and the next run's start removes it.
std::string NewFileName(std::string_view name) { return std::string(name) + ".new"; }

// The temporaries of the eleven indexes, by index.
class NewFileNames {
 public:
  NewFileNames() {
    for (const CardIndexInfo& info : kCardIndexes) names_[static_cast<std::size_t>(info.index)] = NewFileName(info.file);
  }
  std::string_view Of(CardIndex index) const { return names_[static_cast<std::size_t>(index)]; }

 private:
  std::array<std::string, kCardIndexes.size()> names_;
};

// The keys of one pass, a card after another in ZoomList order, each of K bytes (InsertKey
// counts missing bytes as zero). A key is kept as a count s, its first s bytes and how the
// rest goes: zero bytes, or (only with K below 128, in the count's top bit) the bytes of the
// key before it at the same places, whichever keeps fewer bytes. Cards written by the import
// carry what a longer value before them left past their lengths, which the key before
// carries too. Kept in blocks so that growing never copies, and a pass's memory goes back as
// soon as it is let go.
class PassKeys {
 public:
  // Keys of `cards` cards of K bytes fit without the list of blocks moving: Next may then be
  // called on another thread while keys are added, and waits for each block to be sealed.
  void ReserveFor(std::size_t cards, std::size_t key_length) {
    const std::size_t most = cards * (key_length + 1) / (kBlock - 256) + 2;
    blocks_.reserve(most);
    used_.reserve(most);
  }
  void Add(std::span<const std::uint8_t> key, std::size_t key_length) {
    if (k_ != key_length) k_ = key_length;  // not written again: a reader may look
    std::uint8_t full[256];
    const std::size_t n = std::min(key.size(), k_);
    std::memcpy(full, key.data(), n);
    std::memset(full + n, 0, k_ - n);
    std::size_t s = ZeroTail(full, k_);
    bool as_before = false;
    if (k_ < 128) {
      std::size_t same = k_;  // the key before's bytes from here on, eight at a time first
      for (std::uint64_t a = 0, b = 0; same >= 8; same -= 8) {
        std::memcpy(&a, full + same - 8, 8);
        std::memcpy(&b, before_ + same - 8, 8);
        if (a != b) break;
      }
      while (same > 0 && full[same - 1] == before_[same - 1]) --same;
      as_before = same < s;
      if (as_before) s = same;
    }
    std::memcpy(before_, full, k_);
    if (blocks_.empty() || kBlock - used_.back() < 1 + s) {
      Seal(blocks_.size());
      blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlock));
      used_.push_back(0);
    }
    std::uint8_t* out = blocks_.back().get() + used_.back();
    out[0] = static_cast<std::uint8_t>(s | (as_before ? 0x80 : 0));
    if (s != 0) std::memcpy(out + 1, full, s);
    used_.back() += 1 + s;
    bytes_ += 1 + s;
  }
  // Every key is added: a reader may take them all.
  void SealAll() { Seal(blocks_.size()); }
  // No more keys will come (the work ends early): a reader waiting in Next, or calling it
  // later, gets Abandoned thrown.
  struct Abandoned {};
  void Abandon() { Seal(kNoMore); }
  // The next key, in the order added: K bytes, valid until the next call.
  std::span<const std::uint8_t> Next() {
    for (;;) {
      const std::size_t sealed = sealed_.load(std::memory_order_acquire);
      if (sealed == kNoMore) throw Abandoned{};
      if (block_ < sealed) {
        if (at_ < used_[block_]) break;
        ++block_;
        at_ = 0;
        continue;
      }
      sealed_.wait(sealed, std::memory_order_acquire);
    }
    const std::uint8_t* in = blocks_[block_].get() + at_;
    const bool as_before = k_ < 128 && (in[0] & 0x80) != 0;
    const std::size_t s = k_ < 128 ? in[0] & 0x7F : in[0];
    std::memcpy(key_, in + 1, s);
    if (!as_before) std::memset(key_ + s, 0, k_ - s);
    at_ += 1 + s;
    return {key_, k_};
  }
  void Release() {
    blocks_.clear();
    used_.clear();
    sealed_.store(0, std::memory_order_relaxed);
    block_ = at_ = 0;
    bytes_ = 0;
    std::memset(before_, 0, sizeof before_);
    std::memset(key_, 0, sizeof key_);
  }
  // The memory its blocks take, and the bytes of it in use.
  std::size_t held() const { return blocks_.size() * kBlock; }
  std::size_t bytes() const { return bytes_; }

 private:
  // The length of the key without its trailing zero bytes.
  static std::size_t ZeroTail(const std::uint8_t* key, std::size_t s) {
    for (std::uint64_t word = 0; s >= 8; s -= 8) {  // eight bytes at a time
      std::memcpy(&word, key + s - 8, 8);
      if (word != 0) break;
    }
    while (s != 0 && key[s - 1] == 0) --s;
    return s;
  }

  // The blocks below n are complete: a reader may take their keys.
  void Seal(std::size_t n) {
    sealed_.store(n, std::memory_order_release);
    sealed_.notify_all();
  }

  static constexpr std::size_t kBlock = 64 * 1024;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<std::size_t> used_;  // bytes taken in each block
  static constexpr std::size_t kNoMore = ~std::size_t(0);
  std::atomic<std::size_t> sealed_{0};  // blocks complete; kNoMore: abandoned
  std::size_t block_ = 0, at_ = 0;      // the reader's place
  std::size_t bytes_ = 0;
  std::size_t k_ = 0;
  std::uint8_t before_[256] = {};  // the key added last
  std::uint8_t key_[256] = {};     // the key given out last
};

// The trees of the rebuild's passes that their files allow (RecordStore::CanBuildNewIndex),
// built in memory on threads of their own, in pass order, as many at once as processors and
// the budget allow. A build reads its pass's keys as they are gathered. The files are those
// of inserting every pair one by one, whatever the threads do.
class PassBuilds {
 public:
  PassBuilds(RecordStore& store, std::size_t budget, std::span<const RecordNumber> numbers,
             std::span<PassKeys> keys, std::size_t first, std::size_t end, const NewFileNames& files)
      : budget_(budget), numbers_(numbers), keys_(keys), builds_(end), next_(first) {
    for (std::size_t p = first; p < end; ++p) {
      const CardIndexInfo& info = InfoOf(kRebuildPassOrder[p]);
      builds_[p].in_memory = store.CanBuildNewIndex(files.Of(kRebuildPassOrder[p]), numbers);
      builds_[p].bytes = IndexBuilder::BytesFor(numbers.size(), info.key_length);
    }
  }
  PassBuilds(const PassBuilds&) = delete;
  PassBuilds& operator=(const PassBuilds&) = delete;
  // Builds still running when the work ends early (an error, a signal) are told that no more
  // keys come, and waited for.
  ~PassBuilds() {
    for (std::size_t p = 0; p < builds_.size(); ++p) {
      if (!builds_[p].thread.joinable()) continue;
      keys_[p].Abandon();
      builds_[p].thread.join();
    }
  }

  bool in_memory(std::size_t p) const { return builds_[p].in_memory; }
  // Passes below this have their builds started.
  std::size_t started_below() const { return next_; }

  // Starts the builds of the passes from the first not started on, below `end`: pass `p`'s
  // at least, others while processors and the budget allow.
  void Start(std::size_t p, std::size_t end) {
    for (; next_ < end; ++next_) {
      Build& b = builds_[next_];
      if (!b.in_memory) continue;
      if (next_ > p && (running_ >= processors_ || held_ + b.bytes > budget_)) break;
      ++running_;
      held_ += b.bytes;
      const CardIndexInfo& info = InfoOf(kRebuildPassOrder[next_]);
      keys_[next_].ReserveFor(numbers_.size(), info.key_length);
      b.thread = std::thread([&b, &pass_keys = keys_[next_], numbers = numbers_, info] {
        try {
          auto builder = std::make_unique<IndexBuilder>(info.key_length, info.key_type);
          builder->Reserve(numbers.size());
          for (RecordNumber r : numbers) builder->Add(r, pass_keys.Next());
          b.builder = std::move(builder);
        } catch (...) {
          b.failure = std::current_exception();
        }
      });
    }
  }
  // Pass p's tree, once built (its build started).
  const IndexBuilder& Built(std::size_t p) {
    Build& b = builds_[p];
    b.thread.join();
    --running_;
    if (b.failure) std::rethrow_exception(b.failure);
    return *b.builder;
  }
  // Pass p is written: its tree is let go.
  void Written(std::size_t p) {
    Build& b = builds_[p];
    if (!b.builder) return;
    b.builder.reset();
    held_ -= b.bytes;
  }

 private:
  struct Build {
    bool in_memory = false;
    std::unique_ptr<IndexBuilder> builder;
    std::exception_ptr failure;
    std::thread thread;
    std::size_t bytes = 0;
  };
  const std::size_t budget_;
  const std::span<const RecordNumber> numbers_;
  const std::span<PassKeys> keys_;
  std::vector<Build> builds_;
  const std::size_t processors_ = std::max(1u, std::thread::hardware_concurrency());
  std::size_t next_, running_ = 0, held_ = 0;
};

// The passes first .. end - 1 of the rebuild, their keys gathered, written one after another
// in pass order: each tree built in memory once it is built, the others pair by pair.
void FillPasses(RecordStore& store, PassBuilds& builds, std::size_t first, std::size_t end,
                std::span<const RecordNumber> numbers, std::span<PassKeys> keys,
                const CardFile::PassCallback& on_pass, const NewFileNames& files) {
  for (std::size_t p = first; p < end; ++p) {
    const std::string_view file = files.Of(kRebuildPassOrder[p]);
    const int pass = static_cast<int>(p) + 1;
    if (on_pass)
      on_pass(pass, "File " + std::to_string(pass) + " of 11  " + std::string(FileOf(kRebuildPassOrder[p])));
    const IndexBuilder* built = nullptr;
    if (builds.in_memory(p)) {
      builds.Start(p, end);
      built = &builds.Built(p);
    }
    store.BeginIndexFill(file);
    if (built != nullptr) store.WriteBuiltIndex(file, *built);
    else store.FillNewIndex(file, numbers, [&] { return keys[p].Next(); });
    store.EndIndexFill();
    builds.Written(p);
    keys[p].Release();
    builds.Start(p + 1, end);
  }
}

}  // namespace

// Every file the store creates from now on (the indexes, notepad.dat, the journal, the lists'
// files) takes card.dat's permission bits, whatever the umask.
CardFile::CardFile(ErrorConsole* console)
    : own_store_(std::make_unique<RecordStore>(console)), store_(*own_store_) {
  store_.SetFileBitsLike(kCardDataFile);
}

CardFile::CardFile(ErrorConsole* console, std::uint32_t random_seed)
    : own_store_(std::make_unique<RecordStore>(console, random_seed)), store_(*own_store_) {
  store_.SetFileBitsLike(kCardDataFile);
}

CardFile::CardFile(RecordStore& store) : store_(store) { store_.SetFileBitsLike(kCardDataFile); }

CardFile::~CardFile() = default;

void CardFile::SetConsole(ErrorConsole* console) { store_.set_console(console); }

void CardFile::SetFileRecorder(FileRecorder* recorder) {
  recorder_ = recorder;
  store_.SetFileRecorder(recorder);
}

void CardFile::SetMaxOpenFiles(std::uint8_t limit) { store_.SetMaxOpenFiles(limit); }

std::int32_t CardFile::AvailableMemoryForBuffers() { return RecordStore::AvailableMemoryForBuffers(); }

void CardFile::SizeBufferPool(std::int32_t free_bytes) {
  if (free_bytes <= 26000) {
    store_.SetMaxBufferPages(2);
    store_.SetWriteThrough(true);
  } else {
    store_.SetMaxBufferPages(static_cast<std::uint16_t>((free_bytes - 25000) / 512));
    store_.SetWriteThrough(false);
  }
}

std::uint16_t CardFile::max_buffer_pages() const { return store_.max_buffer_pages(); }

namespace {

// What a caught failure is: the store's own error numbers (from kErrorPastEndOfFile up) tell
// of a file cut short or contradicting its structure; a system error number is a failure of
// the operation.
Status CaughtFailure(const FileErrorReport& report) {
  if (report.error >= kErrorPastEndOfFile) return {Status::Kind::kBadData, FileErrorText(report)};
  Status::Kind kind = Status::Kind::kFailed;
  switch (report.operation) {
    case FileOperation::kAssign:
    case FileOperation::kReset:
    case FileOperation::kAppend: kind = Status::Kind::kOpenFailed; break;
    case FileOperation::kRewrite: kind = Status::Kind::kCreateFailed; break;
    case FileOperation::kSeek:
    case FileOperation::kRead: kind = Status::Kind::kReadFailed; break;
    case FileOperation::kWrite:
    case FileOperation::kRename:
    case FileOperation::kClose: kind = Status::Kind::kWriteFailed; break;
  }
  return {kind, FileErrorText(report), report.error};
}

}  // namespace

Status CardFile::CatchFileErrors(const std::function<void()>& operation) {
  const std::optional<FileErrorReport> failed = store_.CatchFileErrors(operation);
  if (!failed) return {};
  return CaughtFailure(*failed);
}

void CardFile::FlushAll() {
  CommitPending();
  store_.FlushAllBuffers();
}

void CardFile::CloseAll() { store_.CloseAllFiles(); }

void CardFile::SetSyncMode(SyncMode mode) { store_.SetSynchronous(mode == SyncMode::kFull); }

SyncMode CardFile::sync_mode() const { return store_.synchronous() ? SyncMode::kFull : SyncMode::kNormal; }

void CardFile::IndexesChanged() {
  for (std::uint64_t& n : index_changes_) ++n;
  last_change_.kind = LastChange::Kind::kNone;
}

void CardFile::IndexChanged(CardIndex index) {
  ++index_changes_[static_cast<std::size_t>(index)];
  last_change_.kind = LastChange::Kind::kNone;
}

CardFile::RunStart CardFile::BeginRun(std::string_view journal) {
  IndexesChanged();
  RemoveLeftoverLists();
  RunStart start;
  start.unclean = store_.BeginJournal(journal, kCardDataFile);
  run_begun_ = true;
  if (start.unclean) start.change_completed = store_.ReplayJournal();
  // A run ended just after a bitmap moved up leaves its file longer than its header says.
  for (std::string_view name : kCardFileNames)
    if (store_.FilePresent(name) && store_.TrimToHeader(name)) start.unclean = true;
  // A run ended while it built a file to replace one whole leaves the temporary.
  for (std::string_view name : kCardFileNames) {
    const std::string temp = NewFileName(name);
    if (store_.FilePresent(temp)) store_.EraseStoreFile(temp);
  }
  HoldChanges();
  return start;
}

void CardFile::HoldChanges() {
  if (run_begun_ && commit_changes_) store_.HoldChangesFor(kCardFileNames);
  else store_.HoldChangesFor({});
}

void CardFile::SetCommitChanges(bool on) {
  commit_changes_ = on;
  HoldChanges();
}

CardFile::Rebuild CardFile::IndexesToRebuild(const RunStart& start, std::int32_t listed) {
  // The quick tests, and the full check after them or after an unclean end, as the program
  // has always healed at its start.
  if (!QuickCheck(listed).empty()) return Check().index_faults.empty() ? Rebuild::kNone : Rebuild::kOutOfStep;
  if (start.unclean) return Check().index_faults.empty() ? Rebuild::kNone : Rebuild::kAfterUncleanEnd;
  // An index made anew empty, or left behind card.dat by a run that ended before it was
  // rebuilt, holds another number of keys than card.dat holds cards.
  const std::int32_t cards = store_.CountRecordsInUse(kCardDataFile);
  for (const CardIndexInfo& info : kCardIndexes)
    if (store_.CountIndexKeys(info.file) != cards) return Rebuild::kOutOfStep;
  return Rebuild::kNone;
}

void CardFile::EndRun() {
  store_.EndJournal();
  run_begun_ = false;
}

void CardFile::Sync() { store_.SyncFiles(kCardFileNames); }

std::string CardFile::QuickCheck(std::int32_t listed) {
  const std::array<IndexedField, 11> fields = CardIndexFields();
  return store_.QuickCheckFileSet(kCardDataFile, fields, listed);
}

void CardFile::Change::Commit() {
  if (committed_) return;
  committed_ = true;
  if (--cards_.open_changes_ == 0) cards_.CommitNow();
}

void CardFile::CommitPending() {
  if (open_changes_ == 0) CommitNow();
}

CardFile::Batches::Batches(CardFile& cards, std::size_t per_batch)
    : cards_(cards), per_batch_(per_batch == 0 ? 1 : per_batch) {
  change_.emplace(cards_);
}

void CardFile::Batches::Step() {
  if (++in_batch_ < per_batch_) return;
  change_->Commit();
  committed_.push_back(in_batch_);
  in_batch_ = 0;
  change_.emplace(cards_);
}

void CardFile::Batches::Finish() {
  if (!change_) return;
  change_->Commit();
  change_.reset();
  if (in_batch_ > 0) committed_.push_back(in_batch_);
  in_batch_ = 0;
}

void CardFile::CommitNow() {
  // A failed write is reported with a key wait, before which this is asked for again.
  if (committing_) return;
  if (!commit_changes_ || !run_begun_) {
    if (participant_ != nullptr) {
      participant_->BeforeCardCommit(false);
      participant_->AfterCardCommit();
    }
    return;
  }
  committing_ = true;
  try {
    if (participant_ != nullptr) participant_->BeforeCardCommit(true);
    store_.CommitChanges(kCardFileNames);
  } catch (...) {
    committing_ = false;
    throw;
  }
  committing_ = false;
  if (participant_ != nullptr) participant_->AfterCardCommit();
}

bool CardFile::CreateMissingFiles() {
  IndexesChanged();
  // Each made whole under its temporary, then all renamed into place.
  std::vector<std::string> temps;
  temps.reserve(kCardFileNames.size());
  std::vector<RecordStore::Replacement> moves;
  auto begin = [&](std::string_view name) -> std::string_view {
    temps.push_back(NewFileName(name));
    store_.EraseStoreFile(temps.back());
    moves.push_back({temps.back(), name});
    return temps.back();
  };
  if (!store_.FilePresent(kCardDataFile))
    store_.CreateDataFile(begin(kCardDataFile), static_cast<std::uint16_t>(kCardRecordSize));
  if (!store_.FilePresent(kNotePadFile)) store_.CreateDataFile(begin(kNotePadFile), kNotePadRecordLength);
  bool index_created = false;
  for (const CardIndexInfo& info : kCardIndexes)
    if (!store_.FilePresent(info.file)) {
      store_.CreateIndexFile(begin(info.file), info.key_length, info.key_type);
      index_created = true;
    }
  store_.ReplaceFiles(moves);
  return index_created;
}

FileSetFindings CardFile::Check() {
  const std::array<IndexedField, 11> fields = CardIndexFields();
  return store_.CheckFileSet(kCardDataFile, fields);
}

bool CardFile::CreateCardDataIfMissing() {
  if (store_.FilePresent(kCardDataFile)) return false;
  const std::string temp = NewFileName(kCardDataFile);
  store_.EraseStoreFile(temp);
  store_.CreateDataFile(temp, static_cast<std::uint16_t>(kCardRecordSize));
  const RecordStore::Replacement move{temp, kCardDataFile};
  store_.ReplaceFiles({&move, 1});
  return true;
}

bool CardFile::FilePresent(std::string_view name) const { return store_.FilePresent(name); }

int CardFile::RemoveLeftoverLists() { return RemoveLeftoverListFiles(); }

void CardFile::LearnIndexes() {
  for (const CardIndexInfo& info : kCardIndexes) store_.CatchFileErrors([&] { store_.LearnIndex(info.file); });
}

void CardFile::ReplaceCardData(const CardSource& cards, const std::function<void(std::int64_t)>& progress) {
  IndexesChanged();
  // What is pending of the old card.dat goes first: the new one replaces it whole.
  CommitPending();
  store_.CloseAllFiles();
  const std::string temp = NewFileName(kCardDataFile);
  store_.EraseStoreFile(temp);
  store_.CreateDataFile(temp, static_cast<std::uint16_t>(kCardRecordSize));
  std::int64_t done = 0;
  cards([&](const CardRecord& card) {
    const RecordNumber r = store_.AddDataRecord(temp, card);
    if (observer_) observer_->CardAdded(r, card);
    if (progress) progress(++done);
  });
  store_.FlushFileBuffers(temp);
  const RecordStore::Replacement move{temp, kCardDataFile};
  store_.ReplaceFiles({&move, 1});
}

void CardFile::EraseNotePad() {
  store_.CloseAllFiles();
  store_.EraseStoreFile(kNotePadFile);
}

RecordNumber CardFile::AddCard(const CardRecord& card) {
  const std::array<std::uint64_t, kIndexCount> before = index_changes_;
  IndexesChanged();
  Change change(*this);
  const RecordNumber r = store_.AddDataRecord(kCardDataFile, card);
  for (CardIndex idx : kAddOrder) store_.InsertKey(FileOf(idx), r, KeyOf(card, idx));
  if (observer_) observer_->CardAdded(r, card);
  change.Commit();
  last_change_ = {LastChange::Kind::kAdd, r, before, {}};
  return r;
}

RecordNumber CardFile::AddCardWithoutKeys(const CardRecord& card) {
  last_change_.kind = LastChange::Kind::kNone;
  Change change(*this);
  const RecordNumber r = store_.AddDataRecord(kCardDataFile, card);
  if (observer_) observer_->CardAdded(r, card);
  change.Commit();
  return r;
}

void CardFile::ReplaceCard(RecordNumber r, const CardRecord& before, const CardRecord& after) {
  IndexesChanged();
  Change change(*this);
  for (CardIndex idx : kTextOrder) store_.DeleteKey(FileOf(idx), r, KeyOf(before, idx));
  for (CardIndex idx : kTextOrder) store_.InsertKey(FileOf(idx), r, KeyOf(after, idx));
  store_.StoreDataRecord(kCardDataFile, r, after);
  if (observer_) observer_->CardReplaced(r, before, after);
  change.Commit();
}

void CardFile::DeleteCard(RecordNumber r, const CardRecord& card) {
  const std::array<std::uint64_t, kIndexCount> before = index_changes_;
  std::array<bool, kIndexCount> one_pair{};
  for (const CardIndexInfo& info : kCardIndexes)
    one_pair[static_cast<std::size_t>(info.index)] = store_.PairsKnown(info.file, r) == 1;
  IndexesChanged();
  Change change(*this);
  store_.DeleteDataRecord(kCardDataFile, r);
  for (CardIndex idx : kDeleteOrder) store_.DeleteKey(FileOf(idx), r, KeyOf(card, idx));
  if (observer_) observer_->CardDeleted(r, card);
  change.Commit();
  last_change_ = {LastChange::Kind::kDelete, r, before, one_pair};
}

void CardFile::SetTag(RecordNumber r, CardRecord& card, std::uint8_t mark) {
  IndexChanged(CardIndex::Tag);
  Change change(*this);
  const std::string_view tag = FileOf(CardIndex::Tag);
  store_.DeleteKey(tag, r, {&card.TagMark, 1});
  card.TagMark = mark;
  store_.InsertKey(tag, r, {&card.TagMark, 1});
  store_.StoreDataRecord(kCardDataFile, r, card);
  if (observer_) observer_->TagChanged(r, card);
  change.Commit();
}

void CardFile::GetCard(RecordNumber r, CardRecord& card) { store_.GetDataRecord(kCardDataFile, r, card); }

CardRecord CardFile::GetCard(RecordNumber r) {
  CardRecord card;
  GetCard(r, card);
  return card;
}

void CardFile::PeekCard(RecordNumber r, CardRecord& card) { store_.PeekDataRecord(kCardDataFile, r, card); }

RecordNumber CardFile::LastRecordNumber() { return store_.LastRecordNumber(kCardDataFile); }

std::int32_t CardFile::CountCards() {
  CardList all = NewList();
  ListRecords(all);
  return all.Size();
}

RecordNumber CardFile::ReadNotePad(std::span<std::uint8_t> record) {
  CardList in_use = NewList();
  store_.ListDataRecords(kNotePadFile, in_use.list_);
  const RecordNumber r = in_use.First();
  if (r != 0) store_.GetDataRecord(kNotePadFile, r, record);
  return r;
}

void CardFile::SaveNotePad(RecordNumber r, std::span<const std::uint8_t> record) {
  Change change(*this);
  if (r != 0)
    store_.StoreDataRecord(kNotePadFile, r, record);
  else
    store_.AddDataRecord(kNotePadFile, record);
  change.Commit();
}

void CardFile::ReleaseNotePad() {
  CommitPending();
  store_.FlushFileBuffers(kNotePadFile);
  store_.DropFileBuffers(kNotePadFile);
  store_.CloseFile(kNotePadFile);
}

CardList CardFile::NewList() { return CardList(store_); }

void CardFile::ListRecords(CardList& list) {
  list.Clear();
  store_.ListDataRecords(kCardDataFile, list.list_);
}

void CardFile::ListInOrder(CardIndex index, CardList& list) {
  list.Clear();
  // Condition kScanAll takes every key in key order; the key given is not used.
  store_.ScanIndex(FileOf(index), std::span<const std::uint8_t>{}, kScanAll, list.list_);
  list.in_step_index_ = static_cast<int>(index);
  list.in_step_changes_ = index_changes_[static_cast<std::size_t>(index)];
}

bool CardFile::FollowAdd(CardIndex index, CardList& list) {
  const std::size_t i = static_cast<std::size_t>(index);
  const LastChange& c = last_change_;
  if (c.kind != LastChange::Kind::kAdd || list.in_step_index_ != static_cast<int>(index) ||
      list.in_step_changes_ != c.before[i] || index_changes_[i] != c.before[i] + 1)
    return false;
  // The list is the index's pairs in order without the new one: the new card goes in just
  // before the one card whose pair follows its pair (at the end when none follows).
  const RecordNumber after = store_.PairAfter(FileOf(index), c.r);
  if (after < 0) return false;
  std::int32_t place = list.Size() + 1;
  if (after != 0) {
    place = store_.PlaceInList(list.list_, after);
    if (place == 0) return false;
  }
  store_.InsertIntoList(c.r, place, list.list_);
  list.in_step_changes_ = index_changes_[i];
  return true;
}

bool CardFile::FollowDeleteAnywhere(CardIndex index, CardList& list) {
  const std::size_t i = static_cast<std::size_t>(index);
  const LastChange& c = last_change_;
  if (c.kind != LastChange::Kind::kDelete || !c.one_pair[i] || list.in_step_index_ != static_cast<int>(index) ||
      list.in_step_changes_ != c.before[i] || index_changes_[i] != c.before[i] + 1)
    return false;
  if (store_.PlaceInList(list.list_, c.r) == 0) return false;
  list.Find(c.r);
  FollowDelete(index, list);
  return true;
}

void CardFile::FollowDelete(CardIndex index, CardList& list) {
  const std::size_t i = static_cast<std::size_t>(index);
  const LastChange& c = last_change_;
  // With one pair of the card in the index, the list held the card once: at its position.
  const bool in_step = c.kind == LastChange::Kind::kDelete && c.one_pair[i] &&
                       list.in_step_index_ == static_cast<int>(index) && list.in_step_changes_ == c.before[i] &&
                       index_changes_[i] == c.before[i] + 1 && list.Current() == c.r;
  list.DeleteCurrent();
  if (in_step) {
    list.in_step_index_ = static_cast<int>(index);
    list.in_step_changes_ = index_changes_[i];
  }
}

void CardFile::ListTagged(CardList& list) {
  list.Clear();
  store_.ScanIndex(FileOf(CardIndex::Tag), kTagged, kScanEqual, list.list_);
}

void CardFile::ListByTag(bool tagged_only, CardList& list) {
  list.Clear();
  // Tag keys are 0 or 1: "not above 1" takes every card.
  store_.ScanIndex(FileOf(CardIndex::Tag), kTagged, tagged_only ? kScanEqual : kScanNotAbove, list.list_);
}

void CardFile::FindText(CardIndex index, std::string_view text, std::uint8_t kind, std::uint8_t position,
                        CardList& list) {
  list.Clear();
  store_.ScanIndexRange(FileOf(index), text, kind, position, list.list_);
}

void CardFile::IntersectWithTagged(const CardList& cards, CardList& out) {
  CardList tagged = NewList();
  ListTagged(tagged);
  Intersect(cards, tagged, out);
}

void CardFile::Intersect(const CardList& a, const CardList& b, CardList& out) {
  out.Clear();
  store_.IntersectLists(a.list_, b.list_, out.list_);
  // Two lists holding the same pairs of an index give every entry of the first: the index's.
  if (a.in_step_index_ != CardList::kNoIndex && a.in_step_index_ == b.in_step_index_ &&
      a.in_step_changes_ == b.in_step_changes_) {
    out.in_step_index_ = a.in_step_index_;
    out.in_step_changes_ = a.in_step_changes_;
  }
}

void CardFile::KeepIndexed(const CardList& a, CardIndex index, CardList& out) {
  out.Clear();
  const std::string_view file = FileOf(index);
  std::vector<RecordNumber> kept;
  store_.EntriesOfList(a.list_, kept);
  std::size_t n = 0;
  for (RecordNumber r : kept) {
    const int pairs = store_.PairsKnown(file, r);
    if (pairs < 0) {
      CardList every = NewList();
      ListInOrder(index, every);
      Intersect(a, every, out);
      return;
    }
    if (pairs == 1) kept[n++] = r;
  }
  store_.AppendToList(std::span<const RecordNumber>(kept.data(), n), out.list_);
}

void CardFile::Copy(const CardList& from, CardList& to) {
  if (&from == &to) return;
  to.Clear();
  store_.CopyList(from.list_, to.list_);
}

void CardFile::OpenTextFile(std::string_view name, TextFile& in) { store_.OpenTextFile(name, in); }

Status CardFile::RewriteOutputFile(std::string_view name, TextFile& out) {
  const Status created = CatchFileErrors([&] { store_.RewriteTextFile(name, out); });
  if (created.ok() || created.system_error() != 0) return created;
  return {created.kind(), created.message(), EIO};
}

void CardFile::CloseFile(std::string_view name) { store_.CloseFile(name); }

void CardFile::CheckFileOperation(std::string_view routine, std::string_view file, FileOperation op, int error) {
  store_.CheckFileOperation(routine, file, op, error);
}

std::int32_t CardFile::RebuildIndexes(CardList& all, CardRecord& card, const PassCallback& on_pass) {
  IndexesChanged();
  // What is pending goes first: card.dat as it stands is what the indexes are built from.
  CommitPending();
  std::int32_t deleted = 0;
  for (;;) {
    std::vector<RecordNumber> not_cards;
    BuildIndexes(all, card, on_pass, not_cards);
    if (not_cards.empty()) break;
    // Bytes that are no card (a record slot never written whole) are no card of the user's:
    // they leave card.dat, as its own change, and the indexes are built again without them.
    {
      Change drop(*this);
      for (RecordNumber r : not_cards) {
        CardRecord bytes;
        store_.GetDataRecord(kCardDataFile, r, bytes);
        store_.DeleteDataRecord(kCardDataFile, r);
        if (observer_) observer_->CardDeleted(r, bytes);
      }
      drop.Commit();
    }
    deleted += static_cast<std::int32_t>(not_cards.size());
  }
  return deleted;
}

void CardFile::BuildIndexes(CardList& all, CardRecord& card, const PassCallback& on_pass,
                            std::vector<RecordNumber>& not_cards) {
  IndexesChanged();
  ListRecords(all);
  const NewFileNames files;
  for (CardIndex idx : kRebuildCreateOrder) {
    const CardIndexInfo& info = InfoOf(idx);
    store_.EraseStoreFile(files.Of(idx));
    store_.CreateIndexFile(files.Of(idx), info.key_length, info.key_type);
  }
  std::vector<RecordNumber> numbers;
  numbers.reserve(std::size_t(all.Size()));
  for (RecordNumber r : all) numbers.push_back(r);
  // Nothing but the fills' own pools is used from here on: the shared pool's memory is theirs.
  store_.EmptySharedPool();

  // Every pass inserts the member of each card as it is read; the cards do not change
  // between passes, so one reading of card.dat gives the keys of several passes (all eleven
  // when they fit in rebuild_key_budget). The passes are gathered a group at a time: the
  // first cards' keys tell how much each pass will take, and the group ends where the
  // budget would be passed; should the keys outgrow it all the same, the group's last pass
  // is let go (it comes in a later group). Each pass's keys are let go as it ends. The first
  // reading also looks at whether each record's bytes are a card.
  constexpr std::size_t kPasses = kRebuildPassOrder.size();
  // The cards whose keys tell how much each pass will take: a quarter, at most 4096.
  const std::size_t sample = std::min<std::size_t>(4096, numbers.size() / 4);
  std::array<PassKeys, kPasses> keys;
  for (std::size_t first = 0; first < kPasses;) {
    std::size_t end = kPasses, seen = 0;
    // The group's builds start once it is known which passes it takes; a pass being built
    // stays in the group.
    PassBuilds builds(store_, rebuild_build_budget, numbers, keys, first, end, files);
    store_.PeekDataRecords(kCardDataFile, numbers, card, [&](RecordNumber r) {
      if (first == 0 && !card.IsCard()) not_cards.push_back(r);
      for (std::size_t p = first; p < end; ++p) {
        const CardIndex idx = kRebuildPassOrder[p];
        keys[p].Add(KeyOf(card, idx), InfoOf(idx).key_length);
      }
      if (++seen == sample) {
        // Each pass's keys so far, scaled to every card, against nine tenths of the budget.
        std::size_t expected = 0, e = first;
        for (; e < end; ++e) {
          expected += keys[e].bytes() * numbers.size() / seen + keys[e].held();
          if (e > first && expected > rebuild_key_budget / 10 * 9) break;
        }
        for (; end > e; --end) keys[end - 1].Release();
        builds.Start(first, end);
      }
      std::size_t held = 0;
      for (std::size_t p = first; p < end; ++p) held += keys[p].held();
      while (held > rebuild_key_budget && end - first > 1 && end > builds.started_below()) {
        --end;
        held -= keys[end].held();
        keys[end].Release();
      }
    });
    for (std::size_t p = first; p < end; ++p) keys[p].SealAll();
    FillPasses(store_, builds, first, end, numbers, keys, on_pass, files);
    first = end;
  }
  // What the builds took goes back to the system: the pool takes its pages again partly in
  // regions of its own (PagePool), which would otherwise come on top of that memory.
  ReturnFreedMemory();
  store_.FlushAllBuffers();
  if (!not_cards.empty()) {
    for (const CardIndexInfo& info : kCardIndexes) store_.EraseStoreFile(files.Of(info.index));
    return;
  }
  // All eleven complete: each takes the place of its index at once.
  std::vector<RecordStore::Replacement> moves;
  for (const CardIndexInfo& info : kCardIndexes) moves.push_back({files.Of(info.index), info.file});
  store_.ReplaceFiles(moves);
}

}  // namespace qb
