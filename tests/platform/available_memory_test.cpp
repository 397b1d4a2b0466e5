/*
 * Checks the parser on fixed meminfo text, where a missing or unreadable figure gives -1, and the
 * live query for a positive result.
 */
#include "platform/available_memory.h"

#include <gtest/gtest.h>

namespace qb {
namespace {

TEST(AvailableMemory, TakesMemAvailableInKibFromMeminfo) {
  const char* text =
      "MemTotal:       16314608 kB\n"
      "MemFree:          812344 kB\n"
      "MemAvailable:    9021904 kB\n"
      "Buffers:          402160 kB\n";
  // The LL suffix makes the product 64-bit: 9238429696 exceeds a 32-bit int.
  EXPECT_EQ(ParseMemAvailable(text), 9021904LL * 1024);
  EXPECT_EQ(ParseMemAvailable("MemTotal: 5 kB\n"), -1);
  EXPECT_EQ(ParseMemAvailable("MemAvailable: x kB\n"), -1);
}

TEST(AvailableMemory, TheSystemGivesAFigure) { EXPECT_GT(AvailableMemoryBytes(), 0); }

}  // namespace
}  // namespace qb
