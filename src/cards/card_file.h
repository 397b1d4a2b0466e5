// CardFile: the card file as one object. card.dat and its eleven indexes (cards/card_indexes.h)
// are kept in step: every card in use has exactly one key in each index, the key that its
// member gives. Every operation here that changes a card changes its keys with it, with the
// store calls, in the order, that the program has always made, so the files come out byte for
// byte as they always have.
//
// The card file is the one door to the cards: the layers above it (the screens, printing,
// export and import, the note pad, the command line) reach card.dat, the indexes, notepad.dat,
// the lists and the text files beside them only through it, never through the store. A
// CardFile works on a RecordStore: its own, made with the console the store reports to, or
// one it is given (which must outlive it). It never draws and never asks; file failures go
// through the store's own error report, as for every store call.
//
// Lists (cards/card_list.h) passed in to be filled are the caller's: they are filled afresh,
// what they held let go first. A change (CardFile::Change) is begun and committed where it
// is made: each operation that changes a card is one, and a batch of them (tag all, an
// import) is one around them, or a row of them of bounded size (CardFile::Batches).
//
// Whatever changes the card file begins a run first (BeginRun): the journal, and the one
// recovery from what a crashed run left (its change completed, files cut back to their
// headers; then CreateMissingFiles and, when IndexesToRebuild says so, RebuildIndexes). Files
// written whole (a rebuilt index, a repaired card.dat, a missing file made) are built under a
// temporary name and renamed into place complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_indexes.h"
#include "cards/card_list.h"
#include "cards/card_record.h"
#include "cards/sync_mode.h"
#include "platform/status.h"
#include "store/error_console.h"
#include "store/file_error.h"
#include "store/scan_conditions.h"
#include "store/text_file.h"

namespace qb {

class FileRecorder;
class RecordStore;

// Told of each change CardFile makes to a card, after the store calls for it have run. All
// methods do nothing by default; override the ones of interest. An observer must not call
// back into the CardFile that tells it.
class CardFileObserver {
 public:
  virtual ~CardFileObserver() = default;
  // A card was stored as record r (by AddCard, or by AddCardWithoutKeys).
  virtual void CardAdded(RecordNumber, const CardRecord&) {}
  // Record r's card was replaced; `before` is what it was, `after` what it is now.
  virtual void CardReplaced(RecordNumber, const CardRecord& /*before*/, const CardRecord& /*after*/) {}
  // Record r was deleted; the card is the one it held.
  virtual void CardDeleted(RecordNumber, const CardRecord&) {}
  // Record r's tag mark was set; the card carries the new mark.
  virtual void TagChanged(RecordNumber, const CardRecord&) {}
};

// Takes part in the card file's commits (the contact store, whose writes of a change go with
// the change): told just before a commit writes anything of its change, and when the change is
// in the card file. Must not call back into the CardFile that tells it.
class CardCommitParticipant {
 public:
  virtual ~CardCommitParticipant() = default;
  // The change is about to be written. journaled: through the run's journal, so that a crash
  // from here on leaves the card file with the change or without it, as the next BeginRun
  // finds; else the pages are left to the pool, as without a run.
  virtual void BeforeCardCommit(bool journaled) = 0;
  // The change is in the card file (journaled), or left to the pool.
  virtual void AfterCardCommit() = 0;
};

class CardFile {
 public:
  // Told (pass, text) as pass 1..11 of the rebuild begins; text is "File k of 11  lname.ndx".
  using PassCallback = std::function<void(int, std::string_view)>;

  // A card file over a store of its own, which reports to `console` (none: nobody is told);
  // its temporary names come from `random_seed`, or from the time of day.
  explicit CardFile(ErrorConsole* console = nullptr);
  CardFile(ErrorConsole* console, std::uint32_t random_seed);
  // A card file over `store`, which must outlive it (for the card layer's own tests and
  // tools that look at the store beside it).
  explicit CardFile(RecordStore& store);
  ~CardFile();
  CardFile(const CardFile&) = delete;
  CardFile& operator=(const CardFile&) = delete;

