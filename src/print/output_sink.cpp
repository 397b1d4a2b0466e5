/*
 * Raw and Line check the sink after writing and hand a failure to the card file's
 * CheckFileOperation; CheckedRaw and CheckedLine return false instead and leave the reporting to
 * the caller.
 */
#include "print/output_sink.h"

#include "cards/card_file.h"

namespace qb {

Status FileSink::TakeError() {
  const int error = file_.TakeError();
  if (error == 0) return {};
  return {Status::Kind::kWriteFailed, "cannot write the output file", error};
}

void PrintWriter::Check() {
  if (const Status written = sink_.TakeError(); !written.ok()) {
    // When the sink names no failed file, the error is reported under the writer's own name_.
    const std::string_view file = sink_.FailedFile();
    cards_.CheckFileOperation("WriteLine", file.empty() ? std::string_view(name_) : file, FileOperation::kWrite,
                              written.system_error());
  }
}

void PrintWriter::Raw(std::string_view text) {
  sink_.Write(text);
  Check();
}

void PrintWriter::Line(std::string_view text) {
  sink_.Write(text);
  sink_.Write("\r\n");
  Check();
}

bool PrintWriter::CheckedRaw(std::string_view text) {
  sink_.Write(text);
  return sink_.TakeError().ok();
}

bool PrintWriter::CheckedLine(std::string_view text) {
  sink_.Write(text);
  sink_.Write("\r\n");
  return sink_.TakeError().ok();
}

}  // namespace qb
