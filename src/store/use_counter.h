// UseCounter: the one 64-bit counter that stamps every use of an open file and of a page
// buffer. Every stamp it hands out is larger than all earlier ones, so stamps are unique and
// "least recently used" is simply "first in stamp order".
#pragma once

#include <cstdint>

namespace qb {

struct UseCounter {
  std::uint64_t value = 0;
  std::uint64_t Next() { return ++value; }
};

}  // namespace qb
