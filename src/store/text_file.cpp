/*
 * Reads and writes text files through the single buffer in TextFileState. When writing, the bytes
 * from 0 to `pos` wait to be flushed; when reading, those from `pos` to `end` are still to be
 * taken. Failures do not throw: they are kept until TakeError collects them, so a caller must ask
 * to tell an error from the end of the file.
 */
#include "store/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "store/open_file_entry.h"

namespace qb {

// Loops because a write may take only part of the bytes. On failure the waiting bytes are
// discarded, and a write of 0 bytes counts as a full disk, which keeps the loop from running
// forever.
int TextFileState::Flush() {
  std::size_t done = 0;
  while (done < pos) {
    ssize_t n = ::write(fd, buffer + done, pos - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      pos = 0;
      Fail(e);
      return e;
    }
    if (n == 0) {
      pos = 0;
      Fail(ENOSPC);
      return ENOSPC;
    }
    done += static_cast<std::size_t>(n);
  }
  pos = 0;
  return 0;
}

TextFile::~TextFile() {
  // The state may by now point to another handle, which must keep its link.
  if (state_ != nullptr && state_->handle == this) state_->handle = nullptr;
}

void TextFile::Write(std::string_view text) {
  if (state_ == nullptr || !state_->writing) {
    if (unbound_error_ == 0) unbound_error_ = EBADF;
    return;
  }
  TextFileState& s = *state_;
  while (!text.empty()) {
    std::size_t room = TextFileState::kBufferSize - s.pos;
    std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(s.buffer + s.pos, text.data(), n);
    s.pos += n;
    text.remove_prefix(n);
    // Text that only partly fills the buffer waits for a later flush; after a failed flush the
    // rest of `text` is dropped.
    if (s.pos == TextFileState::kBufferSize && s.Flush() != 0) return;
  }
}

void TextFile::WriteLine(std::string_view text) {
  Write(text);
  Write(std::string_view("\r\n", 2));
}

// True when at least one unread byte is in the buffer. A refill overwrites the buffer, so pointers
// into it do not outlive this call.
bool TextFile::FillBuffer() {
  TextFileState& s = *state_;
  if (s.pos < s.end) return true;
  s.pos = s.end = 0;
  for (;;) {
    ssize_t n = ::read(s.fd, s.buffer, TextFileState::kBufferSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      s.Fail(errno);
      return false;
    }
    s.end = static_cast<std::size_t>(n);
    return n > 0;
  }
}

bool TextFile::AtEnd() {
  if (state_ == nullptr || state_->writing) return true;
  return !FillBuffer();
}

bool TextFile::ReadLine(std::string& line) {
  bool ended = false;
  // With SIZE_MAX the limit is never reached, so `ended` needs no look.
  return ReadLinePart(line, SIZE_MAX, ended);
}

bool TextFile::ReadLinePart(std::string& line, std::size_t most, bool& ended) {
  line.clear();
  ended = true;
  if (state_ == nullptr || state_->writing) {
    if (unbound_error_ == 0) unbound_error_ = EBADF;
    return false;
  }
  TextFileState& s = *state_;
  if (!FillBuffer()) return false;
  for (;;) {
    if (!FillBuffer()) return true;  // the last line has no line end
    const char* begin = s.buffer + s.pos;
    const std::size_t room = most - line.size();
    const std::size_t avail = std::min(s.end - s.pos, room);
    std::size_t i = 0;
    while (i < avail && begin[i] != '\n' && begin[i] != '\r') ++i;
    line.append(begin, i);
    s.pos += i;
    if (i == avail) {
      if (avail < room) continue;
      // `most` bytes taken: the line goes on unless its end comes next.
      if (!FillBuffer()) return true;
      // With `most` 3, "abc" before a line end is a whole line and the end is consumed; "abcd"
      // gives "abc" with `ended` false, and the next call goes on at "d".
      if (s.buffer[s.pos] != '\n' && s.buffer[s.pos] != '\r') {
        ended = false;
        return true;
      }
    }
    char c = s.buffer[s.pos++];
    // The refill finds the "\n" of a pair split between two reads, which would otherwise show up
    // as an empty line.
    if (c == '\r' && FillBuffer() && s.buffer[s.pos] == '\n') ++s.pos;
    return true;
  }
}

int TextFile::TakeError() {
  int e = unbound_error_;
  unbound_error_ = 0;
  if (state_ != nullptr) {
    if (e == 0) e = state_->error;
    state_->error = 0;
  }
  return e;
}

}  // namespace qb
