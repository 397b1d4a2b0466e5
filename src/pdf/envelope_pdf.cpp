/*
 * Draws each address on a page of the envelope's size, repeating the same sender block in the
 * corner. FitFontSize picks each block's font size, WriteLines draws it, and Finish on the one
 * shared document gives the result.
 */
#include "pdf/envelope_pdf.h"

#include <algorithm>
#include <cctype>

#include "pdf/label_sheet.h"

namespace qb {

std::optional<EnvelopeSize> EnvelopeSizeNamed(std::string_view name) {
  std::string n;
  for (char c : name) n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  constexpr double mm = 72.0 / 25.4;
  if (n == "10") return EnvelopeSize{"10", 9.5 * 72, 4.125 * 72};
  if (n == "dl") return EnvelopeSize{"dl", 220 * mm, 110 * mm};
  if (n == "c5") return EnvelopeSize{"c5", 229 * mm, 162 * mm};
  if (n == "c6") return EnvelopeSize{"c6", 162 * mm, 114 * mm};
  return std::nullopt;
}

bool WriteEnvelopes(const EnvelopeSize& size, const std::vector<std::string>& from,
                    const std::vector<std::vector<std::string>>& addresses, PdfSink sink) {
  PdfDocument doc(std::move(sink), size.width, size.height);
  const double edge = 0.4 * 72;  // kept clear all round, as printers cannot print to the edge
  std::vector<std::string> sender;
  for (const std::string& line : from)
    if (line.find_first_not_of(' ') != std::string::npos) sender.push_back(line);
  // On a 684 x 297 envelope the address starts at (307.8, 142.56), and the sender's box ends 14.4
  // points above that, at 128.16.
  const double to_x = size.width * 0.45, to_y = size.height * 0.48;
  bool first = true;
  auto envelope = [&](const std::vector<std::string>& to) {
    // The document opens with its first page, so only later envelopes ask for one.
    if (!first) doc.NextPage(size.width, size.height);
    first = false;
    if (!sender.empty()) {
      const double s = FitFontSize(doc, sender, size.width * 0.4 - edge, to_y - edge * 1.5, 9.0);
      WriteLines(doc, edge, edge, sender, s);
    }
    const double s = FitFontSize(doc, to, size.width - edge - to_x, size.height - edge - to_y, 12.0);
    WriteLines(doc, to_x, to_y, to, s);
  };
  for (const std::vector<std::string>& to : addresses) envelope(to);
  // An empty list still gives one page, with just the sender if there is one.
  if (addresses.empty()) envelope({});
  return doc.Finish();
}

}  // namespace qb
