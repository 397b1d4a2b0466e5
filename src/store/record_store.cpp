#include "store/record_store.h"

#include <sys/time.h>

#include <algorithm>

#include "platform/available_memory.h"

namespace qb {

namespace {

std::uint32_t TimeOfDaySeed() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<std::uint32_t>(tv.tv_sec) * 1000003u + static_cast<std::uint32_t>(tv.tv_usec);
}

}  // namespace

RecordStore::RecordStore(ErrorConsole* console) : RecordStore(console, TimeOfDaySeed()) {}

RecordStore::RecordStore(ErrorConsole* console, std::uint32_t random_seed)
    : random_(random_seed), table_(counter_, console), pool_(table_, counter_, random_) {}

std::int32_t RecordStore::AvailableMemoryForBuffers() {
  std::int64_t bytes = AvailableMemoryBytes();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, kMemoryCap));
}

}  // namespace qb
