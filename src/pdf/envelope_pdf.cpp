/*
 * Sets envelopes one to a page: the constructor filters and sizes the return address once, Add
 * repeats it on every page beside a separately sized recipient block, and Finish closes the
 * document after the last Add.
 */
#include "pdf/envelope_pdf.h"

#include <algorithm>
#include <cctype>

#include "pdf/label_sheet.h"

namespace qb {

std::optional<EnvelopeSize> EnvelopeSizeNamed(std::string_view name) {
  std::string n;
  for (char c : name) n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  // Points per millimetre: 220 mm becomes about 623.6 points.
  constexpr double mm = 72.0 / 25.4;
  if (n == "10") return EnvelopeSize{"10", 9.5 * 72, 4.125 * 72};
  if (n == "dl") return EnvelopeSize{"dl", 220 * mm, 110 * mm};
  if (n == "c5") return EnvelopeSize{"c5", 229 * mm, 162 * mm};
  if (n == "c6") return EnvelopeSize{"c6", 162 * mm, 114 * mm};
  return std::nullopt;
}

namespace {

constexpr double kEdge = 0.4 * 72;  // kept clear all round, as printers cannot print to the edge

}  // namespace

EnvelopeWriter::EnvelopeWriter(const EnvelopeSize& size, const std::vector<std::string>& from, PdfSink sink)
    : size_(size), doc_(std::move(sink), size.width, size.height) {
  // Blank lines are dropped, so an all-blank sender counts as none.
  for (const std::string& line : from)
    if (line.find_first_not_of(' ') != std::string::npos) sender_.push_back(line);
  // On a No. 10 this box ends at x 273.6 and y 128.2, clear of the recipient block starting at
  // 307.8 and 142.6.
  if (!sender_.empty())
    sender_size_ = FitFontSize(doc_, sender_, size_.width * 0.4 - kEdge, size_.height * 0.48 - kEdge * 1.5, 9.0);
}

void EnvelopeWriter::Add(const std::vector<std::string>& to) {
  // The constructor already gave the first page its size, so only later envelopes ask for a new
  // one.
  if (!first_) doc_.NextPage(size_.width, size_.height);
  first_ = false;
  const double to_x = size_.width * 0.45, to_y = size_.height * 0.48;
  if (!sender_.empty()) WriteLines(doc_, kEdge, kEdge, sender_, sender_size_);
  const double s = FitFontSize(doc_, to, size_.width - kEdge - to_x, size_.height - kEdge - to_y, 12.0);
  WriteLines(doc_, to_x, to_y, to, s);
}

bool EnvelopeWriter::Finish() {
  // This empty envelope still carries the return address, if there is one.
  if (first_) Add({});
  return doc_.Finish();
}

bool WriteEnvelopes(const EnvelopeSize& size, const std::vector<std::string>& from,
                    const std::vector<std::vector<std::string>>& addresses, PdfSink sink) {
  EnvelopeWriter writer(size, from, std::move(sink));
  for (const std::vector<std::string>& to : addresses) writer.Add(to);
  return writer.Finish();
}

}  // namespace qb
