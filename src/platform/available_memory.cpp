/*
 * Reads the kernel's estimate from /proc/meminfo and falls back to free physical pages times page
 * size. The two allocator functions act through glibc calls and are empty under another C library.
 */
#include "platform/available_memory.h"

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qb {

std::int64_t ParseMemAvailable(const char* text) {
  const char* p = std::strstr(text, "MemAvailable:");
  if (p == nullptr) return -1;
  p += std::strlen("MemAvailable:");
  char* end = nullptr;
  // strtoll skips the padding and stops at the unit: "MemAvailable:  2048 kB" gives 2048, hence
  // 2097152 bytes. With no digits, end stays at p.
  long long kib = std::strtoll(p, &end, 10);
  if (end == p || kib < 0) return -1;
  return static_cast<std::int64_t>(kib) * 1024;
}

std::int64_t AvailableMemoryBytes() {
  if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
    char text[8192];
    std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    std::int64_t bytes = ParseMemAvailable(text);
    if (bytes >= 0) return bytes;
  }
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0) return static_cast<std::int64_t>(pages) * size;
  return 0;
}

void ShareOneMemoryStore() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace qb
