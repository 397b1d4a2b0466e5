// How much memory the system can still give this program, in bytes: the kernel's estimate
// of memory available for new allocations without swapping (MemAvailable in /proc/meminfo);
// and giving freed memory back.
#pragma once

#include <cstdint>

namespace qb {

// The available memory in bytes; when the estimate cannot be read, the free physical pages
// reported by the C library; 0 when neither is known.
std::int64_t AvailableMemoryBytes();

// Gives the memory the program has freed back to the system where the C library keeps it
// for later allocations (so that a phase that frees much and then allocates anew does not
// hold both).
void ReturnFreedMemory();

// For the start of a program that runs few threads besides its own, which allocate little
// (the index rebuild's): their allocations are served from one store of memory with the
// rest, where the C library would keep a store for each thread, holding what it freed after
// the thread has ended.
void ShareOneMemoryStore();

// Parses the MemAvailable figure (kB) out of the text of /proc/meminfo; -1 when absent.
std::int64_t ParseMemAvailable(const char* meminfo_text);

}  // namespace qb
