// OpenFileTable: the one place where the store opens and closes operating-system files. It
// keeps at most `limit` files open, keyed by the exact name the caller gave, reuses an open
// file when the same name is asked for again and closes the least recently used one when it
// needs room. Every open and reuse stamps the entry from the shared UseCounter; the victim is
// the untyped entry with the smallest stamp (entries are kept in a list in stamp order), or the
// text entry with the smallest stamp when only text files are open: a text file in use by a
// report, export or import cannot be opened again where its caller left it.
//
// Beneath the table, the descriptors of untyped files it closes are parked (at most
// kParkedFiles) and taken up again when the same name is opened while it still names the same
// file (device and inode); the table's entries, stamps, victims and checks are unchanged by
// this. CloseAllFiles closes the parked descriptors as well.
//
// Files are opened and created without following a symbolic link in their place: a link where
// a file of the store should be fails the opening (ELOOP), reported with the file's name. A
// file the user may read but not write (a read-only folder or file) is opened for reading, and
// a write to it fails with the error that kept it from being opened for writing. A file the
// table creates takes the permission bits of the file named by set_bits_like (card.dat, for
// the card file) when that file is there, whatever the umask.
//
// Every file operation is checked as soon as it is performed. A failure is never returned:
// CheckFileOperation writes the five-line I/O error report to the ErrorConsole, waits for a
// key and throws ProgramAbort{0, report}. Damaged files are reported the same way, as a READ
// failure with kErrorDamagedFile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_recorder.h"
#include "store/background_closer.h"
#include "store/error_console.h"
#include "store/file_error.h"
#include "store/use_counter.h"

namespace qb {

class TextFile;
struct OpenFileEntry;

// The caller's handle on an untyped (record) file opened by the table. Valid until the next
// call to the table; the page pool binds one for each disk access it makes.
class UntypedFile {
 public:
  bool IsOpen() const { return entry_ != nullptr; }
  // Size of the file in whole records.
  std::int64_t SizeInRecords() const;
  // Positions on record `record`: 0, or EINVAL for a negative record number.
  int Seek(std::int64_t record);
  // Reads or writes one record at the position set by Seek, and moves past it. The result is
  // 0 or an error number: the system's errno, kErrorPastEndOfFile for a record that is not
  // wholly inside the file, ENOSPC for a short write.
  int ReadRecord(void* destination);
  int WriteRecord(const void* source);
  // Writes `count` records (at most kMaxRecordsPerWrite) from the position on, one after the
  // other, in one call; the result as for WriteRecord.
  int WriteRecords(const void* const* sources, int count);
  static constexpr int kMaxRecordsPerWrite = 64;
  // Sets aside room on the disk for the file to reach `records` records, its size unchanged:
  // 0, or the error number (ENOSPC when the disk is full). Where the file system cannot set
  // room aside, nothing is done and 0 is returned; a refusal is tried once more, and taken
  // as no failure when the file system has ample room all the same.
  int Reserve(std::int64_t records);
  // Forces what was written to the file onto the disk (fdatasync): 0 or the error number.
  int Sync();
  // Cuts the file to its first `records` records: 0 or the error number.
  int Truncate(std::int64_t records);

 private:
  friend class OpenFileTable;
  OpenFileEntry* entry_ = nullptr;
  std::int64_t position_ = 0;
};

class OpenFileTable {
 public:
  explicit OpenFileTable(UseCounter& counter, ErrorConsole* console = nullptr);
  ~OpenFileTable();  // closes every file without checking
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  void set_console(ErrorConsole* console) { console_ = console; }
  // For tests: told of every change made to a file through the table (platform/file_recorder.h);
  // null (the default) for none. It must outlive its use.
  void set_recorder(FileRecorder* recorder) { recorder_ = recorder; }
  FileRecorder* recorder() const { return recorder_; }

  void CloseFile(std::string_view name);
  void OpenUntypedFile(std::string_view name, UntypedFile& handle, std::uint32_t record_size);
  // Creates (empties) the file; it takes the bits of the file named `bits_like` when that is
  // given and there, else those set_bits_like says.
  void RewriteUntypedFile(std::string_view name, UntypedFile& handle, std::uint32_t record_size,
                          std::string_view bits_like = {});
  void OpenTextFile(std::string_view name, TextFile& handle);
  void RewriteTextFile(std::string_view name, TextFile& handle);
  // Creates the file of that name, which must not be there (EEXIST, a link included), for a
  // caller that can take another name or folder: 0, or the error number, nothing reported.
  // Until DeleteFile the table holds a shared lock on the file (on a descriptor of its own,
  // which closing the entry does not touch), so that a file in use is told from one left by
  // a run that ended (DeleteUnheldFile).
  int CreateHeldFile(std::string_view name, UntypedFile& handle, std::uint32_t record_size);
  // Deletes the file at the host path `path` unless a run holds it (CreateHeldFile) or it is
  // not a regular file; true when it was deleted.
  static bool DeleteUnheldFile(const std::string& path);
  // The files the table creates from now on take the permission bits of the file of that name;
  // empty: the umask decides. That file itself, made anew after it was deleted (a repair),
  // takes the bits it had; made where it never was, the umask's.
  void set_bits_like(std::string name);
  void SetMaxOpenFiles(std::uint8_t limit);
  void CloseAllFiles();
  // Closes a parked descriptor of that name, if any (before the file is deleted or replaced).
  void ForgetParked(std::string_view name);
  // Deletes the file of that name (a failure of the deletion is not reported). A parked
  // descriptor of it is closed after the deletion, in the background (BackgroundCloser).
  void DeleteFile(std::string_view name);
  // Renames the file `from` to `to`, replacing a file of that name, both closed first: 0, or
  // the system's error number (nothing reported).
  int RenameFile(std::string_view from, std::string_view to);
  // Forces the folder that holds the file of that name onto the disk (its entries: files
  // created, renamed or deleted in it): 0, or the system's error number.
  int SyncFolderOf(std::string_view name);
  // Returns once every close DeleteFile left to the background has ended.
  void WaitForBackgroundCloses() { closer_.Wait(); }
  // Forgets the records read ahead for an open file of that name: its next read goes to the
  // file. (Reads in sequence are served from one larger read; writes through the table keep
  // those records equal to the file.)
  void ForgetReadAhead(std::string_view name);
  static constexpr std::size_t kParkedFiles = 16;

