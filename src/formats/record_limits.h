// RecordLimits: how much of one record the readers of other programs' files take in (a CSV
// record, a vCard line, a vCard), so that no input, however long its lines, makes an import
// hold more than a few times this much in memory. What is longer is skipped and named with
// the line it starts on; the readers' headers say how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qb {

struct RecordLimits {
  static constexpr std::size_t kLongest = std::size_t{4} << 20;  // 4 MiB
  static constexpr std::size_t kMostFields = 65536;

  std::size_t longest = kLongest;         // bytes of one CSV record, vCard line or vCard
  std::size_t most_fields = kMostFields;  // fields of one CSV record

  // No limit: for bytes that are in memory already.
  static constexpr RecordLimits None() { return {SIZE_MAX, SIZE_MAX}; }
};

// A number of bytes as the messages name a limit: "4 MiB", "64 KiB", "100 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace qb
