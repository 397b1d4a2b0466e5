/*
 * Parses the side store strictly from front to back and hands its entries to the caller as they
 * are completed, so one entry at a time is held in memory. After the header and the VDIR line, a
 * CARD line gives the lengths of the texts that follow its two card lines, and the END line closes
 * the list with a count to check against. The first departure from the layout ends the reading
 * with an error that names what was wrong.
 */
#include "formats/side_store_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace qb {

namespace {

constexpr std::string_view kMagic = "QUILLONDERBROOK VCARD SIDE STORE 1";

// Up to 16 digits fit the 64 bits of v, so nothing overflows; upper-case digits are refused. After
// a failure v may hold a partial value.
bool ParseHex(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 16) return false;
  v = 0;
  for (char c : s) {
    const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return true;
}

// Eighteen digits stay below 10^18, which 64 bits hold, so the sum needs no overflow test.
bool ParseNumber(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 18) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// Two blanks in a row give an empty word between them, so a CARD line with a doubled blank does
// not pass as seven valid words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The file read a line, or a counted run of octets, at a time.
class Cursor {
 public:
  explicit Cursor(std::istream& in) : in_(in) {}
  // A last line without its "\n" sets eof and counts as cut short.
  bool Line(std::string& out) { return static_cast<bool>(std::getline(in_, out)) && !in_.eof(); }
  // n octets and the "\n" after them.
  bool Octets(std::uint64_t n, std::string& out) {
    // Refuses a length above 4 GiB before the buffer is sized by it.
    if (n > (std::uint64_t(1) << 32)) return false;
    out.resize(static_cast<std::size_t>(n));
    if (n > 0 && !in_.read(out.data(), static_cast<std::streamsize>(n))) return false;
    return in_.get() == '\n';
  }

 private:
  std::istream& in_;
};

}  // namespace

Status ReadSideStoreFile(const std::string& path, std::string& vdir, const std::function<void(SideEntry&)>& visit) {
  vdir.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved first, since building the message may change errno.
    const int error = errno;
    return {Status::Kind::kOpenFailed, path + ": " + std::strerror(error), error};
  }
  const auto damaged = [&](const std::string& what) {
    return Status(Status::Kind::kBadData, path + " is damaged (" + what + ")");
  };
  Cursor cur(in);
  std::string line;
  if (!cur.Line(line) || line != kMagic) return damaged("no header");
  if (!cur.Line(line) || line.substr(0, 5) != "VDIR ") return damaged("no VDIR line");
  vdir = line.substr(5);
  std::uint64_t count = 0;
  for (;;) {
    // Plain getline, so that the END line may lack its "\n".
    if (!std::getline(in, line)) return damaged("no END line");
    if (line.substr(0, 4) == "END ") {
      std::uint64_t n = 0;
      if (!ParseNumber(std::string_view(line).substr(4), n) || n != count) return damaged("wrong entry count");
      break;
    }
    const auto w = Words(line);
    std::uint64_t r = 0, u = 0, v = 0, f = 0;
    SideEntry e;
    if (w.size() != 7 || w[0] != "CARD" || !ParseNumber(w[1], r) || r > 0x7FFFFFFF || !ParseNumber(w[2], u) ||
        !ParseNumber(w[3], v) || !ParseNumber(w[4], f) || !ParseHex(w[5], e.local_hash) ||
        !ParseHex(w[6], e.remote_hash)) {
      return damaged("bad CARD line " + std::to_string(count + 1));
    }
    e.record = static_cast<RecordNumber>(r);
    for (std::optional<CardRecord>* card : {&e.snapshot, &e.seen}) {
      std::string hex;
      if (!cur.Line(hex)) return damaged("cut short");
      if (hex == "-") continue;
      if (hex.size() != 2 * kCardRecordSize) return damaged("bad card bytes");
      std::uint8_t bytes[kCardRecordSize];
      for (std::size_t i = 0; i < kCardRecordSize; ++i) {
        std::uint64_t b = 0;
        if (!ParseHex(std::string_view(hex).substr(2 * i, 2), b)) return damaged("bad card bytes");
        bytes[i] = static_cast<std::uint8_t>(b);
      }
      *card = CardRecord::FromBytes(bytes);
    }
    if (!cur.Octets(u, e.uid) || !cur.Octets(v, e.vcard) || !cur.Octets(f, e.file)) return damaged("cut short");
    if (e.uid.empty()) return damaged("empty UID");
    ++count;
    if (visit) visit(e);
  }
  return {};
}

}  // namespace qb
