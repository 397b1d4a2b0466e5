/*
 * Finds, sets and clears the bits that tell which numbers are in use, and moves the bitmap's pages
 * up to make room below them. PlaceOf turns a number into page, byte and bit for the other
 * functions. Changes to the bounds reach only the caller's variables, so the caller must write
 * them to the file's header itself.
 */
#include "store/bitmap.h"

#include <cstring>

namespace qb {

namespace {

struct BitPlace {
  std::int32_t page;
  int byte;
  int bit;
};

// With first = 3 and n = 10, k is 9, which gives page 3, byte 1, bit 6.
BitPlace PlaceOf(std::int32_t first, std::int32_t n) {
  std::int32_t k = n - 1;
  return {first + k / kBitsPerBitmapPage, (k % kBitsPerBitmapPage) / 8, 7 - (k % 8)};
}

}  // namespace

std::int32_t ClaimNumber(PagePool& pool, std::string_view name, std::int32_t first,
                         std::int32_t& last, std::int32_t n) {
  if (n < 1) pool.ReportDamagedFile("ClaimNumber", name);
  BitPlace at = PlaceOf(first, n);
  std::uint8_t buffer[kPageSize];
  pool.ReadPage(name, at.page, buffer);
  buffer[at.byte] = static_cast<std::uint8_t>(buffer[at.byte] | (1u << at.bit));
  pool.WritePage(name, at.page, buffer);

  // The scan starts at n's own byte with n already marked, so n cannot be returned, but a free
  // lower number in the same byte can be.
  std::int32_t page = at.page;
  int i = at.byte;
  for (;;) {
    for (; i < kPageSize; ++i) {
      std::uint8_t b = buffer[i];
      if (b == 0xFF) continue;
      // Ends at bit 0 at the latest, since a byte of 0xFF was skipped above.
      int bit = 7;
      while (b & (1u << bit)) --bit;
      // The inverse of PlaceOf: on the first page, byte 1 and bit 6 give 0 + 8 + 1 + 1 = 10.
      return (page - first) * kBitsPerBitmapPage + i * 8 + (7 - bit) + 1;
    }
    ++page;
    i = 0;
    if (pool.PageExists(name, page)) {
      pool.ReadPage(name, page, buffer);
    } else {
      // Every later bit is set: the bitmap grows by one page at the end of the file.
      std::memset(buffer, 0, kPageSize);
      pool.WritePage(name, page, buffer);
      last = page;
    }
  }
}

void SetUseBit(PagePool& pool, std::string_view name, std::int32_t first, std::int32_t n,
               int value) {
  if (n < 1) return;
  BitPlace at = PlaceOf(first, n);
  std::uint8_t buffer[kPageSize];
  pool.ReadPage(name, at.page, buffer);
  if (value)
    buffer[at.byte] = static_cast<std::uint8_t>(buffer[at.byte] | (1u << at.bit));
  else
    buffer[at.byte] = static_cast<std::uint8_t>(buffer[at.byte] & ~(1u << at.bit));
  pool.WritePage(name, at.page, buffer);
}

int GetUseBit(PagePool& pool, std::string_view name, std::int32_t first, std::int32_t n) {
  if (n < 1) return 0;
  BitPlace at = PlaceOf(first, n);
  return (pool.ViewPage(name, at.page)[at.byte] >> at.bit) & 1;
}

void ShiftPages(PagePool& pool, std::string_view name, std::int32_t& first, std::int32_t& last,
                std::int32_t d) {
  // When the pool has done the move itself, only the bounds are left to change; otherwise the
  // pages are copied one by one.
  if (pool.MovePagesUp(name, first, last, d)) {
    first += d;
    last += d;
    return;
  }
  static const std::uint8_t kZero[kPageSize] = {};
  std::uint8_t buffer[kPageSize];
  // Going down keeps overlapping ranges intact: moving 5..7 up by 1 copies 7 to 8 before 6 is
  // written over 7.
  for (std::int32_t i = last; i >= first; --i) {
    pool.ReadPage(name, i, buffer);
    if (i == last) {
      // The file reaches its new length on disk at once.
      bool saved = pool.WriteThrough();
      pool.SetWriteThrough(true);
      pool.WritePage(name, i + d, buffer);
      pool.SetWriteThrough(saved);
    } else {
      pool.WritePage(name, i + d, buffer);
    }
    pool.WritePage(name, i, kZero);
  }
  first += d;
  last += d;
}

void CheckBitmapFields(PagePool& pool, std::string_view routine, std::string_view name,
                       std::int32_t lowest_free, std::int32_t first, std::int32_t last) {
  // The order matters: the bounds are tested before the page lookup. The 64-bit arithmetic keeps
  // extreme header values from overflowing. With a single bitmap page, 4096 passes as lowest free
  // number and 4097 fails.
  bool sound = first >= 1 && last >= first && lowest_free >= 1 &&
               (std::int64_t(lowest_free) - 1) / kBitsPerBitmapPage <= std::int64_t(last) - first &&
               pool.PageExists(name, last);
  if (!sound) pool.ReportDamagedFile(routine, name);
}

}  // namespace qb
