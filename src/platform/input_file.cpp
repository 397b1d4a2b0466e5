#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <streambuf>

#include "platform/unnamed_file.h"

namespace qb {

namespace {

// Reads up to n bytes at offset `at`, again after an interruption; -1 with errno on failure.
ssize_t ReadAt(int fd, char* to, std::size_t n, off_t at) {
  for (;;) {
    const ssize_t got = ::pread(fd, to, n, at);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Copies everything `from` gives into `to`; the error number of a failure, else 0.
int CopyAll(int from, int to) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(from, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, chunk + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

}  // namespace

// The stream's buffer: reads the descriptor by position, so that going back is only a number.
class InputFile::Buffer : public std::streambuf {
 public:
  Buffer(int fd, off_t start) : fd_(fd), start_(start), next_(start) {}
  ~Buffer() override { ::close(fd_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  int error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    const ssize_t got = ReadAt(fd_, chunk_, sizeof chunk_, next_);
    if (got <= 0) {
      if (got < 0 && error_ == 0) error_ = errno;
      setg(chunk_, chunk_, chunk_);
      return traits_type::eof();
    }
    next_ += got;
    setg(chunk_, chunk_, chunk_ + got);
    return traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in) || dir == std::ios_base::end) return pos_type(off_type(-1));
    const off_type here = static_cast<off_type>(next_ - start_) - (egptr() - gptr());
    return seekpos(pos_type(dir == std::ios_base::cur ? here + off : off), which);
  }

  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in) || off_type(pos) < 0) return pos_type(off_type(-1));
    next_ = start_ + static_cast<off_t>(off_type(pos));
    setg(chunk_, chunk_, chunk_);
    return pos;
  }

 private:
  int fd_;
  off_t start_;  // where the bytes begin in the file
  off_t next_;   // where the next read begins
  int error_ = 0;
  char chunk_[65536];
};

InputFile::InputFile() : stream_(nullptr) {}

InputFile::~InputFile() {
  stream_.rdbuf(nullptr);
}

bool InputFile::Open(const std::string& path) {
  stream_.rdbuf(nullptr);
  buffer_.reset();
  open_error_ = 0;
  int fd = path == "-" ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    open_error_ = errno;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    open_error_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return false;
  }
  off_t start = 0;
  if (S_ISREG(st.st_mode)) {
    // Standard input redirected from a file is read from where it stands.
    if (path == "-") start = std::max<off_t>(0, ::lseek(fd, 0, SEEK_CUR));
  } else {
    // A pipe, a terminal or a device: copied once, then read from the copy.
    const int copy = OpenUnnamedFile();
    if (copy < 0) {
      open_error_ = errno;
      ::close(fd);
      return false;
    }
    open_error_ = CopyAll(fd, copy);
    ::close(fd);
    fd = copy;
    if (open_error_ != 0) {
      ::close(fd);
      return false;
    }
  }
  buffer_ = std::make_unique<Buffer>(fd, start);
  stream_.rdbuf(buffer_.get());
  stream_.clear();
  return true;
}

std::istream& InputFile::Rewind() {
  stream_.clear();
  stream_.seekg(0);
  return stream_;
}

int InputFile::error() const { return open_error_ != 0 ? open_error_ : buffer_ ? buffer_->error() : 0; }

}  // namespace qb
