#include "platform/dos_path.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qb {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!r.empty() && r.back() == ':') r.pop_back();
  return r;
}

}  // namespace

std::optional<std::string> HostPath(std::string_view dos_name) {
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
  return base + rest;
}

int PrinterPortOf(std::string_view name) {
  std::string n = Lower(name);
  if (n == "prn" || n == "lpt1") return 1;
  if (n == "lpt2") return 2;
  if (n == "lpt3") return 3;
  return 0;
}

bool IsConsoleName(std::string_view name) { return Lower(name) == "con"; }

std::string PrinterPortSetting(int port) {
  if (port < 1 || port > 3) return {};
  std::string var = "QB_LPT" + std::to_string(port);
  const char* v = std::getenv(var.c_str());
  return v ? std::string(v) : std::string();
}

std::string_view PrintQueueName(std::string_view setting) {
  constexpr std::string_view kPrefix = "cups:";
  if (setting.substr(0, kPrefix.size()) != kPrefix) return {};
  return setting.substr(kPrefix.size());
}

}  // namespace qb
