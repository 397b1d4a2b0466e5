// ChangeJournal: makes the writing of one change to the card file all or nothing, also when
// the power fails. Before the pages a change touched are written to their files, their images
// go to the journal; only when the journal is complete, and (synchronous) on the disk, are the
// files written; once they are on the disk too the journal is cleared. A run that ends in the
// middle (killed, a crash, the power gone) leaves either a journal that is not complete, and
// files without any page of the change, or a complete one, which the next start writes again
// to the files. The journal file lies beside the card file from start-up to a clean end, so
// finding it at start also tells that the last run did not end cleanly.
//
// The clearing is not itself synced: a complete journal found again after a power failure
// holds a change its files already have, and writing it again changes nothing. Only before a
// file of the card file is replaced whole (renamed into place) must the clearing be on the
// disk (SyncCleared), so that an old change is never written over the new file.
//
// The journal is read and written in 512-byte records through the open-file table:
//
//   record 0, the head (written last; all zero when the journal holds no change)
//   offset  width  field
//   0       4      "QBJ2"
//   4       4      number of pages n in the change (u32, at least 1)
//   8       4      check value (u32): JournalCheckValue of records 1 .. 2n
//   12      500    zero
//
//   record 2i − 1 (i = 1 .. n), what page i is
//   0       1      length of the file name (1 .. 80)
//   1       80     the file name, zero after its length
//   84      4      page number (i32)
//   88      424    zero
//
//   record 2i: the 512 bytes of page i
//
// Records after 2n are left over from larger changes and mean nothing. A journal of the version
// before ("QBJ1", its check value JournalCheckValue1) is read as well.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/open_file_table.h"

namespace qb {

class ChangeJournal {
 public:
  explicit ChangeJournal(OpenFileTable& table) : table_(table) {}
  ChangeJournal(const ChangeJournal&) = delete;
  ChangeJournal& operator=(const ChangeJournal&) = delete;

  struct Page {
    std::string_view file;
    std::int32_t page;
    const std::uint8_t* data;  // 512 bytes
  };
  struct SavedPage {
    std::string file;
    std::int32_t page;
    std::vector<std::uint8_t> data;
  };

  // Uses the journal of that name from now on, creating it when missing (with the permission
  // bits of `like`, a file of the card file, when it is there; synchronous, its folder is
  // synced, so that the journal is found after a power failure). True when it was there
  // already: the last run did not end cleanly.
  bool Begin(std::string_view name, std::string_view like);
  bool active() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // Synchronous (the default): what Record writes is forced onto the disk before it returns.
  void SetSynchronous(bool on) { synchronous_ = on; }

  // The change a complete journal holds (empty when it holds none, or an incomplete one).
  std::vector<SavedPage> ReadChange();
  // Writes the pages of one change and then the head that completes it, and (synchronous)
  // syncs the journal. Failures are reported through the table (routine "WriteToDisk") and
  // do not return.
  void Record(std::span<const Page> pages);
  // The journal holds no change any more (its head made zero; not synced).
  void Clear();
  // The clearing forced onto the disk, when it is not yet (synchronous or not: an old change
  // written again over a file replaced since would spoil it).
  void SyncCleared();
  // Sets aside room on the disk for a change of n pages.
  int Reserve(std::size_t pages);
  // A clean end: the journal file is closed and deleted.
  void End();

 private:
  OpenFileTable& table_;
  std::string name_;
  UntypedFile handle_;
  std::vector<std::uint8_t> records_;  // records 1 .. 2n of the change being recorded
  bool holds_change_ = false;
  bool cleared_unsynced_ = false;  // Clear has written the zero head, not yet synced
  bool synchronous_ = true;
};

// FNV-1a (64 bits) over the bytes taken as little-endian 64-bit words (the bytes after the last
// whole word one by one), folded to 32 bits: a word a step, so that a change of many pages is
// checked at the speed of the memory.
std::uint32_t JournalCheckValue(const std::uint8_t* bytes, std::size_t n);
// FNV-1a (32 bits) over the bytes one by one: the check value of a "QBJ1" journal.
std::uint32_t JournalCheckValue1(const std::uint8_t* bytes, std::size_t n);

// The change that the journal's bytes (its records from record 0 on) hold complete; empty when
// they hold none or an incomplete one.
std::vector<ChangeJournal::SavedPage> DecodeJournal(std::span<const std::uint8_t> bytes);

// True when the journal file of that name holds a complete change, read straight from the
// disk (for the check, which leaves the files as they are).
bool JournalHoldsChange(std::string_view name);

}  // namespace qb
