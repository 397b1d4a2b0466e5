// OutputSink: where printed text goes (a printer port or a text file), written as raw text and
// CR LF ended lines. PrintWriter writes through a sink: its checked writes report failure to the
// caller; every other write that fails ends the program through the I/O error report.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "store/text_file.h"

namespace qb {

class CardFile;

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void Write(std::string_view text) = 0;
  // The first failure since the last call (kWriteFailed, with its error number), then ok again.
  virtual Status TakeError() = 0;
  // The file a failure is about when it is not the output itself (empty: the output).
  virtual std::string_view FailedFile() const { return {}; }
};

// A text file bound by the open-file table (RewriteTextFile).
class FileSink : public OutputSink {
 public:
  explicit FileSink(TextFile& file) : file_(file) {}
  void Write(std::string_view text) override { file_.Write(text); }
  Status TakeError() override;

 private:
  TextFile& file_;
};

class PrintWriter {
 public:
  PrintWriter(CardFile& cards, OutputSink& sink, std::string_view name)
      : cards_(cards), sink_(sink), name_(name) {}

  void Line(std::string_view text = {});
  void Raw(std::string_view text);
  // As Line and Raw, but a failure is returned (false) instead of ending the program.
  bool CheckedLine(std::string_view text = {});
  bool CheckedRaw(std::string_view text);

 private:
  void Check();

  CardFile& cards_;
  OutputSink& sink_;
  std::string name_;
};

}  // namespace qb