  // Returns when `error` is 0; otherwise reports (routine cut to 50, file to 80 characters)
  // and does not return.
  void CheckFileOperation(std::string_view routine, std::string_view file, FileOperation op,
                          int error);
  [[noreturn]] void ReportCatastrophicError(const FileErrorReport& report);
  // A damaged file: reported as a READ failure with kErrorDamagedFile.
  [[noreturn]] void ReportDamagedFile(std::string_view routine, std::string_view file);
  // While above 0, a failure throws CaughtFileError{report} and shows nothing.
  int catching = 0;

  // A line the next I/O error report shows below its five lines (what became of the change
  // that failed); empty for none.
  void set_report_note(std::string note) { report_note_ = std::move(note); }

  // For tests: after `bytes` more bytes written to untyped files (to the file of that name
  // only, when one is given), every write and sync fails with `error` (ENOSPC by default), and
  // so does setting room aside once no byte is left. A negative count: nothing fails.
  void InjectWriteFailure(std::int64_t bytes, int error = 28, std::string_view file = {});
  // The failure injected, if it is due for a write of `bytes` bytes to `file` (0 bytes: a
  // reservation or sync): the error, else 0 (the bytes are then counted).
  int InjectedFailure(std::int64_t bytes, std::string_view file);

  std::uint8_t limit() const { return limit_; }
  std::uint8_t open_count() const { return open_count_; }
  bool IsOpen(std::string_view name) const;
  // Names in the table, most recently added first (the order CloseAllFiles closes them).
  std::string OpenNamesForTest() const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  OpenFileEntry* Find(std::string_view name) const;
  OpenFileEntry* AcquireSlot();
  void AddEntry(OpenFileEntry* e, std::string_view name);
  void RemoveEntry(OpenFileEntry* e);
  void BindCreatedFile(OpenFileEntry* e, int fd, int bits, std::string_view name, std::uint32_t record_size,
                       UntypedFile& handle);
  void Stamp(OpenFileEntry* e);
  OpenFileEntry* LeastRecentlyUsed() const;
  void CloseEntry(OpenFileEntry* e);
  static void BindText(OpenFileEntry* e, TextFile& handle);
  // A descriptor of a file closed by the table, kept for a reopen of the same name.
  struct Parked {
    std::string name;
    int fd = -1;
    std::uint64_t device = 0, inode = 0;
    int write_error = 0;
    // The record the entry read last (OpenFileEntry), so that a file read in sequence while
    // others take its place now and then goes on reading ahead when it is taken up again;
    // what was read ahead is not kept (it is read again), nor is anything of the file
    // trusted that another program may have changed meanwhile. Its buffer is kept for reuse.
    std::unique_ptr<std::uint8_t[]> ahead;
    std::int64_t last_read = -2;
  };
  // The bits a file created now takes (those of `like`, else set_bits_like's), or -1 for the
  // umask's default.
  int BitsFor(std::string_view name, std::string_view like);
  // The descriptor of a new file given its bits (a failure to set them is not one to report:
  // a file that is not ours keeps its own).
  static void SetBits(int fd, int bits);
  void Park(OpenFileEntry& e);
  // The fd, or -1; the file's size and identity into the entry.
  int Unpark(std::string_view name, OpenFileEntry& e);
  // The parked descriptor of that name, no longer parked; nullopt when there is none.
  std::optional<Parked> TakeParked(std::string_view name);
  void CloseOldestParked();
  std::vector<Parked> parked_;  // oldest first
  struct Held {
    std::string name;
    int fd = -1;  // the descriptor holding the shared lock
  };
  std::vector<Held> held_;  // files made by CreateHeldFile and not yet deleted
  std::string bits_like_;
  int model_bits_ = -1;  // the bits bits_like_'s file had when last looked at; -1 unknown
  BackgroundCloser closer_;     // after parked_: its closes end before the table goes

  UseCounter& counter_;
  ErrorConsole* console_;
  FileRecorder* recorder_ = nullptr;
  std::string report_note_;
  std::int64_t write_budget_ = -1;  // bytes until an injected failure; -1 none
  int injected_error_ = 0;
  std::string injected_file_;
  OpenFileEntry* head_;      // sentinel of the list in order of addition (first = newest)
  OpenFileEntry* lru_head_;  // sentinel of the list in stamp order (first = oldest)
  OpenFileEntry* reserve_;
  bool reserve_in_use_ = false;
  std::uint8_t open_count_ = 0;
  std::uint8_t limit_ = 1;
  std::unordered_map<std::string, OpenFileEntry*, NameHash, std::equal_to<>> by_name_;
  mutable OpenFileEntry* recent_[2] = {};  // the entries found last by name, or nullptr
};

}  // namespace qb
