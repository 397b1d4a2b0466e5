/*
 * Passes SQLite's file calls on to the system's VFS and tells a FileRecorder of those that changed
 * a file, once they have succeeded. The constructor fills a VFS table with the functions below and
 * registers it; pAppData leads each VFS call back to its RecordedVfs. Open gives a file the
 * kMethods table, so later reads, writes and syncs come here too and find the system's own file
 * right behind the RecordedFile. The RecordedVfs and its recorder must outlive the databases
 * opened through them, as every open file points back to its owner.
 */
#include "contacts/recorded_vfs.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <span>
#include <string_view>

#include "platform/file_recorder.h"

namespace qb {
namespace {

// A file of the recorded VFS: the system VFS's file after it, in the same allocation.
struct RecordedFile {
  // Must stay the first member: SQLite holds a sqlite3_file pointer, and Of casts it straight to
  // the whole struct.
  sqlite3_file base;  // pMethods: the recorded methods
  RecordedVfs* owner;
  // The pointer SQLite gave to xOpen, which it keeps valid until the file is closed. Null for a
  // temporary file, whose changes are then not recorded.
  const char* path;
  bool sync_folder;  // a journal or log made anew: its first sync syncs the folder too
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

RecordedFile* Of(sqlite3_file* f) { return reinterpret_cast<RecordedFile*>(f); }

// The folder part of a path, for the record of a folder's sync: "/a/b.db-wal" gives "/a", "/b.db"
// gives "/", and "b.db" gives ".".
std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int Close(sqlite3_file* f) {
  sqlite3_file* real = Of(f)->real();
  // The system's file has no methods when its open failed early; there is nothing to close then.
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  return rc;
}
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
  // A short read comes back with the system's own result code, which SQLite tells apart from a
  // real failure.
  return Of(f)->real()->pMethods->xRead(Of(f)->real(), out, n, offset);
}
int Write(sqlite3_file* f, const void* in, int n, sqlite3_int64 offset) {
  RecordedFile* file = Of(f);
  const int rc = file->real()->pMethods->xWrite(file->real(), in, n, offset);
  // Recorded after the system's write and only when it succeeded, so that the record never runs
  // ahead of the file.
  if (rc == SQLITE_OK && file->path != nullptr) {
    // The span refers to SQLite's buffer and to this local, so it holds only for the length of the
    // call.
    const FileRecorder::Bytes part(static_cast<const std::uint8_t*>(in), static_cast<std::size_t>(n));
    file->owner->recorder().Wrote(file->path, offset, std::span<const FileRecorder::Bytes>(&part, 1));
  }
  return rc;
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
  RecordedFile* file = Of(f);
  const int rc = file->real()->pMethods->xTruncate(file->real(), size);
  if (rc == SQLITE_OK && file->path != nullptr) file->owner->recorder().Truncated(file->path, size);
  return rc;
}
int Sync(sqlite3_file* f, int flags) {
  RecordedFile* file = Of(f);
  const int rc = file->real()->pMethods->xSync(file->real(), flags);
  if (rc == SQLITE_OK && file->path != nullptr) {
    file->owner->recorder().Synced(file->path);
    // The flag is cleared only after a sync that succeeded: when the first sync fails, the next
    // one still records the folder.
    if (file->sync_folder) {
      file->owner->recorder().SyncedFolder(FolderOf(file->path));
      file->sync_folder = false;
    }
  }
  return rc;
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Of(f)->real()->pMethods->xFileSize(Of(f)->real(), size); }
// Locks are taken on the system's own file, so connections that use the system's VFS directly
// respect them as well.
int Lock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xLock(Of(f)->real(), level); }
int Unlock(sqlite3_file* f, int level) { return Of(f)->real()->pMethods->xUnlock(Of(f)->real(), level); }
int CheckReservedLock(sqlite3_file* f, int* out) {
  return Of(f)->real()->pMethods->xCheckReservedLock(Of(f)->real(), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
  return Of(f)->real()->pMethods->xFileControl(Of(f)->real(), op, arg);
}
int SectorSize(sqlite3_file* f) { return Of(f)->real()->pMethods->xSectorSize(Of(f)->real()); }
int DeviceCharacteristics(sqlite3_file* f) {
  return Of(f)->real()->pMethods->xDeviceCharacteristics(Of(f)->real());
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Of(f)->real()->pMethods->xShmMap(Of(f)->real(), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return Of(f)->real()->pMethods->xShmLock(Of(f)->real(), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Of(f)->real()->pMethods->xShmBarrier(Of(f)->real()); }
int ShmUnmap(sqlite3_file* f, int delete_flag) {
  return Of(f)->real()->pMethods->xShmUnmap(Of(f)->real(), delete_flag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
  return Of(f)->real()->pMethods->xFetch(Of(f)->real(), offset, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
  return Of(f)->real()->pMethods->xUnfetch(Of(f)->real(), offset, p);
}

// Version 3 of the table tells SQLite that shared memory (needed for WAL) and mapped reads are on
// offer, so the system's file must have those methods too. The entries are matched by position and
// must keep the order of sqlite3_io_methods.
const sqlite3_io_methods kMethods = {
    3,        Close,        Read,      Write,       Truncate,   Sync,        FileSize,   Lock,
    Unlock,   CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
    ShmBarrier, ShmUnmap,   Fetch,     Unfetch,
};

RecordedVfs* Owner(sqlite3_vfs* vfs) { return static_cast<RecordedVfs*>(vfs->pAppData); }

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* out, int flags, int* out_flags) {
  RecordedVfs* owner = Owner(vfs);
  RecordedFile* file = Of(out);
  // SQLite calls xClose after a failed open only when pMethods is set, so it starts as null and is
  // set once there is something to close.
  file->base.pMethods = nullptr;
  file->owner = owner;
  file->path = name;
  file->sync_folder = false;
  struct stat st;
  // Looked up before xOpen, which may create the file: afterwards a new file could not be told
  // from an old one.
  const bool existed = name != nullptr && ::stat(name, &st) == 0;
  const int rc = owner->base()->xOpen(owner->base(), name, file->real(), flags, out_flags);
  if (rc != SQLITE_OK) {
    // The system VFS may leave methods to be closed even on a failure.
    if (file->real()->pMethods != nullptr) file->base.pMethods = &kMethods;
    return rc;
  }
  file->base.pMethods = &kMethods;
  if (name != nullptr && !existed && (flags & SQLITE_OPEN_CREATE) != 0) owner->recorder().Created(name);
  constexpr int kMadeAnewSyncsFolder = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL;
  // The open flags alone decide this, not whether the file existed: a log opened with the create
  // flag has its folder recorded at the first sync even if it was there before.
  file->sync_folder = (flags & SQLITE_OPEN_CREATE) != 0 && (flags & kMadeAnewSyncsFolder) != 0;
  if ((flags & SQLITE_OPEN_DELETEONCLOSE) != 0) file->path = nullptr;  // a temporary: no file of the folder
  return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int sync_folder) {
  RecordedVfs* owner = Owner(vfs);
  const int rc = owner->base()->xDelete(owner->base(), name, sync_folder);
  // Removing a file that is not there gives an error code from the system, so it leaves no trace
  // in the record.
  if (rc == SQLITE_OK) {
    owner->recorder().Removed(name);
    if (sync_folder) owner->recorder().SyncedFolder(FolderOf(name));
  }
  return rc;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Owner(vfs)->base()->xAccess(Owner(vfs)->base(), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return Owner(vfs)->base()->xFullPathname(Owner(vfs)->base(), name, n, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Owner(vfs)->base()->xDlOpen(Owner(vfs)->base(), name); }
void DlError(sqlite3_vfs* vfs, int n, char* out) { Owner(vfs)->base()->xDlError(Owner(vfs)->base(), n, out); }
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return Owner(vfs)->base()->xDlSym(Owner(vfs)->base(), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Owner(vfs)->base()->xDlClose(Owner(vfs)->base(), handle); }
int Randomness(sqlite3_vfs* vfs, int n, char* out) {
  return Owner(vfs)->base()->xRandomness(Owner(vfs)->base(), n, out);
}
int Sleep(sqlite3_vfs* vfs, int micros) { return Owner(vfs)->base()->xSleep(Owner(vfs)->base(), micros); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Owner(vfs)->base()->xCurrentTime(Owner(vfs)->base(), out); }
int GetLastError(sqlite3_vfs* vfs, int n, char* out) {
  // This method may be missing from a VFS; 0 then stands for no error to tell of.
  return Owner(vfs)->base()->xGetLastError ? Owner(vfs)->base()->xGetLastError(Owner(vfs)->base(), n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Owner(vfs)->base()->xCurrentTimeInt64(Owner(vfs)->base(), out);
}

}  // namespace

RecordedVfs::RecordedVfs(FileRecorder& recorder) : recorder_(recorder), base_(sqlite3_vfs_find(nullptr)) {
  char name[48];
  // The address makes the name different for each living RecordedVfs, so several can be registered
  // at once.
  std::snprintf(name, sizeof name, "qb-recorded-%p", static_cast<void*>(this));
  name_ = name;
  // Version 2 is the first with xCurrentTimeInt64; the system call overrides of version 3 are not
  // offered.
  vfs_.iVersion = 2;
  // SQLite allocates this many bytes for each file: the RecordedFile and, straight after it, the
  // room the system's VFS asks for. With less, real() would reach past the allocation.
  vfs_.szOsFile = static_cast<int>(sizeof(RecordedFile)) + base_->szOsFile;
  vfs_.mxPathname = base_->mxPathname;
  // SQLite keeps this pointer and the address of vfs_ while registered, so neither name_ nor the
  // object may change or move; the class is not copyable.
  vfs_.zName = name_.c_str();
  vfs_.pAppData = this;
  vfs_.xOpen = Open;
  vfs_.xDelete = Delete;
  vfs_.xAccess = Access;
  vfs_.xFullPathname = FullPathname;
  vfs_.xDlOpen = DlOpen;
  vfs_.xDlError = DlError;
  vfs_.xDlSym = DlSym;
  vfs_.xDlClose = DlClose;
  vfs_.xRandomness = Randomness;
  vfs_.xSleep = Sleep;
  vfs_.xCurrentTime = CurrentTime;
  vfs_.xGetLastError = GetLastError;
  vfs_.xCurrentTimeInt64 = CurrentTimeInt64;
  // The 0 leaves the default VFS as it is: only databases opened with this name are recorded.
  sqlite3_vfs_register(&vfs_, 0);
}

RecordedVfs::~RecordedVfs() { sqlite3_vfs_unregister(&vfs_); }

}  // namespace qb
