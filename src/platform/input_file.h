// InputFile: the bytes of a file or of standard input as a stream that can be read from its
// start as often as a reader needs (an import reads its input once to check it and again to
// store it), holding no more of them in memory than a buffer. Standard input that cannot be
// read twice (a pipe, a terminal) is first copied into an unnamed temporary file in $TMPDIR
// (else /tmp), which goes when the InputFile does; standard input that is a file is read from
// where it stood when opened.
//
// A read error ends the stream as the end of the bytes would; error() then gives the system's
// error number, for the caller to tell a short read from the end.
#pragma once

#include <istream>
#include <memory>
#include <string>

namespace qb {

class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens the file at host path `path`, or standard input for "-". False, with error() set,
  // when it cannot be opened (EISDIR for a folder) or standard input cannot be copied.
  bool Open(const std::string& path);

  // The bytes as a stream; seekg(0) (or Rewind) goes back to their start.
  std::istream& stream() { return stream_; }
  // The stream at the start of the bytes again, its state cleared.
  std::istream& Rewind();
  // The error number of the first failure since Open; 0 when none.
  int error() const;

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::istream stream_;
  int open_error_ = 0;
};

}  // namespace qb
