/*
 * Sends text to one of three outputs, picked from the port's setting at the first write: a piped
 * command, a print queue job or a file descriptor opened for appending. Failures take two paths:
 * error_ is handed over by TakeError after a write, while failed_ waits for Finish, which clears
 * the state so that Open can name another port.
 */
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
  // A start that failed is remembered too: later writes get false here, without trying the port
  // again, until Finish clears started_.
  if (started_) return fd_ >= 0 || command_.started() || job_.started();
  started_ = true;
  const std::string setting = PrinterPortSetting(port_);
  if (setting.empty()) {
    error_ = ENXIO;
    return false;
  }
  if (setting[0] == '|') {
    if (!command_.Start(setting.substr(1), kPrinterLogName)) {
      failed_ = true;
      // A link in the log's place: nothing is run, and the failure names the log.
      if (command_.error() == ELOOP) {
        error_ = ELOOP;
        failed_file_ = kPrinterLogName;
      }
    }
    return command_.started();
  }
  if (const auto queue = PrintQueueName(setting)) {
    if (!job_.Start(*queue, "Quillonderbrook")) failed_ = true;
    return job_.started();
  }
  do {
    fd_ = ::open(setting.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

void PrinterPortOutput::Write(std::string_view text) {
  if (!Start()) {
    // When TakeError has already cleared the start's error, a further write sets EIO, so it cannot
    // pass for a success.
    if (error_ == 0 && !failed_) error_ = EIO;
    return;
  }
  if (command_.started()) {
    if (!failed_ && !command_.Write(text)) failed_ = true;
    return;
  }
  if (job_.started()) {
    if (!failed_ && !job_.Write(text)) failed_ = true;
    return;
  }
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error_ == 0) error_ = errno;
      return;
    }
    // A write may take only part of the text; the rest goes round again.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

Status PrinterPortOutput::TakeError() {
  const int error = error_;
  error_ = 0;
  if (error == 0) return {};
  const std::string what = failed_file_.empty() ? "printer port " + std::to_string(port_) : std::string(failed_file_);
  return {Status::Kind::kWriteFailed, "cannot write to " + what, error};
}

bool PrinterPortOutput::Finish() {
  bool ok = !failed_;
  if (command_.started() && !command_.Finish()) ok = false;
  if (job_.started() && !job_.Finish()) ok = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  started_ = false;
  failed_ = false;
  failed_file_ = {};
  port_ = 0;
  return ok;
}

void PrinterPortOutput::Close() { Finish(); }

}  // namespace qb
