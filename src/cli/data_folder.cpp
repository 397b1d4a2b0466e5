/*
 * Turns three environment values and a small text file into at most one folder choice.
 * ChooseDataFolder asks for the settings file only after the current folder and QB_DATA have given
 * no answer, and then its path, its text and the folder it names are worked out in turn. Except
 * for OfProcess, the functions take the environment as an argument and do not look it up
 * themselves. No step checks that the chosen folder exists.
 */
#include "cli/data_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qb::cli {

namespace {

namespace fs = std::filesystem;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// A path of the settings file: ~ and relative paths from the home folder.
std::string FromHome(std::string_view path, std::string_view home) {
  // A bare "~" gives `home` exactly as passed, without the normalising below.
  if (path == "~") return std::string(home);
  if (path.starts_with("~/")) path.remove_prefix(2);
  fs::path p(path);
  if (!p.is_absolute()) p = fs::path(home) / p;
  // Normalising keeps a trailing slash, which the loop then drops: "data//x/" under /home/ann
  // becomes /home/ann/data/x. The size test keeps the root "/" from becoming empty.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

DataFolderEnvironment DataFolderEnvironment::OfProcess() {
  // The pointers stay owned by the process's environment, so a later setenv or unsetenv can leave
  // them stale.
  return {std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"), std::getenv("QB_DATA")};
}

std::string SettingsFilePath(const DataFolderEnvironment& env) {
  if (Set(env.xdg_config_home) && env.xdg_config_home[0] == '/')
    return std::string(env.xdg_config_home) + "/quillonderbrook/settings";
  if (Set(env.home)) return std::string(env.home) + "/.config/quillonderbrook/settings";
  return "";
}

UserSettings ParseUserSettings(std::string_view text, std::string_view home) {
  UserSettings settings;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // A last line without a newline has no byte after it to drop: for "a=b" the minimum of 3 and 4
    // is 3, which ends the loop.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Only the first "=" divides the line, so a folder's path may itself contain one.
    const std::string_view name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (name == "data-folder" && !value.empty()) settings.data_folder = FromHome(value, home);
  }
  return settings;
}

UserSettings ReadUserSettings(const DataFolderEnvironment& env) {
  const std::string path = SettingsFilePath(env);
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  // Without a HOME, relative paths are taken from the root, so the result is still absolute.
  return ParseUserSettings(text.str(), Set(env.home) ? env.home : "/");
}

std::optional<DataFolderChoice> ChooseDataFolder(const DataFolderEnvironment& env, bool current_has_card_file) {
  if (current_has_card_file) return std::nullopt;
  if (Set(env.qb_data)) return DataFolderChoice{env.qb_data, "QB_DATA"};
  if (auto folder = ReadUserSettings(env).data_folder) return DataFolderChoice{*folder, SettingsFilePath(env)};
  return std::nullopt;
}

}  // namespace qb::cli
