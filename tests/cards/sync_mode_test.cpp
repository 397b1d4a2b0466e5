/*
 * Runs QB_SYNC through a table of values and checks the mode read from the environment and, for
 * non-empty text, from the parser.
 */
#include "cards/sync_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace qb {
namespace {

TEST(SyncMode, QbSyncIsFullByDefaultOrWhatItNames) {
  struct Case {
    const char* value;  // nullptr: not set
    std::optional<SyncMode> mode;
  };
  // A near miss such as "FULL" or " full" gives nullopt, not the default.
  const Case cases[] = {
      {nullptr, SyncMode::kFull}, {"", SyncMode::kFull},          {"full", SyncMode::kFull},
      {"normal", SyncMode::kNormal}, {"FULL", std::nullopt}, {"off", std::nullopt}, {" full", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    if (c.value) {
      setenv("QB_SYNC", c.value, 1);
    } else {
      unsetenv("QB_SYNC");
    }
    EXPECT_EQ(SyncModeFromEnvironment(), c.mode);
    if (c.value && *c.value) {
      EXPECT_EQ(ParseSyncMode(c.value), c.mode);
    }
  }
  // The environment outlives this test within the process.
  unsetenv("QB_SYNC");
}

}  // namespace
}  // namespace qb
