// The text, tsv and json find formats.
//   text  one card per line, in columns as wide as their widest entry: name (LAST, FIRST),
//         company, city, state, phone
//   tsv   a header of the thirteen member names, then one line per card; tabs and line breaks
//         inside a member become blanks
//   json  an array of objects, one per card, keyed by the member names, one object a line
// Every text is UTF-8; the zip code and phone as printed.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "cli/find_format.h"
#include "formats/card_members.h"
#include "formats/member_text.h"

namespace qb::cli {

namespace {

// Characters in a UTF-8 text (code points), for the columns.
std::size_t Width(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

void WriteText(FindJob& job) {
  std::vector<std::array<std::string, 5>> rows;
  std::array<std::size_t, 5> widths{};
  for (const FoundCard& f : job.found) {
    std::string name = MemberToUtf8(f.card, CardMember::LastName);
    const std::string first = MemberToUtf8(f.card, CardMember::FirstName);
    if (!first.empty()) name += (name.empty() ? "" : ", ") + first;
    rows.push_back({name, MemberToUtf8(f.card, CardMember::Company), MemberToUtf8(f.card, CardMember::City),
                    MemberToUtf8(f.card, CardMember::State), MemberToUtf8(f.card, CardMember::Phone)});
    for (std::size_t i = 0; i < 5; ++i) widths[i] = std::max(widths[i], Width(rows.back()[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < 5; ++i) {
      line += row[i];
      if (i + 1 < 5) line.append(widths[i] - Width(row[i]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    job.Write(line + "\n");
  }
}

std::string Flat(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

void WriteTsv(FindJob& job) {
  std::string header;
  for (const CardMemberInfo& m : kCardMembers) header += (header.empty() ? "" : "\t") + std::string(m.name);
  job.Write(header + "\n");
  for (const FoundCard& f : job.found) {
    std::string line;
    for (const CardMemberInfo& m : kCardMembers) {
      if (m.member != kCardMembers.front().member) line += '\t';
      line += Flat(MemberToUtf8(f.card, m.member));
    }
    job.Write(line + "\n");
  }
}

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void WriteJson(FindJob& job) {
  if (job.found.empty()) {
    job.Write("[]\n");
    return;
  }
  job.Write("[\n");
  for (std::size_t i = 0; i < job.found.size(); ++i) {
    std::string line = "  {";
    for (const CardMemberInfo& m : kCardMembers) {
      if (m.member != kCardMembers.front().member) line += ", ";
      line += JsonString(m.name) + ": " + JsonString(MemberToUtf8(job.found[i].card, m.member));
    }
    line += i + 1 < job.found.size() ? "},\n" : "}\n";
    job.Write(line);
  }
  job.Write("]\n");
}

}  // namespace

extern const FindFormat kTextFind{"text", &WriteText};
extern const FindFormat kTsvFind{"tsv", &WriteTsv};
extern const FindFormat kJsonFind{"json", &WriteJson};

}  // namespace qb::cli
