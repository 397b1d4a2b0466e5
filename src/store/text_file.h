// TextFile: the caller's handle on a text file that the open-file table has opened. It is
// bound by OpenTextFile (reading) or RewriteTextFile (writing) and reads and writes the table's
// file directly; what it wrote reaches the file at the latest when the table closes the entry.
// A handle stays usable only while its entry stays in the table: once the table closes the
// entry (CloseFile, CloseAllFiles, or room needed for another file) the handle is unbound and
// its operations fail with EBADF. Handles are not copyable; destroying one unbinds it.
//
// Errors are not thrown: an operation that fails records the system's error number, which
// TakeError() returns (and clears), for the caller to pass to CheckFileOperation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb {

struct TextFileState;
class OpenFileTable;

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool IsOpen() const { return state_ != nullptr; }

  // Writing (a file bound by RewriteTextFile).
  void Write(std::string_view text);
  // The text, then the line end CR LF.
  void WriteLine(std::string_view text = {});

  // Reading (a file bound by OpenTextFile). Reads the next line without its line end (LF,
  // CR LF or a lone CR); false, with the line emptied, when the file has no more characters.
  bool ReadLine(std::string& line);
  // The same, a piece at a time: at most `most` bytes of the line into `line`. `ended` tells
  // whether the line is done (its end, or the file's, reached and passed); when it is not, the
  // next call goes on with the rest of the same line.
  bool ReadLinePart(std::string& line, std::size_t most, bool& ended);
  // True when no character is left to read (or the handle is not bound).
  bool AtEnd();

  // The error number of the first failure since the last call, then 0 again; 0 when none.
  int TakeError();

 private:
  friend class OpenFileTable;
  friend struct TextFileState;
  bool FillBuffer();
  TextFileState* state_ = nullptr;
  int unbound_error_ = 0;
};

}  // namespace qb
