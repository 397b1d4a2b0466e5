/*
 * Names a byte count in the largest unit dividing it evenly: 1536 gives "1536 bytes", zero gives
 * "0 bytes".
 */
#include "formats/record_limits.h"

namespace qb {

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t kKiB = 1024, kMiB = kKiB * 1024;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  if (bytes != 0 && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace qb
