// The folder a benchmark run builds its files in. The bench only ever deletes files it makes
// itself (card.dat, notepad.dat, the eleven index files, list overflow files, its SQLite
// file, the export and the backup the import makes, the contact store the commands keep, and
// these in its import folder; every file of its command-line folder, which holds the mark),
// and only in a folder that is new, empty, or marked as made by the bench, so that a folder
// of real cards given by mistake is never emptied.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace qb::bench {

inline constexpr const char* kFolderMark = ".quillonderbrook-bench";
inline constexpr const char* kSqliteFile = "bench.sqlite";
inline constexpr const char* kExportFile = "QDRDATA.TXT";   // the export of every card
inline constexpr const char* kImportFolder = "import";      // where the export is imported

// True for the names of the files a run makes.
bool IsBenchFile(std::string_view name);

// Creates the folder when missing; refuses (an error saying why) a folder that holds anything
// and lacks the mark; otherwise deletes the bench's files in it, marks it and makes it the
// working directory.
Status PrepareBenchFolder(const std::filesystem::path& dir);

}  // namespace qb::bench
