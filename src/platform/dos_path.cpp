#include "platform/dos_path.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "platform/file_identity.h"

namespace qb {
namespace {

bool Exists(const std::string& path) { return IdentifyPath(path, false).has_value(); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The entry of directory `dir` whose name equals `name` ignoring case (the first in byte order
// when there are several); nullopt when there is none or the directory cannot be read.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = readdir(d))
    if (SameIgnoringCase(e->d_name, name) && (!found || *found > e->d_name)) found = e->d_name;
  closedir(d);
  return found;
}

// base (empty or ending in '/') + rest, each component of rest matched ignoring case against
// what exists. Once a component is missing the rest are kept as written: nothing lies below.
std::string MatchCase(const std::string& base, std::string_view rest) {
  std::string whole = base + std::string(rest);
  if (rest.empty() || Exists(whole)) return whole;  // the usual case: one look
  std::string out = base;
  bool missing = false;
  for (std::size_t i = 0; i <= rest.size();) {
    std::size_t j = std::min(rest.find('/', i), rest.size());
    std::string part(rest.substr(i, j - i));
    if (!missing && !part.empty() && part != "." && part != ".." && !Exists(out + part)) {
      if (std::optional<std::string> match = FindIgnoringCase(out, part)) part = *match;
      else missing = true;
    }
    out += part;
    if (j < rest.size()) out += '/';
    i = j + 1;
  }
  return out;
}


// The drive's directory (empty, or ending in '/') and the rest of the name with '/' for '\\';
// nullopt when the drive has no directory set.
std::optional<std::pair<std::string, std::string>> SplitDosName(std::string_view dos_name) {
  std::string rest(dos_name);
  std::string base;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    std::string var = std::string("QB_DRIVE_") + letter;
    const char* dir = std::getenv(var.c_str());
    if (dir == nullptr || *dir == '\0') return std::nullopt;
    base = dir;
    rest = rest.substr(2);
    if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest = rest.substr(1);
    if (!base.empty() && base.back() != '/') base.push_back('/');
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return std::make_pair(std::move(base), std::move(rest));
}

}  // namespace

std::optional<std::string> HostPath(std::string_view dos_name) {
  auto split = SplitDosName(dos_name);
  if (!split) return std::nullopt;
  return MatchCase(split->first, split->second);
}

std::optional<FileIdentity> IdentifyHostFile(std::string_view dos_name) {
  auto split = SplitDosName(dos_name);
  if (!split) return std::nullopt;
  // A name that leads to a file as written is the path HostPath gives: one look does.
  if (!split->second.empty())
    if (auto id = IdentifyPath(split->first + split->second)) return id;
  return IdentifyPath(MatchCase(split->first, split->second));
}

std::string PrinterPortSetting(int port) {
  if (port < 1 || port > 3) return {};
  std::string var = "QB_LPT" + std::to_string(port);
  const char* v = std::getenv(var.c_str());
  return v ? std::string(v) : std::string();
}

std::optional<std::string_view> PrintQueueName(std::string_view setting) {
  constexpr std::string_view kPrefix = "cups:";
  if (setting.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  return setting.substr(kPrefix.size());
}

}  // namespace qb
