// The checked file operations, the words the I/O error report shows for them, the report
// record, and the error numbers the store uses where the system gives none.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/counted_string.h"

namespace qb {

// Operation codes of the I/O error report.
enum class FileOperation : std::uint8_t {
  kAssign = 0,
  kSeek = 1,
  kRead = 2,
  kWrite = 3,
  kRewrite = 4,
  kReset = 5,
  kAppend = 6,
  kRename = 7,
  kClose = 8,
};

// "ASSIGN", "SEEK", ... as shown in the report's second line.
std::string_view FileOperationWord(FileOperation op);

// Error numbers of the store's own, above every errno value of the system.
// A page was read that lies beyond the end of its file (a short read).
inline constexpr std::uint16_t kErrorPastEndOfFile = 1000;
// A file's contents contradict its own structure: a header field out of range, a node of
// unknown type, a count above capacity, a pointer outside the file, a chain that loops.
inline constexpr std::uint16_t kErrorDamagedFile = 1001;

struct FileErrorReport {
  CountedString<50> routine;
  CountedString<80> file;
  FileOperation operation = FileOperation::kAssign;
  std::uint16_t error = 0;
};

// The report's own four lines, as the I/O error report shows them above its "Press any key
// to continue": "Catestrophic I/O error --->> 2", the operation, the file, the routine.
std::array<std::string, 4> FileErrorLines(const FileErrorReport& report);
// The four lines joined, each ended by a line break.
std::string FileErrorText(const FileErrorReport& report);

// What a failure throws instead of showing the report while the table is told to catch
// failures (RecordStore::CatchFileErrors).
struct CaughtFileError {
  FileErrorReport report;
};

}  // namespace qb
