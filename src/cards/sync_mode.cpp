/*
 * Reads the sync mode from QB_SYNC by exact, case-sensitive match, so "Full" gives nullopt and not
 * the default.
 */
#include "cards/sync_mode.h"

#include <cstdlib>

namespace qb {

std::optional<SyncMode> ParseSyncMode(std::string_view text) {
  if (text == "full") return SyncMode::kFull;
  if (text == "normal") return SyncMode::kNormal;
  return std::nullopt;
}

std::optional<SyncMode> SyncModeFromEnvironment() {
  const char* value = std::getenv("QB_SYNC");
  if (value == nullptr || *value == '\0') return SyncMode::kFull;
  return ParseSyncMode(value);
}

}  // namespace qb
