// RewriteOutputFile: a text file created (emptied) for output through the open-file table,
// with a failure given back as the system's error number instead of the fatal report.
#pragma once

#include <cerrno>
#include <optional>
#include <string_view>

#include "store/record_store.h"
#include "store/text_file.h"

namespace qb {

// 0 when `out` is bound to the newly emptied file `name`; else the error number.
inline int RewriteOutputFile(RecordStore& store, std::string_view name, TextFile& out) {
  const std::optional<FileErrorReport> failed = store.CatchFileErrors([&] { store.RewriteTextFile(name, out); });
  if (!failed) return 0;
  return failed->error != 0 ? failed->error : EIO;
}

}  // namespace qb