  // At most one observer; null (the default) for none. The observer must outlive its use.
  void SetObserver(CardFileObserver* observer) { observer_ = observer; }
  // At most one participant in the commits; null (the default) for none. It must outlive its use.
  void SetCommitParticipant(CardCommitParticipant* participant) { participant_ = participant; }
  CardCommitParticipant* commit_participant() const { return participant_; }

  // ---- The store under the card file ----
  void SetConsole(ErrorConsole* console);
  // For tests: told of every change made to the files through the store
  // (platform/file_recorder.h); null, the default, for none.
  void SetFileRecorder(FileRecorder* recorder);
  // The recorder set, for the files written whole beside the card file (platform/atomic_file.h).
  FileRecorder* file_recorder() const { return recorder_; }
  // The most files the store keeps open at once (4 for the program).
  void SetMaxOpenFiles(std::uint8_t limit);
  // Memory to size the pool by (RecordStore::AvailableMemoryForBuffers).
  static std::int32_t AvailableMemoryForBuffers();
  // Page limit and write mode from the free memory in bytes: with 26,000 bytes or less, two
  // pages written through; else a page for each 512 bytes above 25,000.
  void SizeBufferPool(std::int32_t free_bytes);
  std::uint16_t max_buffer_pages() const;
  // Runs `operation` with its file failures caught instead of reported (RecordStore::
  // CatchFileErrors): ok when it ran through, else the failure that ended it, its message the
  // lines of the report that was not shown (FileErrorText), its kind kBadData for a damaged
  // file (one of the store's own error numbers), else from the operation with the system's
  // error number.
  Status CatchFileErrors(const std::function<void()>& operation);
  // Every changed page written to its file; during a run, what is pending committed first
  // (unless a change is being made: its pages wait for it).
  void FlushAll();
  // Every open file closed (a command's end, and after export and import).
  void CloseAll();

  // ---- The run: the journal of changes beside the files ----
  // How far a commit is on the disk when it returns (cards/sync_mode.h); full by default.
  void SetSyncMode(SyncMode mode);
  SyncMode sync_mode() const;
  // What the start of a run found of the last one.
  struct RunStart {
    bool unclean = false;           // it did not end cleanly: its journal was there, or a file was cut back
    bool change_completed = false;  // its journal held a change complete, now written again to the files
    explicit operator bool() const { return unclean; }
  };
  // Before anything else touches the files of a run that changes them: the lists' files a
  // killed run left deleted (RemoveLeftoverLists), the journal `journal` begun beside card.dat,
  // a change it holds complete written again to the files, each of the thirteen files cut back
  // to end with its bitmap when a run ended just after the bitmap moved, and the temporaries of
  // a file being replaced whole removed. From here until EndRun, the changed pages of the
  // thirteen files reach them only through their commits.
  RunStart BeginRun(std::string_view journal);
  // Why the indexes must be rebuilt before a run goes on, asked after BeginRun and
  // CreateMissingFiles (the files must be there): kOutOfStep when an index disagrees with
  // card.dat by the quick tests (QuickCheck with `listed`, -1 for none) and the full check, or
  // by the count of its keys against the cards (a missing index made empty, an index left
  // behind card.dat); kAfterUncleanEnd when the run before did not end cleanly and the full
  // check finds an index out of step; kNone otherwise (also when only card.dat is damaged,
  // which a rebuild cannot mend).
  enum class Rebuild { kNone, kOutOfStep, kAfterUncleanEnd };
  Rebuild IndexesToRebuild(const RunStart& start, std::int32_t listed = -1);
  // The clean end: the journal deleted (kept after a failed write, for the next start to see).
  void EndRun();
  // Everything written to the thirteen files forced onto the disk.
  void Sync();
  // The quick tests of the thirteen files (QuickCheckFileSet) with `listed` the cards the
  // last-name index gave: empty when nothing disagrees, else the first disagreement.
  std::string QuickCheck(std::int32_t listed);

