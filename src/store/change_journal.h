// ChangeJournal: makes the writing of one change to the card file all or nothing. Before the
// pages a change touched are written to their files, their images go to the journal; only
// when the journal is complete are the files written, and then the journal is cleared. A run
// that ends in the middle (killed, a crash, the terminal gone) leaves either a journal that is
// not complete, and files without any page of the change, or a complete one, which the next
// start writes again to the files. The journal file lies beside the card file from start-up
// to a clean end, so finding it at start also tells that the last run did not end cleanly.
//
// The journal is read and written in 512-byte records through the open-file table:
//
//   record 0, the head (written last; all zero when the journal holds no change)
//   offset  width  field
//   0       4      "QBJ1"
//   4       4      number of pages n in the change (u32, at least 1)
//   8       4      check value (u32): FNV-1a over records 1 .. 2n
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
// Records after 2n are left over from larger changes and mean nothing.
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
  // bits of `like`, a file of the card file, when it is there). True when it was there
  // already: the last run did not end cleanly.
  bool Begin(std::string_view name, std::string_view like);
  bool active() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // The change a complete journal holds (empty when it holds none, or an incomplete one).
  std::vector<SavedPage> ReadChange();
  // Writes the pages of one change and then the head that completes it. Failures are reported
  // through the table (routine "WriteToDisk") and do not return.
  void Record(std::span<const Page> pages);
  // The journal holds no change any more (its head made zero).
  void Clear();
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
};

// FNV-1a over the bytes.
std::uint32_t JournalCheckValue(const std::uint8_t* bytes, std::size_t n);

}  // namespace qb
