// Envelopes in PDF, one page per envelope in the envelope's own size, landscape: the return
// address (when given) in the top left corner, the address block right of the middle, each in
// a font shrunk only as far as its longest line needs.
//
// | size | envelope        | points          |
// |------|-----------------|-----------------|
// | 10   | US No. 10       | 684 x 297       |
// | dl   | ISO DL          | 623.6 x 311.8   |
// | c5   | ISO C5          | 649.1 x 459.2   |
// | c6   | ISO C6          | 459.2 x 323.1   |
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_document.h"

namespace qb {

struct EnvelopeSize {
  std::string name;  // "10", "dl", "c5", "c6"
  double width = 0, height = 0;
};

// The size of a name as the command line takes it (case does not count); nullopt otherwise.
std::optional<EnvelopeSize> EnvelopeSizeNamed(std::string_view name);

// Envelopes written one at a time, each page handed to the sink when the next begins.
class EnvelopeWriter {
 public:
  // `from` (the return address) may be empty.
  EnvelopeWriter(const EnvelopeSize& size, const std::vector<std::string>& from, PdfSink sink);
  // One envelope to the address (lines top to bottom).
  void Add(const std::vector<std::string>& to);
  // Ends the file, with one empty envelope when none was added; false when the sink failed.
  bool Finish();

 private:
  EnvelopeSize size_;
  PdfDocument doc_;
  std::vector<std::string> sender_;
  double sender_size_ = 0;
  bool first_ = true;
};

// One envelope per address (lines top to bottom); `from` may be empty. At least one page.
bool WriteEnvelopes(const EnvelopeSize& size, const std::vector<std::string>& from,
                    const std::vector<std::vector<std::string>>& addresses, PdfSink sink);

}  // namespace qb
