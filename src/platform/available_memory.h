// How much memory the system can still give this program, in bytes: the kernel's estimate
// of memory available for new allocations without swapping (MemAvailable in /proc/meminfo).
#pragma once

#include <cstdint>

namespace qb {

// The available memory in bytes; when the estimate cannot be read, the free physical pages
// reported by the C library; 0 when neither is known.
std::int64_t AvailableMemoryBytes();

// Parses the MemAvailable figure (kB) out of the text of /proc/meminfo; -1 when absent.
std::int64_t ParseMemAvailable(const char* meminfo_text);

}  // namespace qb
