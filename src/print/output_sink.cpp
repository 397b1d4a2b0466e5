#include "print/output_sink.h"

#include "cards/card_file.h"

namespace qb {

void PrintWriter::Check() {
  if (int error = sink_.TakeError(); error != 0) {
    const std::string_view file = sink_.FailedFile();
    cards_.CheckFileOperation("WriteLine", file.empty() ? std::string_view(name_) : file, FileOperation::kWrite, error);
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
  return sink_.TakeError() == 0;
}

bool PrintWriter::CheckedLine(std::string_view text) {
  sink_.Write(text);
  sink_.Write("\r\n");
  return sink_.TakeError() == 0;
}

}  // namespace qb
