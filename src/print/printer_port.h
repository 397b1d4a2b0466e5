// PrinterPortOutput: text sent to printer port lpt1..lpt3, which stands for what the port is set
// to (QB_LPT1..3): a device or file path, appended to as a printer adds paper, or "|command",
// piped into. The port is opened at the first write, so a run cancelled before printing sends
// nothing; a port with nothing set, or one that cannot be opened, fails its writes.
#pragma once

#include <cstdio>
#include <string_view>

#include "print/output_sink.h"

namespace qb {

class PrinterPortOutput : public OutputSink {
 public:
  PrinterPortOutput() = default;
  ~PrinterPortOutput() override { Close(); }
  PrinterPortOutput(const PrinterPortOutput&) = delete;
  PrinterPortOutput& operator=(const PrinterPortOutput&) = delete;

  // Names the port (1..3) the next writes go to; an earlier port is closed first.
  void Open(int port);
  void Close();
  void Write(std::string_view text) override;
  int TakeError() override;

 private:
  bool Start();

  int port_ = 0;
  bool started_ = false;
  int fd_ = -1;
  std::FILE* pipe_ = nullptr;
  int error_ = 0;
};

}  // namespace qb