  // ---- Changes ----
  // A change of the card file: begun (constructed) by the code that makes it and committed
  // there when it is complete. Commit writes the pages the change touched to the thirteen
  // files together, through the run's journal (RecordStore::CommitChanges), so that the change
  // reaches them whole. Changes nest: inside another, Commit leaves the writing to the
  // outermost one. A change not committed (a failure unwinds through it) leaves its pages
  // pending. Without a run begun (BeginRun) there is no journal to make a change whole:
  // Commit leaves the pages to the pool, which writes them as it always has, by its evictions
  // and the flush at the end.
  class Change {
   public:
    explicit Change(CardFile& cards) : cards_(cards) { ++cards_.open_changes_; }
    ~Change() {
      if (!committed_) --cards_.open_changes_;
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    void Commit();

   private:
    CardFile& cards_;
    bool committed_ = false;
  };
  // A long piece of work (an import, tag all, a sync) as a row of changes of at most
  // `per_batch` cards each: Step after each card changed commits the batch once it holds that
  // many and begins the next; Finish commits the last. A crash loses at most the batch in
  // progress. Not finished (a failure unwinds through it), the batch in progress is left
  // pending, as a Change is.
  class Batches {
   public:
    explicit Batches(CardFile& cards, std::size_t per_batch = kCardsPerBatch);
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;
    void Step();
    void Finish();
    // The cards of each batch committed, in order.
    const std::vector<std::size_t>& committed() const { return committed_; }

   private:
    CardFile& cards_;
    const std::size_t per_batch_;
    std::optional<Change> change_;
    std::size_t in_batch_ = 0;
    std::vector<std::size_t> committed_;
  };
  static constexpr std::size_t kCardsPerBatch = 1000;
  // Commits what was changed and is not yet committed, unless a change is being made: the
  // guard the program runs before it waits for a key, and the shutdown's first step.
  void CommitPending();
  // Off: changes reach the files only through the pool's evictions and flushes (for tests
  // comparing the two).
  void SetCommitChanges(bool on);
  // A change is being made (begun and not committed).
  bool in_change() const { return open_changes_ > 0; }
  // Commits go through the run's journal (a run begun, commits on).
  bool journaled() const { return run_begun_ && commit_changes_; }

  // ---- Files ----
  // Creates whichever of the thirteen files is missing: card.dat, notepad.dat, then the
  // eleven indexes in table order, each made under a temporary name and renamed into place.
  // Files present are left as they are. True when an index was among the files created.
  bool CreateMissingFiles();
  // The thirteen files checked as they are on disk (store/file_set_check.h): card.dat sound
  // and every index in step with it.
  FileSetFindings Check();
  // Creates card.dat, empty, if it is missing (the import's start); true if it was created.
  bool CreateCardDataIfMissing();
  // True when the file of the card file (card.dat, an index) is in the folder.
  bool FilePresent(std::string_view name) const;
  // Deletes the lists' files a run that was killed left in the folder (RemoveLeftoverListFiles):
  // for a command that holds the folder, at its start (BeginRun does it for the program).
  // Returns how many.
  int RemoveLeftoverLists();

  // The store learns the eleven indexes now (RecordStore::LearnIndex), so that the first
  // change of a card costs no more than the next. An index that cannot be read is left for
  // its first use to report.
  void LearnIndexes();

  // ---- Repair ----
  // card.dat made anew, empty, and the cards `cards` hands to its sink stored in it in order
  // without keys (the indexes are rebuilt afterwards); `progress`(k) told after the k-th. The
  // new card.dat is built under a temporary name and renamed into place complete.
  using CardSource = std::function<void(const std::function<void(const CardRecord&)>& sink)>;
  void ReplaceCardData(const CardSource& cards, const std::function<void(std::int64_t)>& progress);
  // notepad.dat deleted (CreateMissingFiles makes it anew, empty). Every file is closed first.
  void EraseNotePad();

