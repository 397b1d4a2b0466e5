/*
 * Models a folder as a map from relative names to bytes, and derives from a list of changes the
 * contents a crash could leave. FileTrace turns the recorder's calls into FileOps. CrashStates
 * walks that list and describes each state by its kind, a crash point and the change concerned,
 * without building files; Replay builds them by applying the changes to the starting image. A
 * CrashState holds indices into the list, so Replay and Describe need the same list that
 * CrashStates was given.
 */
#include "crash/crash_states.h"

#include <fstream>
#include <iterator>
#include <set>

namespace qb::crash {

namespace fs = std::filesystem;

namespace {

// A torn write keeps this many bytes, counted from the start of the write, not from a boundary in
// the file.
constexpr std::size_t kSector = 512;

// The folder a file's name is in ("" for the folder itself).
std::string FolderOf(const std::string& file) {
  // "sub/a.dat" gives "sub" and "a.dat" gives "", the same form in which Inside names a synced
  // folder.
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// Makes one change to the image; bytes_limit shortens a Write and nothing else. Changes to a file
// that is absent do nothing, since a lost-write replay may have left out its creation.
void Apply(FolderImage& image, const FileOp& op, std::size_t bytes_limit = std::string::npos) {
  using K = FileOp::Kind;
  switch (op.kind) {
    case K::Create:
      image[op.file].clear();
      break;
    case K::Write: {
      auto it = image.find(op.file);
      if (it == image.end()) return;  // its creation was lost
      std::string& bytes = it->second;
      const std::size_t n = std::min(op.bytes.size(), bytes_limit);
      const std::size_t at = static_cast<std::size_t>(op.offset);
      // A gap before the write is filled with zeros: one byte at offset 9 of a 7-byte file makes
      // it 10 bytes, with zeros at 7 and 8.
      if (bytes.size() < at + n) bytes.resize(at + n, '\0');
      bytes.replace(at, n, op.bytes, 0, n);
      break;
    }
    case K::Truncate: {
      auto it = image.find(op.file);
      if (it != image.end()) it->second.resize(static_cast<std::size_t>(op.offset), '\0');
      break;
    }
    case K::Rename: {
      auto it = image.find(op.file);
      if (it == image.end()) return;
      // The bytes are taken out before the erase, and the erase precedes the insertion, so a
      // rename onto the same name keeps the file. An existing target is replaced.
      std::string bytes = std::move(it->second);
      image.erase(it);
      image[op.to] = std::move(bytes);
      break;
    }
    case K::Remove:
      image.erase(op.file);
      break;
    // Syncs alter no bytes; they matter to CrashStates, which uses them to settle pending changes.
    case K::Sync:
    case K::SyncFolder:
      break;
  }
}

}  // namespace

FolderImage ReadFolder(const fs::path& folder) {
  FolderImage image;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    // Folders are not entries of their own, so an empty one is not carried over by WriteFolder.
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    image[e.path().lexically_relative(folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return image;
}

void WriteFolder(const FolderImage& image, const fs::path& folder) {
  // Clearing first keeps files of an earlier state, or those recovery made, out of this one.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& [name, bytes] : image) {
    const fs::path path = folder / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

std::string FileOp::Describe() const {
  switch (kind) {
    case Kind::Create: return "create " + file;
    case Kind::Write:
      return "write " + file + " @" + std::to_string(offset) + " +" + std::to_string(bytes.size());
    case Kind::Truncate: return "truncate " + file + " to " + std::to_string(offset);
    case Kind::Sync: return "sync " + file;
    case Kind::Rename: return "rename " + file + " -> " + to;
    case Kind::Remove: return "remove " + file;
    case Kind::SyncFolder: return "sync folder" + (file.empty() ? std::string() : " " + file);
  }
  return {};
}

// ---- FileTrace ----

FileTrace::FileTrace(fs::path folder) : folder_(fs::weakly_canonical(folder)) {}

// Resolves a relative path against the current folder at the time of the call, then compares text,
// so a file already removed or renamed can still be placed. With the folder current, "card.dat"
// stays as it is, "." becomes "" and "../x" is refused.
bool FileTrace::Inside(std::string_view path, std::string& relative) const {
  fs::path p(path);
  if (p.is_relative()) p = fs::current_path() / p;
  const fs::path rel = p.lexically_normal().lexically_relative(folder_);
  const std::string s = rel.string();
  if (s.empty() || s == ".." || s.starts_with("../")) return false;
  relative = s == "." ? std::string() : s;
  return true;
}

void FileTrace::Created(std::string_view path) {
  std::string file;
  if (Inside(path, file)) ops_.push_back({FileOp::Kind::Create, file});
}

void FileTrace::Wrote(std::string_view path, std::int64_t offset, std::span<const Bytes> parts) {
  std::string file;
  if (!Inside(path, file)) return;
  FileOp op{FileOp::Kind::Write, file};
  op.offset = offset;
  // Gathered parts become one change: three 512-byte records make one write of 1536 bytes, torn or
  // lost as a unit.
  for (const Bytes& part : parts) op.bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
  ops_.push_back(std::move(op));
}

void FileTrace::Truncated(std::string_view path, std::int64_t size) {
  std::string file;
  if (!Inside(path, file)) return;
  FileOp op{FileOp::Kind::Truncate, file};
  // For a truncation, offset holds the new size.
  op.offset = size;
  ops_.push_back(std::move(op));
}

void FileTrace::Synced(std::string_view path) {
  std::string file;
  if (Inside(path, file)) ops_.push_back({FileOp::Kind::Sync, file});
}

void FileTrace::Renamed(std::string_view from, std::string_view to) {
  std::string a, b;
  const bool in_a = Inside(from, a), in_b = Inside(to, b);
  if (in_a && in_b) {
    FileOp op{FileOp::Kind::Rename, a};
    op.to = b;
    ops_.push_back(std::move(op));
  } else if (in_a) {
    // Seen from this folder, a file renamed out of it is gone.
    ops_.push_back({FileOp::Kind::Remove, a});
  } else if (in_b) {
    // The bytes of a file from outside were never recorded, so Replay could not make it;
    // TryCrashStates lists it as unrecorded.
    unreplayable_.push_back("renamed into the folder: " + b);
  }
}

void FileTrace::Removed(std::string_view path) {
  std::string file;
  if (Inside(path, file)) ops_.push_back({FileOp::Kind::Remove, file});
}

void FileTrace::SyncedFolder(std::string_view folder) {
  std::string file;
  if (Inside(folder, file)) ops_.push_back({FileOp::Kind::SyncFolder, file});
}

// ---- States ----

std::string CrashState::Describe(const std::vector<FileOp>& ops) const {
  const std::string at = "after " + std::to_string(crash_point) + " of " + std::to_string(ops.size()) + " changes";
  switch (kind) {
    case Kind::Prefix: return "prefix: " + at;
    case Kind::Torn: return "torn: " + at + ", then the first sector of " + ops[op].Describe();
    case Kind::LostWrite: return "lost write: " + at + ", without " + ops[op].Describe() + " (change " +
                                 std::to_string(op) + ")";
  }
  return {};
}

std::vector<CrashState> CrashStates(const FolderImage& start, const std::vector<FileOp>& ops) {
  using K = FileOp::Kind;
  std::vector<CrashState> states;
  // Both ends are included, so n changes give n + 1 prefixes, from the untouched start to the full
  // run.
  for (std::size_t k = 0; k <= ops.size(); ++k) states.push_back({CrashState::Kind::Prefix, k});
  for (std::size_t i = 0; i < ops.size(); ++i)
    if (ops[i].kind == K::Write && ops[i].bytes.size() > kSector) states.push_back({CrashState::Kind::Torn, i, i});

  // The changes not yet durable; a change of bytes under the name its file has now ("" once
  // the file is removed: nothing makes it durable any more).
  struct Pending {
    std::size_t op;
    // True for a change to a folder's entries, settled by SyncFolder; false for a change of bytes,
    // settled by Sync of the file.
    bool names;
    std::string file;
  };
  std::vector<Pending> pending;
  std::set<std::string> present;
  for (const auto& [name, bytes] : start) present.insert(name);
  // Leaves out one pending change at a time. Pending changes are dropped only at syncs, so calling
  // this just before each sync and once at the end catches each of them before it is settled. A
  // sync of another file also yields states.
  auto lose_each = [&](std::size_t crash_point) {
    for (const Pending& p : pending) states.push_back({CrashState::Kind::LostWrite, crash_point, p.op});
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const FileOp& op = ops[i];
    switch (op.kind) {
      case K::Sync:
        lose_each(i);
        // The creation of a new file stays pending here: its bytes are durable, its name is not.
        std::erase_if(pending, [&](const Pending& p) { return !p.names && p.file == op.file; });
        break;
      case K::SyncFolder:
        lose_each(i);
        std::erase_if(pending, [&](const Pending& p) { return p.names && FolderOf(p.file) == op.file; });
        break;
      case K::Write:
      case K::Truncate:
        // A write to an absent file changes nothing in Apply, so losing it would only repeat a
        // prefix.
        if (present.count(op.file)) pending.push_back({i, false, op.file});
        break;
      case K::Create:
        // A file that is there is only cut to nothing.
        pending.push_back({i, present.count(op.file) == 0, op.file});
        present.insert(op.file);
        break;
      case K::Rename:
        if (!present.count(op.file)) break;
        // Filed under the new name, so a sync of the target's folder settles it.
        pending.push_back({i, true, op.to});
        // The replaced target's changes are orphaned first, and only then do the source's move to
        // the new name. The other way round, the moved ones would be cleared too, and a later sync
        // of the new name would not settle them.
        for (Pending& p : pending)
          if (!p.names && p.file == op.to) p.file.clear();
        for (Pending& p : pending)
          if (!p.names && p.file == op.file) p.file = op.to;
        present.erase(op.file);
        present.insert(op.to);
        break;
      case K::Remove:
        if (!present.count(op.file)) break;
        pending.push_back({i, true, op.file});
        for (Pending& p : pending)
          if (!p.names && p.file == op.file) p.file.clear();
        present.erase(op.file);
        break;
    }
  }
  lose_each(ops.size());
  return states;
}

// LostWrite {4, 2} applies changes 0, 1 and 3, so later changes land on files that lack the lost
// one. Torn {1, 1} applies change 0 whole, then up to one sector of change 1.
FolderImage Replay(const FolderImage& start, const std::vector<FileOp>& ops, const CrashState& state) {
  FolderImage image = start;
  for (std::size_t i = 0; i < state.crash_point && i < ops.size(); ++i)
    if (!(state.kind == CrashState::Kind::LostWrite && i == state.op)) Apply(image, ops[i]);
  if (state.kind == CrashState::Kind::Torn) Apply(image, ops[state.op], kSector);
  return image;
}

}  // namespace qb::crash
