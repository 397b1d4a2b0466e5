// Reading a PDF back with poppler's tools: pages and page size (pdfinfo), every word with its
// box (pdftotext -bbox, points from the top left corner), the plain text (pdftotext).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_document.h"

namespace qb::test {

// One word and its box; y grows downward from the top of the page, so y_min is the word's upper
// edge.
struct PdfWord {
  int page = 0;  // from 1
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  std::string text;
};

// Only standard output is returned, without the exit status: a command that fails before printing
// looks like one with nothing to say.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

inline bool HavePoppler() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }

// Skips the test without poppler-utils, but fails under CI, which installs it.
#define QB_NEED_POPPLER()                                                   \
  if (!::qb::test::HavePoppler()) {                                         \
    const char* ci = std::getenv("CI");                                     \
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no pdftotext"; \
    GTEST_SKIP() << "poppler-utils is not installed";                       \
  }

// A sink that collects the file in memory, and writes it where the tools can read it.
struct PdfBytes {
  std::string bytes;
  // The sink points back at this object, which must stay alive and in place while the sink is in
  // use; it never refuses bytes.
  PdfSink Sink() {
    return [this](std::string_view b) {
      bytes.append(b);
      return true;
    };
  }
  std::string Save(const std::string& path) const {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before a tool is given the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

inline std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
  for (const auto& [from, to] : entities)
    for (std::size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, std::strlen(from), to);
  return s;
}

// The number in a tag's attribute, 0 when it is absent: in xMin="72.5" the 2 skips the equals sign
// and the quote, and atof stops at the closing quote.
inline double AttrOf(const std::string& tag, const std::string& name) {
  const std::size_t p = tag.find(name + "=\"");
  return p == std::string::npos ? 0 : std::atof(tag.c_str() + p + name.size() + 2);
}

inline std::vector<PdfWord> WordsOf(const std::string& pdf_path) {
  const std::string html = CommandOutput("pdftotext -bbox '" + pdf_path + "' - 2>/dev/null");
  std::vector<PdfWord> words;
  // Words carry no page number of their own, so each opening page tag met on the way raises the
  // count for the words after it.
  int page = 0;
  for (std::size_t p = 0; (p = html.find('<', p)) != std::string::npos;) {
    if (html.compare(p, 5, "<page") == 0) {
      ++page;
    } else if (html.compare(p, 5, "<word") == 0) {
      const std::size_t close = html.find('>', p);
      const std::size_t end = html.find("</word>", close);
      const std::string tag = html.substr(p, close - p);
      words.push_back({page, AttrOf(tag, "xMin"), AttrOf(tag, "yMin"), AttrOf(tag, "xMax"),
                       AttrOf(tag, "yMax"), Unescape(html.substr(close + 1, end - close - 1))});
    }
    ++p;
  }
  return words;
}

// -1 when pdfinfo gave no "Pages:" line; 6 is that label's length, and atoi skips the blanks
// before the number.
inline int PageCount(const std::string& pdf_path) {
  const std::string info = CommandOutput("pdfinfo '" + pdf_path + "' 2>/dev/null");
  const std::size_t p = info.find("Pages:");
  return p == std::string::npos ? -1 : std::atoi(info.c_str() + p + 6);
}

// "612 x 792" from pdfinfo's "Page size:" line.
inline std::string PageSize(const std::string& pdf_path) {
  const std::string info = CommandOutput("pdfinfo '" + pdf_path + "' 2>/dev/null");
  const std::size_t p = info.find("Page size:");
  if (p == std::string::npos) return {};
  // 10 is the length of "Page size:"; a line "Page size:   612 x 792 pts" is cut after the blanks
  // and before " pts".
  const std::size_t from = info.find_first_not_of(' ', p + 10);
  const std::size_t to = info.find(" pts", from);
  return info.substr(from, to - from);
}

}  // namespace qb::test
