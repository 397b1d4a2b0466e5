/*
 * Lines pass through up to three places in the order they are added: first_ while the budget
 * lasts, then the temporary file by way of the write buffer out_, then after_ once the file has
 * failed. Add only moves forward through these, so ForEach gives the lines back in order by
 * reading the three in turn.
 */
#include "platform/line_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/unnamed_file.h"

namespace qb {

namespace {

// In the file each line is its length (8 bytes, as the machine holds it) and its bytes.
constexpr std::size_t kLengthBytes = sizeof(std::uint64_t);
constexpr std::size_t kChunk = 65536;

}  // namespace

LineSpool::~LineSpool() { Close(); }

// The source's descriptor becomes -1, so its destructor does not close the file this spool now
// owns.
LineSpool::LineSpool(LineSpool&& other) noexcept
    : memory_(other.memory_),
      count_(std::exchange(other.count_, 0)),
      held_(std::exchange(other.held_, 0)),
      first_(std::move(other.first_)),
      fd_(std::exchange(other.fd_, -1)),
      file_size_(std::exchange(other.file_size_, 0)),
      out_(std::move(other.out_)),
      file_failed_(std::exchange(other.file_failed_, false)),
      after_(std::move(other.after_)) {}

LineSpool& LineSpool::operator=(LineSpool&& other) noexcept {
  if (this != &other) {
    Close();
    memory_ = other.memory_;
    count_ = std::exchange(other.count_, 0);
    held_ = std::exchange(other.held_, 0);
    first_ = std::move(other.first_);
    fd_ = std::exchange(other.fd_, -1);
    file_size_ = std::exchange(other.file_size_, 0);
    out_ = std::move(other.out_);
    file_failed_ = std::exchange(other.file_failed_, false);
    after_ = std::move(other.after_);
  }
  return *this;
}

void LineSpool::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void LineSpool::Add(std::string line) {
  ++count_;
  // A line costs its string object as well as its bytes: with a budget of 100 and 32-byte string
  // objects, two 10-byte lines take 84 and a third goes to the file. Once the file is open even a
  // line that would still fit goes there, since from first_ it would come back too early.
  if (fd_ < 0 && !file_failed_ && held_ + sizeof line + line.size() <= memory_) {
    held_ += sizeof line + line.size();
    first_.push_back(std::move(line));
    return;
  }
  if (!file_failed_) {
    if (fd_ < 0) fd_ = OpenUnnamedFile();
    if (fd_ >= 0) {
      const std::uint64_t length = line.size();
      char bytes[kLengthBytes];
      std::memcpy(bytes, &length, kLengthBytes);
      out_.append(bytes, kLengthBytes);
      out_.append(line);
      // When this write fails, the line is still whole across the file and out_, so it must not go
      // to after_ as well, or it would come back twice.
      if (out_.size() >= kChunk && !WriteOut()) file_failed_ = true;
      return;
    }
    file_failed_ = true;
  }
  after_.push_back(std::move(line));
}

bool LineSpool::WriteOut() const {
  std::size_t done = 0;
  bool ok = true;
  while (done < out_.size()) {
    // The offset is explicit and file_size_ grows only by what was taken, so a short write resumes
    // at the right byte.
    const ssize_t put = ::pwrite(fd_, out_.data() + done, out_.size() - done, file_size_);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(put);
    file_size_ += put;
  }
  out_.erase(0, done);  // what is left is what the file has not taken
  return ok;
}

void LineSpool::ForEach(const std::function<void(const std::string&)>& each) const {
  for (const std::string& line : first_) each(line);
  if (fd_ >= 0) {
    if (!file_failed_ && !out_.empty() && !WriteOut()) file_failed_ = true;
    // The file's bytes, then those it did not take.
    std::string buffer, line;
    std::size_t pos = 0;
    off_t at = 0;
    bool file_done = false, tail_done = false;
    auto have = [&](std::size_t n) {
      while (buffer.size() - pos < n) {
        buffer.erase(0, pos);
        pos = 0;
        if (!file_done) {
          const std::size_t old = buffer.size();
          buffer.resize(old + kChunk);
          ssize_t got;
          do got = ::pread(fd_, buffer.data() + old, kChunk, at);
          while (got < 0 && errno == EINTR);
          buffer.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
          if (got > 0) at += got;
          else file_done = true;
        } else if (!tail_done) {
          // A failed write may cut a record in two; one buffer for both parts makes it whole
          // again, say 5 bytes of a length from the file and 3 from out_.
          buffer += out_;
          tail_done = true;
        } else {
          return false;
        }
      }
      return true;
    };
    while (have(kLengthBytes)) {
      std::uint64_t length = 0;
      std::memcpy(&length, buffer.data() + pos, kLengthBytes);
      pos += kLengthBytes;
      if (!have(static_cast<std::size_t>(length))) break;
      line.assign(buffer, pos, static_cast<std::size_t>(length));
      pos += static_cast<std::size_t>(length);
      each(line);
    }
  }
  for (const std::string& line : after_) each(line);
}

std::vector<std::string> LineSpool::Lines() const {
  std::vector<std::string> lines;
  ForEach([&](const std::string& line) { lines.push_back(line); });
  return lines;
}

}  // namespace qb