  // ---- Cards ----
  // Stores the card at the lowest free record number and inserts its eleven keys (the ten
  // text keys with tag.ndx before phone and address). Returns the record number.
  RecordNumber AddCard(const CardRecord& card);
  // Stores the card in card.dat only, without keys: for the import, which rebuilds the
  // indexes afterwards. Returns the record number.
  RecordNumber AddCardWithoutKeys(const CardRecord& card);
  // Record r held `before` and now holds `after`: the ten text keys of `before` are deleted,
  // those of `after` inserted, then the record rewritten. The tag key is not touched (the
  // card form does not edit the tag mark; SetTag does).
  void ReplaceCard(RecordNumber r, const CardRecord& before, const CardRecord& after);
  // Deletes record r and the eleven keys of `card`, the card that r holds.
  void DeleteCard(RecordNumber r, const CardRecord& card);
  // REQUIRES: card is the card record r holds. Replaces its tag key by `mark` (0 or 1), sets
  // card.TagMark and rewrites the record.
  void SetTag(RecordNumber r, CardRecord& card, std::uint8_t mark);
  // Reads record r into `card`; a number not in use leaves `card` as it was.
  void GetCard(RecordNumber r, CardRecord& card);
  // The card of record r; an all-zero card when r is not in use.
  CardRecord GetCard(RecordNumber r);
  // GetCard without making the record's pages held (a reader that walks every card once).
  void PeekCard(RecordNumber r, CardRecord& card);
  // The highest record number in use in card.dat, 0 when none.
  RecordNumber LastRecordNumber();
  // How many cards card.dat holds.
  std::int32_t CountCards();

  // ---- The note pad (notepad.dat) ----
  // Reads the pad, its first record in use, into `record` (kNotePadRecordLength bytes) and
  // returns its number; 0, with `record` untouched, when the file holds none.
  RecordNumber ReadNotePad(std::span<std::uint8_t> record);
  // Writes the pad back as record r (0: a record added). One change.
  void SaveNotePad(RecordNumber r, std::span<const std::uint8_t> record);
  // The pad's pages written, given up and the file closed: the pad is read again at its next
  // opening.
  void ReleaseNotePad();

  // ---- Lists and scans ----
  // An empty list of this card file.
  CardList NewList();
  // `list` := every record number in use in card.dat, ascending.
  void ListRecords(CardList& list);
  // `list` := every card, in the key order of `index` (records with equal keys ascending).
  void ListInOrder(CardIndex index, CardList& list);
  // `list` := the tagged cards, in record order.
  void ListTagged(CardList& list);
  // `list` := the tagged cards when tagged_only, else every card (by the tag index).
  void ListByTag(bool tagged_only, CardList& list);
  // `list` := the cards whose key in `index` matches `text` (a ScanIndexRange of the store:
  // kind kMatchPrefix/kMatchInside/kMatchSuffix, position as the store defines it).
  void FindText(CardIndex index, std::string_view text, std::uint8_t kind, std::uint8_t position,
                CardList& list);
  template <std::size_t N>
  void FindText(CardIndex index, const CountedString<N>& text, std::uint8_t kind, std::uint8_t position,
                CardList& list) {
    FindText(index, text.view(), kind, position, list);
  }
  // ---- Lists kept in step with an index ----
  // `list` takes the card AddCard has just added, in place, when it held every card of
  // `index` in key order as the index stood before that add (filled by ListInOrder, or an
  // Intersect of two such lists, and kept in step since): it then holds exactly what
  // ListInOrder would fill it with now, and stands on its last entry as that leaves it. True
  // then; false, with the list untouched, when that cannot be told (the list was filled or
  // changed otherwise, another change came after the add, or the index's pairs are not known
  // well enough): the caller fills it again.
  bool FollowAdd(CardIndex index, CardList& list);
  // `list` stands on the card DeleteCard has just deleted: its entry is removed
  // (CardList::DeleteCurrent), and a list in step with `index` before the delete stays so.
  void FollowDelete(CardIndex index, CardList& list);
  // The card DeleteCard has just deleted taken out of `list` wherever it stands, when the
  // list was in step with `index` before the delete: it then holds what ListInOrder would
  // fill it with now (its position is the caller's to set), and true is returned. False,
  // with the list untouched, when that cannot be told: the caller fills it again.
  bool FollowDeleteAnywhere(CardIndex index, CardList& list);

  // `out` := every entry of `a`, in a's order, whose card has a key in `index`: what Intersect
  // with the list of every card of the index gives, told from where the index's pairs are
  // known to lie instead of listing them all (listing them when that is not known).
  void KeepIndexed(const CardList& a, CardIndex index, CardList& out);
  // `out` := the cards of `cards` that are tagged, in the order of `cards`.
  void IntersectWithTagged(const CardList& cards, CardList& out);
  // `out` := every entry of `a`, in a's order, that also occurs in `b` (RecordStore::
  // IntersectLists); it ends on its last entry. `out` must be neither.
  void Intersect(const CardList& a, const CardList& b, CardList& out);
  // `to` := an independent copy of `from`, position included.
  void Copy(const CardList& from, CardList& to);

