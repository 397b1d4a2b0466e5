/*
 * Turns a FileErrorReport into the text shown to the user: FileOperationWord names the operation,
 * FileErrorLines builds the four lines around it and FileErrorText joins them.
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
  // Reached only by a value outside the enumeration, such as a cast 9; the switch has no default,
  // so a compiler can warn when a new operation lacks its word.
  return "UNKNOWN";
}

std::array<std::string, 4> FileErrorLines(const FileErrorReport& report) {
  return {
      "Catestrophic I/O error --->> " + std::to_string(report.error),
      "Operation being performed was a " + std::string(FileOperationWord(report.operation)) + " operation",
      "Error Occurred when attempting to access " + report.file.str(),
      "Error Occurred in the " + report.routine.str() + " routine",
  };
}

std::string FileErrorText(const FileErrorReport& report) {
  std::string text;
  for (const std::string& line : FileErrorLines(report)) text += line + '\n';
  return text;
}

}  // namespace qb
