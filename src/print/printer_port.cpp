#include "print/printer_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_path.h"

namespace qb {

void PrinterPortOutput::Open(int port) {
  Close();
  port_ = port;
}

bool PrinterPortOutput::Start() {
  if (started_) return fd_ >= 0 || pipe_ != nullptr;
  started_ = true;
  const std::string setting = PrinterPortSetting(port_);
  if (setting.empty()) {
    error_ = ENXIO;
    return false;
  }
  if (setting[0] == '|') {
    std::fflush(nullptr);
    pipe_ = ::popen(setting.c_str() + 1, "w");
    if (pipe_ == nullptr) error_ = errno != 0 ? errno : EIO;
    return pipe_ != nullptr;
  }
  do {
    fd_ = ::open(setting.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

void PrinterPortOutput::Write(std::string_view text) {
  if (!Start()) {
    if (error_ == 0) error_ = EIO;
    return;
  }
  if (pipe_ != nullptr) {
    if (std::fwrite(text.data(), 1, text.size(), pipe_) != text.size() && error_ == 0)
      error_ = errno != 0 ? errno : EIO;
    return;
  }
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error_ == 0) error_ = errno;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

int PrinterPortOutput::TakeError() {
  const int e = error_;
  error_ = 0;
  return e;
}

void PrinterPortOutput::Close() {
  if (pipe_ != nullptr) ::pclose(pipe_);
  if (fd_ >= 0) ::close(fd_);
  pipe_ = nullptr;
  fd_ = -1;
  started_ = false;
  port_ = 0;
}

}  // namespace qb
