#include "bench_folder.h"

#include <fstream>
#include <system_error>

#include "cards/card_indexes.h"
#include "cli_phases.h"

namespace qb::bench {

bool IsBenchFile(std::string_view name) {
  if (name == kCardDataFile || name == kNotePadFile || name == kSqliteFile || name == kFolderMark ||
      name == kExportFile || name == kCardBackupFile)
    return true;
  if (name.size() > std::string_view(kSqliteFile).size() && name.starts_with(kSqliteFile) &&
      name[std::string_view(kSqliteFile).size()] == '-')
    return true;  // SQLite's side files
  // What the program's commands keep beside the card file they run on (the contact store and
  // its SQLite side files).
  constexpr std::string_view kContacts = "contacts.db";  // contacts/contact_store.h
  if (name.starts_with(kContacts) && (name.size() == kContacts.size() || name[kContacts.size()] == '-')) return true;
  for (const CardIndexInfo& info : kCardIndexes)
    if (name == info.file) return true;
  // A list overflow file: "xxx" + five characters + ".LRF".
  return name.size() == 12 && name.starts_with("xxx") && name.ends_with(".LRF");
}

Status PrepareBenchFolder(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) return Status::Failed("cannot create " + dir.string() + ": " + ec.message());
  }
  if (!fs::is_directory(dir, ec)) return Status::Failed(dir.string() + " is not a folder");
  bool marked = fs::exists(dir / kFolderMark, ec);
  bool empty = fs::is_empty(dir, ec);
  if (ec) return Status::Failed("cannot read " + dir.string() + ": " + ec.message());
  if (!marked && !empty) {
    return Status::Failed(dir.string() + " is not empty and was not made by the bench; give a new or empty folder");
  }
  // The import folder's own files first, then the folder if that emptied it.
  const fs::path imports = dir / kImportFolder;
  if (fs::is_directory(imports, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(imports, ec))
      if (entry.is_regular_file() && IsBenchFile(entry.path().filename().string())) fs::remove(entry.path(), ec);
    fs::remove(imports, ec);  // only when empty
  }
  // The command line's folder: every file in it is the bench's, when it holds the mark.
  const fs::path cli = dir / kCliFolder;
  if (fs::exists(cli / kFolderMark, ec)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(cli, ec))
      if (entry.is_regular_file()) fs::remove(entry.path(), ec);
    fs::remove(cli, ec);
  }
  ec.clear();
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (name == kFolderMark || !IsBenchFile(name) || !entry.is_regular_file()) continue;
    fs::remove(entry.path(), ec);
    if (ec) return Status::Failed("cannot delete " + entry.path().string() + ": " + ec.message());
  }
  if (ec) return Status::Failed("cannot read " + dir.string() + ": " + ec.message());
  if (!marked) {
    std::ofstream mark(dir / kFolderMark);
    mark << "Made by quillonderbrook-bench; the bench may delete its own files here.\n";
    if (!mark) return Status::Failed("cannot write in " + dir.string());
  }
  fs::current_path(dir, ec);
  if (ec) return Status::Failed("cannot enter " + dir.string() + ": " + ec.message());
  return {};
}

}  // namespace qb::bench
