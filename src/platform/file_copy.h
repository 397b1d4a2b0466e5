// CopyFileWhole: a file copied whole onto another name. The copy is written through AtomicFile
// (platform/atomic_file.h): beside its target, never through a link planted at the target's
// name, with the source's permission bits (a copy of private data stays private), synced and
// renamed into place. A copy that fails leaves the target as it was and nothing beside it.
//
// Errors (Status kinds, each with the system's error number): kOpenFailed the source cannot
// be opened; kCreateFailed the copy cannot be begun beside the target; kReadFailed the source
// could not be read to its end; kWriteFailed a write failed or the copy could not be put in
// place (a full disk).
#pragma once

#include <string>

#include "platform/status.h"

namespace qb {

class FileRecorder;

// Both names are host paths. `recorder`, for tests, is told of the copy's writes (AtomicFile).
Status CopyFileWhole(const std::string& source, const std::string& target, FileRecorder* recorder = nullptr);

}  // namespace qb
