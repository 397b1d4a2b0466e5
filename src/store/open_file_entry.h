// OpenFileEntry and TextFileState: the open-file table's entries, shared by the table and the
// handles it binds. Internal to the store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qb {

class TextFile;

// A text file's own state: descriptor, direction, buffer, first error. The bound caller's
// handle points here; the table unbinds it when the entry closes.
struct TextFileState {
  static constexpr std::size_t kBufferSize = 4096;
  int fd = -1;
  bool writing = false;
  std::size_t pos = 0;  // next character to read / number buffered for writing
  std::size_t end = 0;  // characters in the buffer when reading
  int error = 0;        // first failure not yet taken
  TextFile* handle = nullptr;
  char buffer[kBufferSize];

  // Writes out what is buffered; 0 or the error number.
  int Flush();
  void Fail(int e) {
    if (error == 0) error = e;
  }
};

class OpenFileTable;

struct OpenFileEntry {
  std::string name;
  OpenFileTable* table = nullptr;  // the table holding the entry
  std::uint64_t stamp = 0;
  OpenFileEntry* prev = nullptr;  // list in order of addition
  OpenFileEntry* next = nullptr;
  OpenFileEntry* lru_prev = nullptr;  // list in stamp order
  OpenFileEntry* lru_next = nullptr;
  std::uint8_t kind = 1;  // 1 = untyped, 0 = text
  int fd = -1;
  std::uint32_t record_size = 512;
  std::int64_t size_bytes = 0;  // an untyped file's size, kept up to date by its writes
  // The file the descriptor leads to (a regular file), when known from its opening: a parked
  // descriptor is then told apart without asking the system again.
  bool identified = false;
  std::uint64_t device = 0, inode = 0;
  // Not 0 when the file could be opened for reading only: the error that kept it from being
  // opened for writing, which every write, reservation and cut then fails with.
  int write_error = 0;
  // Read-ahead of an untyped file read in sequence: records ahead_first .. + ahead_count − 1
  // as they are in the file (kept equal to it by the writes through the table).
  static constexpr int kReadAheadRecords = 128;
  std::unique_ptr<std::uint8_t[]> ahead;
  std::int64_t ahead_first = 0;
  std::int32_t ahead_count = 0;
  std::int64_t last_read = -2;  // the record read last, to see a sequence
  std::unique_ptr<TextFileState> text;
};

}  // namespace qb
