/*
 * Builds new strings from views of byte strings, so no caller's text is changed in place. Sizes
 * and positions are bytes, and case conversion touches ASCII letters only. TextToInt trims with
 * StripChar before it parses, while WordCount and CopyWord both rest on WordPosition, which alone
 * decides where a word starts.
 */
#include "screen/strings.h"

#include <cstdio>
#include <cerrno>
#include <cstdlib>

namespace qb {

std::string CentreText(std::string_view text, int width, char fill) {
  if (width <= 0) return {};
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  // An odd leftover goes to the right: "ab" in width 5 gets one fill character before it and two
  // after.
  int left = (width - static_cast<int>(text.size())) / 2;
  std::string r(static_cast<std::size_t>(left), fill);
  r += text;
  r.append(static_cast<std::size_t>(width) - r.size(), fill);
  return r;
}

std::string PadRight(std::string_view text, int width, char fill) {
  std::string r(text);
  // The signed comparison comes first because the subtraction is unsigned and would wrap for text
  // already longer than width.
  if (static_cast<int>(r.size()) < width) r.append(static_cast<std::size_t>(width) - r.size(), fill);
  return r;
}

std::string PadLeft(std::string_view text, int width, char fill) {
  if (static_cast<int>(text.size()) >= width) return std::string(text);
  return std::string(static_cast<std::size_t>(width) - text.size(), fill) + std::string(text);
}

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = UpCase(c);
  return r;
}

std::string StripChar(std::string_view text, StripMode mode, char ch) {
  if (mode == StripMode::All) {
    std::string r;
    for (char c : text)
      if (c != ch) r.push_back(c);
    return r;
  }
  // The kept part is text[b, e). With Both and text made only of ch, the left scan takes b up to
  // e, so the right scan stops at once and the result is empty.
  std::size_t b = 0, e = text.size();
  if (mode == StripMode::Left || mode == StripMode::Both)
    while (b < e && text[b] == ch) ++b;
  if (mode == StripMode::Right || mode == StripMode::Both)
    while (e > b && text[e - 1] == ch) --e;
  return std::string(text.substr(b, e - b));
}

std::string IntToText(long value) { return std::to_string(value); }

long TextToInt(std::string_view text) {
  std::string t = StripChar(text, StripMode::Both, ' ');
  if (t.empty()) return 0;
  std::size_t i = 0;
  if (t[0] == '-' || t[0] == '+') i = 1;
  if (i == t.size()) return 0;
  // Checked before strtol, which would accept a leading run of digits: "12a" gives 0 here, not 12.
  for (std::size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return 0;
  errno = 0;
  long v = std::strtol(t.c_str(), nullptr, 10);
  // An overflowing number also gives 0 rather than the limit strtol returns.
  return errno == ERANGE ? 0 : v;
}

std::string RealToText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals, value);
  return buf;
}

// Each round skips delimiters, counts the word that starts there, then skips the word. In " ab cd"
// word 2 starts at index 4, so the result is 5. With n below 1 the count never matches and the
// result is 0.
int WordPosition(std::string_view text, int n, std::string_view delimiters) {
  int count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && delimiters.find(text[i]) != std::string_view::npos) ++i;
    if (i >= text.size()) break;
    if (++count == n) return static_cast<int>(i) + 1;
    while (i < text.size() && delimiters.find(text[i]) == std::string_view::npos) ++i;
  }
  return 0;
}

int WordCount(std::string_view text, std::string_view delimiters) {
  // Each step scans again from the start of the text, so the cost grows with words times length.
  int n = 0;
  while (WordPosition(text, n + 1, delimiters) != 0) ++n;
  return n;
}

std::string CopyWord(std::string_view text, int n, std::string_view delimiters) {
  int pos = WordPosition(text, n, delimiters);
  if (pos == 0) return {};
  std::size_t b = static_cast<std::size_t>(pos - 1), e = b;
  while (e < text.size() && delimiters.find(text[e]) == std::string_view::npos) ++e;
  return std::string(text.substr(b, e - b));
}

}  // namespace qb
