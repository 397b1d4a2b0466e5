/*
 * Compares a data file with the indexes over it by reading both from disk. The data file's bitmap
 * gives the record numbers in use; each of those records yields, for each index, a hash of its
 * number and key, summed into one total per index. Walking an index's leaves gives a second total
 * and count, and the two must agree. A header's bitmap bounds separate data or node pages from
 * bitmap pages, so they are read before other pages are touched. The lighter checks stop at
 * headers, bitmaps and counts.
 */
#include "store/file_set_check.h"

#include <algorithm>
#include <cstring>

#include "store/bitmap.h"
#include "store/byte_order.h"
#include "store/data_file.h"
#include "store/index_key.h"
#include "store/index_node.h"
#include "store/page_pool.h"
#include "store/store_header.h"

namespace qb {
namespace {

// What a header and the file's length say about a data or index file.
struct Shape {
  std::int64_t pages = 0;  // the file's length in whole pages
  // Zero until the header has been read, which no valid header gives, as page 0 is the header
  // itself.
  std::int32_t first_bitmap = 0, last_bitmap = 0;
  std::uint8_t page0[kPageSize] = {};
};

std::int64_t PagesOf(PagePool& pool, std::string_view name) { return pool.PagesInFile(name); }

// Reads the header page; the fault found, or empty.
std::string ReadShape(PagePool& pool, std::string_view name, Shape& s) {
  if (!pool.FilePresent(name)) return std::string(name) + " is missing";
  s.pages = PagesOf(pool, name);
  if (s.pages < 1) return std::string(name) + " has no header";
  pool.PeekPage(name, 0, s.page0);
  // Stored before they are tested: ReadData and TrimToHeader go on after some faults and judge by
  // these numbers themselves.
  s.first_bitmap = GetI32(s.page0 + kHeaderFirstBitmapOffset);
  s.last_bitmap = GetI32(s.page0 + kHeaderLastBitmapOffset);
  if (s.first_bitmap < 1 || s.last_bitmap < s.first_bitmap)
    return std::string(name) + ": its header's bitmap pages are out of order";
  if (s.last_bitmap >= s.pages)
    return std::string(name) + ": its header names page " + std::to_string(s.last_bitmap) +
           " past the end of the file";
  // Only a file that is too long gets here, a short one having failed above. With last_bitmap 9
  // the file must have 10 pages, 0 to 9.
  if (s.last_bitmap + 1 != s.pages)
    return std::string(name) + " is " + std::to_string(s.pages) + " pages long, its header says " +
           std::to_string(s.last_bitmap + 1);
  return {};
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

// A pair as the index compares it, hashed: the records' sum over all pairs is independent of
// their order.
std::uint64_t PairHash(std::int32_t r, const std::uint8_t* key, std::size_t k, std::uint8_t type) {
  // For a string key only the counted characters are hashed, so differing bytes after them cannot
  // make equal keys look different.
  const std::uint8_t* p = key;
  std::size_t n = k;
  if (type == kKeyString || type == kKeyString2) {
    std::string_view text = KeyText(key, k);
    p = reinterpret_cast<const std::uint8_t*>(text.data());
    n = text.size();
  }
  std::uint64_t h = 1469598103934665603ULL;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  // The length goes in with the record number, and the result is mixed again because the hashes
  // are merely added up: without it, regular differences between pairs could cancel out in the
  // sum.
  return Mix(h ^ Mix(std::uint64_t(std::uint32_t(r)) + 0x9e3779b97f4a7c15ULL * (n + 1)));
}

// The data file's records in use, by its bitmap (numbers that fit its data pages only).
struct DataShape {
  Shape shape;
  // A length of 0 tells callers that no records were read, whatever the fault text says.
  std::int32_t length = 0, per_page = 1, pages_per_record = 1;
  std::vector<std::int32_t> in_use;
};

std::string ReadData(PagePool& pool, std::string_view name, DataShape& d) {
  std::string fault = ReadShape(pool, name, d.shape);
  // A file longer than its header says still has a readable bitmap, so its records are gathered
  // and the fault is returned at the end.
  if (!fault.empty() && d.shape.last_bitmap < 1) return fault;
  if (d.shape.last_bitmap >= d.shape.pages) return fault;  // the bitmap cannot be read
  const std::uint8_t* h = d.shape.page0;
  d.length = GetU16(h + kDataRecordLengthOffset);
  if (d.length == 0) return std::string(name) + ": its header gives no record length";
  if (d.length < kPageSize) {
    d.per_page = kPageSize / d.length;
  } else {
    d.per_page = 1;
    // Rounds up: with 512-byte pages, a record of 1200 bytes takes 1199 / 512 + 1 = 3 pages.
    d.pages_per_record = (d.length - 1) / kPageSize + 1;
  }
  const std::int64_t data_pages = d.shape.first_bitmap - 1;
  // With first_bitmap 11 there are 10 data pages: 50 records of 100 bytes at 5 to a page of 512,
  // or 3 records of 3 pages each, the tenth page being left over.
  const std::int64_t capacity =
      d.length < kPageSize ? data_pages * d.per_page : data_pages / d.pages_per_record;
  std::uint8_t page[kPageSize];
  for (std::int32_t bp = d.shape.first_bitmap; bp <= d.shape.last_bitmap; ++bp) {
    pool.PeekPage(name, bp, page);
    const std::int64_t base = std::int64_t(bp - d.shape.first_bitmap) * kBitsPerBitmapPage;
    for (int byte = 0; byte < kPageSize; ++byte) {
      if (page[byte] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if ((page[byte] & (0x80 >> bit)) == 0) continue;
        // The highest bit of a byte is the lowest record, and records count from 1: in the first
        // bitmap page, byte 1, bit 2 is record 11. The list therefore comes out ascending, which
        // ExpectedPairs and CheckFileSet use.
        const std::int64_t n = base + byte * 8 + bit + 1;
        // Bits past the capacity are dropped, or Place would lead to bitmap pages or past them.
        if (n <= capacity) d.in_use.push_back(static_cast<std::int32_t>(n));
      }
    }
  }
  return fault;
}

// The first page of record r and the byte it starts at.
void Place(const DataShape& d, std::int32_t r, std::int32_t& page, int& at) {
  if (d.length < kPageSize) {
    page = (r - 1) / d.per_page + 1;
    at = ((r - 1) % d.per_page) * d.length;
  } else {
    page = (r - 1) * d.pages_per_record + 1;
    at = 0;
  }
}

struct Expected {
  // Wraps around modulo 2^64, as does the sum in CheckIndex, so the two stay comparable.
  std::uint64_t sum = 0;
  std::int64_t count = 0;
};

std::vector<Expected> ExpectedPairs(PagePool& pool, std::string_view data_file, const DataShape& d,
                                    std::span<const IndexedField> indexes) {
  std::vector<Expected> out(indexes.size());
  std::vector<std::uint8_t> record(std::size_t(d.pages_per_record) * kPageSize + kPageSize, 0);
  std::int32_t held_page = -1;
  std::uint8_t page[kPageSize];
  for (std::int32_t r : d.in_use) {
    std::int32_t first = 0;
    int at = 0;
    Place(d, r, first, at);
    const std::uint8_t* bytes;
    if (d.length < kPageSize) {
      // Record numbers ascend, so records sharing a page follow one another and the page is read
      // once.
      if (first != held_page) {
        pool.PeekPage(data_file, first, page);
        held_page = first;
      }
      bytes = page + at;
    } else {
      for (std::int32_t i = 0; i < d.pages_per_record; ++i)
        pool.PeekPage(data_file, first + i, record.data() + std::size_t(i) * kPageSize);
      bytes = record.data();
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
      const IndexedField& f = indexes[i];
      std::uint8_t key[256] = {};
      // A field running past the record's end is filled up with zeros: in a 100-byte record, a
      // 20-byte key at offset 90 gets 10 bytes and 10 zeros.
      const std::size_t avail = f.offset < d.length ? std::size_t(d.length - f.offset) : 0;
      std::memcpy(key, bytes + f.offset, std::min<std::size_t>(f.key_length, avail));
      out[i].sum += PairHash(r, key, f.key_length, f.key_type);
      ++out[i].count;
    }
  }
  return out;
}

// Walks the index's leaves: the fault found, or empty.
std::string CheckIndex(PagePool& pool, const IndexedField& f, const Expected& want) {
  const std::string name(f.file);
  Shape s;
  std::string fault = ReadShape(pool, f.file, s);
  if (!fault.empty()) return fault;
  const std::uint8_t* h = s.page0;
  const int k = h[276];
  // Tested before any node is read, since the key length sets the size of an entry and the
  // capacity of a node.
  if (k != f.key_length || h[290] != f.key_type)
    return name + ": its header gives key length " + std::to_string(k) + " and type " + std::to_string(h[290]);
  const std::int32_t first_leaf = GetI32(h + 282), last_leaf = GetI32(h + 286);
  const int capacity = NodeCapacity(k);
  auto node_page = [&](std::int32_t n) { return n >= 1 && n < s.first_bitmap; };
  // Zero fails too, so even an index without keys must have a leaf.
  if (!node_page(first_leaf) || !node_page(last_leaf) || !node_page(GetI32(h + 278)))
    return name + ": its header names a node that is not a node page";
  std::uint8_t page[kPageSize], previous[256] = {};
  bool have_previous = false;
  std::uint64_t sum = 0;
  std::int64_t count = 0, visited = 0;
  std::int32_t n = first_leaf, last = 0;
  while (n != 0) {
    // There are only first_bitmap - 1 node pages, so a chain that loops back on itself exceeds
    // this limit and ends.
    if (!node_page(n) || ++visited > s.first_bitmap) return name + ": its leaf chain is broken";
    pool.PeekPage(f.file, n, page);
    const int c = page[511];
    if (page[510] != kLeafNode || c > capacity) return name + ": node " + std::to_string(n) + " is not a sound leaf";
    for (int i = 0; i < c; ++i) {
      const std::uint8_t* e = page + (k + 4) * i;
      const std::uint8_t* key = e + 4;
      // The previous key is carried from leaf to leaf, so order is also tested across their
      // borders. Equal keys pass.
      if (have_previous && KeyOrder(previous, std::size_t(k), key, std::size_t(k), f.key_type) > 0)
        return name + ": its keys are out of order in node " + std::to_string(n);
      std::memcpy(previous, key, std::size_t(k));
      have_previous = true;
      sum += PairHash(GetI32(e), key, std::size_t(k), f.key_type);
      ++count;
    }
    last = n;
    n = GetI32(page + 506);
  }
  if (last != last_leaf) return name + ": its last leaf is not the one its header names";
  if (count != want.count)
    return name + " holds " + std::to_string(count) + " keys for " + std::to_string(want.count) + " records";
  // With the counts equal, this catches wrong contents, such as an old key left behind after its
  // record's field changed.
  if (sum != want.sum) return name + " holds keys that are not its records' fields";
  return {};
}

}  // namespace

std::int64_t CountIndexKeys(PagePool& pool, std::string_view index) {
  Shape s;
  if (!ReadShape(pool, index, s).empty()) return -1;
  const int capacity = NodeCapacity(s.page0[276]);
  std::vector<std::uint8_t> bitmap(std::size_t(s.last_bitmap - s.first_bitmap + 1) * kPageSize);
  pool.PeekPages(index, s.first_bitmap, s.last_bitmap - s.first_bitmap + 1, bitmap.data());
  constexpr std::int32_t kRun = 128;
  std::vector<std::uint8_t> pages(std::size_t(kRun) * kPageSize);
  std::int64_t keys = 0;
  for (std::int32_t from = 1; from < s.first_bitmap; from += kRun) {
    // The last run is shorter: with first_bitmap 300 the runs start at 1, 129 and 257, and the
    // last has 43 pages.
    const std::int32_t count = std::min(kRun, s.first_bitmap - from);
    pool.PeekPages(index, from, count, pages.data());
    for (std::int32_t i = 0; i < count; ++i) {
      const std::size_t bit = std::size_t(from + i - 1);
      // Node page 1 is bit 0, so page 11 is bit 10: byte 1, shifted by 5. Pages not in use are
      // skipped because their old bytes may still look like a leaf.
      if (bit / 8 >= bitmap.size() || ((bitmap[bit / 8] >> (7 - bit % 8)) & 1) == 0) continue;
      const std::uint8_t* node = pages.data() + std::size_t(i) * kPageSize;
      // Inner nodes' entries only guide the search; counting them would count keys twice.
      if (node[510] != kLeafNode) continue;
      if (node[511] > capacity) return -1;
      keys += node[511];
    }
  }
  return keys;
}

std::int32_t CountRecordsInUse(PagePool& pool, std::string_view data_file) {
  DataShape d;
  ReadData(pool, data_file, d);
  // The fault text is not looked at: a file that is merely too long still gives its count.
  if (d.length == 0) return -1;
  return static_cast<std::int32_t>(d.in_use.size());
}

FileSetFindings CheckFileSet(PagePool& pool, std::string_view data_file,
                             std::span<const IndexedField> indexes) {
  FileSetFindings out;
  DataShape d;
  out.data_fault = ReadData(pool, data_file, d);
  if (d.length == 0) {
    if (out.data_fault.empty()) out.data_fault = std::string(data_file) + " cannot be read";
    return out;
  }
  out.records = static_cast<std::int32_t>(d.in_use.size());
  // The bitmap's last record is the highest, as the list ascends. With no records there is none to
  // compare.
  if (out.data_fault.empty() && !d.in_use.empty()) {
    const std::int32_t last = GetI32(d.shape.page0 + kDataLastRecordOffset);
    if (last != d.in_use.back())
      out.data_fault = std::string(data_file) + ": its header's last record is " + std::to_string(last) +
                       ", its bitmap's " + std::to_string(d.in_use.back());
  }
  // Done even after a data fault, with the records that could be read; want[i] belongs to
  // indexes[i].
  const std::vector<Expected> want = ExpectedPairs(pool, data_file, d, indexes);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    std::string fault = CheckIndex(pool, indexes[i], want[i]);
    if (!fault.empty()) out.index_faults.push_back(std::move(fault));
  }
  return out;
}

std::string QuickCheckFileSet(PagePool& pool, std::string_view data_file,
                              std::span<const IndexedField> indexes, std::int32_t listed) {
  DataShape d;
  std::string fault = ReadData(pool, data_file, d);
  if (!fault.empty()) return fault;
  if (d.length == 0) return std::string(data_file) + " cannot be read";
  for (const IndexedField& f : indexes) {
    Shape s;
    fault = ReadShape(pool, f.file, s);
    if (!fault.empty()) return fault;
  }
  const auto records = static_cast<std::int32_t>(d.in_use.size());
  // Reached only when all headers and lengths agree, so a count that differs is reported last.
  if (listed >= 0 && listed != records)
    return std::string(data_file) + " holds " + std::to_string(records) + " cards, the index " +
           std::to_string(listed);
  return {};
}

bool TrimToHeader(PagePool& pool, std::string_view name) {
  Shape s;
  // The returned text is ignored, as a wrong length is the very case handled here. The test below
  // relies on the numbers, which stay zero if the header could not be read.
  ReadShape(pool, name, s);
  if (s.pages < 1 || s.first_bitmap < 1 || s.last_bitmap < s.first_bitmap || s.last_bitmap + 1 >= s.pages)
    return false;
  // Dropped before the cut, so that the pool keeps no page that the file is about to lose.
  pool.DropFileBuffers(name);
  UntypedFile handle;
  pool.table().OpenUntypedFile(name, handle, kPageSize);
  pool.table().CheckFileOperation("TrimToHeader", name, FileOperation::kWrite, handle.Truncate(s.last_bitmap + 1));
  return true;
}

}  // namespace qb