  // ---- Text files beside the card file (through the store's open-file table) ----
  // Binds `in` to the file for reading; a failure is reported (ends the program).
  void OpenTextFile(std::string_view name, TextFile& in);
  // Ok when `out` is bound to the newly emptied file `name`; else why not (nothing reported),
  // always with an error number.
  Status RewriteOutputFile(std::string_view name, TextFile& out);
  void CloseFile(std::string_view name);
  // A failed operation on a text file (error not 0) reported as the store reports its own.
  void CheckFileOperation(std::string_view routine, std::string_view file, FileOperation op, int error);

  // ---- Rebuild ----
  // Builds the eleven indexes anew from card.dat: `all` := every record in use; the indexes
  // are created empty (in kRebuildCreateOrder) and filled one pass per index (in
  // kRebuildPassOrder), each pass inserting the key of every card of `all`; then every buffer
  // is written. `card` is left holding the last card read. The files come out as reading each
  // card and inserting its key in every pass makes them; the cards are read once for as many
  // passes as rebuild_key_budget allows, without pushing pages into the pool. `all` is left
  // to the caller. The shared pool is emptied first (RecordStore::EmptySharedPool), so that
  // the fills' pools have its memory. The new indexes are built under temporary names and
  // renamed into place once all eleven are complete: at no moment is an index missing or
  // written in part. A record whose bytes are no card (CardRecord::IsCard) is never indexed:
  // it is deleted from card.dat (a change of its own) and the indexes are built over the rest.
  // Returns how many such records were deleted.
  std::int32_t RebuildIndexes(CardList& all, CardRecord& card, const PassCallback& on_pass);
  // Most memory the rebuild holds keys in: the passes whose keys fit are gathered in one
  // reading of card.dat, the others in further readings. The files are the same for any value.
  std::size_t rebuild_key_budget = kDefaultRebuildKeyBudget;
  // Most memory the trees built at once take (IndexBuilder::BytesFor each); one pass's tree is
  // built whatever it takes.
  std::size_t rebuild_build_budget = kDefaultRebuildBuildBudget;
  static constexpr std::size_t kDefaultRebuildBuildBudget = std::size_t(20) << 20;
  static constexpr std::size_t kDefaultRebuildKeyBudget = std::size_t(16) << 20;

 private:
  friend struct RecordStoreParts;  // the tests' view of the store under an application's card file
  void CommitNow();
  void HoldChanges();
  // The rebuild once; the records whose bytes are no card, found on the way, in `not_cards`
  // (the new indexes are then not put in place).
  void BuildIndexes(CardList& all, CardRecord& card, const PassCallback& on_pass, std::vector<RecordNumber>& not_cards);

  // Every change that may touch the indexes counts in each index it may touch; the last add
  // or delete is remembered with the counts before it, for the lists kept in step.
  void IndexesChanged();
  void IndexChanged(CardIndex index);
  static constexpr std::size_t kIndexCount = kCardIndexes.size();
  std::array<std::uint64_t, kIndexCount> index_changes_{};
  struct LastChange {
    enum class Kind { kNone, kAdd, kDelete } kind = Kind::kNone;
    RecordNumber r = 0;
    std::array<std::uint64_t, kIndexCount> before{};
    std::array<bool, kIndexCount> one_pair{};  // a delete's card had one pair in the index
  };
  LastChange last_change_;

  std::unique_ptr<RecordStore> own_store_;
  RecordStore& store_;
  CardFileObserver* observer_ = nullptr;
  CardCommitParticipant* participant_ = nullptr;
  FileRecorder* recorder_ = nullptr;
  int open_changes_ = 0;
  bool run_begun_ = false;  // BeginRun to EndRun: the journal is there
  bool committing_ = false;
  bool commit_changes_ = true;
};

}  // namespace qb
