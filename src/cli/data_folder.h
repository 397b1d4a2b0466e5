// DataFolder: the folder the card file is in when no --dir is given, and the settings file
// that records it. In a folder that holds a card.dat that folder is used; otherwise QB_DATA
// when it is set, else the data folder of the settings file, else the current folder.
//
// The settings file is $XDG_CONFIG_HOME/quillonderbrook/settings ($XDG_CONFIG_HOME unset,
// empty or relative: ~/.config). scripts/start.sh writes it; it may be edited by hand. Text,
// one setting a line, NAME = VALUE:
//
//     # written by scripts/start.sh
//     data-folder = /home/ann/quillonderbrook-data
//
// Blanks around the name and the value do not count. Blank lines and lines beginning with #
// are skipped, and so are lines without "=" and names this version does not know; of a name
// given twice the last counts. A file that is missing or cannot be read sets nothing.
//
//     data-folder   the folder of the card file. "~" or "~/..." is taken from the home
//                   folder, and so is a relative path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qb::cli {

// The environment the choice depends on (the variables' values; nullptr when unset).
struct DataFolderEnvironment {
  const char* home = nullptr;             // HOME
  const char* xdg_config_home = nullptr;  // XDG_CONFIG_HOME
  const char* qb_data = nullptr;          // QB_DATA

  // The process's own environment.
  static DataFolderEnvironment OfProcess();
};

struct UserSettings {
  std::optional<std::string> data_folder;  // as an absolute path
};

// Where the settings file is; empty when neither XDG_CONFIG_HOME nor HOME gives a place.
std::string SettingsFilePath(const DataFolderEnvironment& env);

// The settings in `text`, a settings file's contents; relative paths taken from `home`.
UserSettings ParseUserSettings(std::string_view text, std::string_view home);

// The settings file read (nothing set when it is missing or unreadable).
UserSettings ReadUserSettings(const DataFolderEnvironment& env);

// The folder chosen instead of the current one, and what named it (for messages).
struct DataFolderChoice {
  std::string folder;
  std::string source;  // "QB_DATA" or the settings file's path
};

// The data folder to use when no --dir is given: nothing when the current folder holds a card
// file or nothing names another folder.
std::optional<DataFolderChoice> ChooseDataFolder(const DataFolderEnvironment& env, bool current_has_card_file);

}  // namespace qb::cli
