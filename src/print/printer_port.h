// PrinterPortOutput: text sent to printer port lpt1..lpt3, which stands for what the port is set
// to (QB_LPT1..3): a device or file path, appended to as a printer adds paper; "|command", piped
// into, with the command's own output kept in the log file kPrinterLogName; or "cups:QUEUE", one
// job of the print system per run. The port is opened at the first write, so a run cancelled
// before printing sends nothing; a port with nothing set, or one that cannot be opened, fails.
// A device or file fails its writes; a command or a queue keeps going and reports the failure
// (a command that ended, exited non-zero, or a job the print system refused) from Finish. A
// symbolic link where the log should be is a failure of the first write, naming the log.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/command_pipe.h"
#include "platform/print_queue.h"
#include "print/output_sink.h"

namespace qb {

// Where commands that printer ports pipe into write their output, in the card file's folder.
inline constexpr const char* kPrinterLogName = "printer.log";

class PrinterPortOutput : public OutputSink {
 public:
  PrinterPortOutput() = default;
  ~PrinterPortOutput() override { Close(); }
  PrinterPortOutput(const PrinterPortOutput&) = delete;
  PrinterPortOutput& operator=(const PrinterPortOutput&) = delete;

  // Names the port (1..3) the next writes go to; an earlier port is closed first.
  void Open(int port);
  // Ends the output: a job or a command is finished; what was sent stays sent.
  void Close();
  // As Close, and says whether everything sent reached the printer: false when the command or
  // the print system failed. True when nothing was sent.
  bool Finish();
  void Write(std::string_view text) override;
  Status TakeError() override;
  std::string_view FailedFile() const override { return failed_file_; }

 private:
  bool Start();

  int port_ = 0;
  bool started_ = false;
  bool failed_ = false;  // a command or queue that went wrong, reported by Finish
  std::string_view failed_file_;  // the log, when a link in its place kept the command from running
  int fd_ = -1;
  CommandPipe command_;
  PrintQueueJob job_;
  int error_ = 0;
};

}  // namespace qb
