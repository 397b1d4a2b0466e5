/*
 * Gives each operation its fixed word for the I/O error report.
 */
#include "store/file_error.h"

namespace qb {

std::string_view FileOperationWord(FileOperation op) {
  switch (op) {
    case FileOperation::kAssign: return "ASSIGN";
    case FileOperation::kSeek: return "SEEK";
    case FileOperation::kRead: return "READ";
    case FileOperation::kWrite: return "WRITE";
    case FileOperation::kRewrite: return "REWRITE";
    case FileOperation::kReset: return "RESET";
    case FileOperation::kAppend: return "APPEND";
    case FileOperation::kRename: return "RENAME";
    case FileOperation::kClose: return "CLOSE";
  }
  // Reached only by a value cast in from outside the enumeration, which still yields printable
  // text.
  return "UNKNOWN";
}

}  // namespace qb
