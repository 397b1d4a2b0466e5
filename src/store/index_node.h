// The index file's header and node pages, read and changed in place in 512-byte page images.
// IndexHeader decodes and encodes the 297-byte header; IndexNode is a view over one node page
// that never touches a byte outside it as long as its entry count is within capacity (callers
// check that, and the node type, when a page is read).
//
// Header, page 0 (297 bytes; the rest of the page is zero):
//
//   offset width field
//   0      256   reserved, zero
//   256    7     version text, counted string of capacity 6: "VER1.7"
//   263    4     lowest free node number (signed 32)
//   267    4     first bitmap page (signed 32)
//   271    4     last bitmap page (signed 32)
//   275    1     file kind: 0 = index file
//   276    1     key length K, a string key's length byte included
//   277    1     reserved, 0
//   278    4     root node number (signed 32)
//   282    4     first leaf node number (signed 32)
//   286    4     last leaf node number (signed 32)
//   290    1     key type
//   291    6     reserved, 0
//
// Node n is page n:
//
//   offset width field
//   0      502   entry area: entry i (1..c) at (K + 4) * (i - 1): pointer (signed 32), K key bytes
//   502    4     previous node on the same level (signed 32, 0 = none)
//   506    4     next node on the same level (signed 32, 0 = none)
//   510    1     node type: 1 = inner, 2 = leaf
//   511    1     entry count c
//
// A leaf's pointers are record numbers, its keys in ascending order. An inner entry's pointer
// is a child and its key the largest key under that child; one more pointer, the trailing
// child, follows the last entry (0 except in the rightmost node of a level). Bytes after the
// entries (and after the trailing pointer) are zero. Capacity: 498 div (K + 4) entries.
#pragma once

#include <cstdint>
#include <cstring>

#include "store/byte_order.h"

namespace qb {

inline constexpr int kIndexPageSize = 512;
inline constexpr int kIndexHeaderSize = 297;
inline constexpr int kEntryAreaSize = 502;
inline constexpr std::uint8_t kInnerNode = 1;
inline constexpr std::uint8_t kLeafNode = 2;

// Entries per node for key length K.
inline constexpr int NodeCapacity(int key_length) { return 498 / (key_length + 4); }

struct IndexHeader {
  std::uint8_t raw[kIndexHeaderSize] = {};  // the bytes as read; fields are written over them
  std::int32_t lowest_free = 1;   // smallest node number not in use
  std::int32_t first_bitmap = 1;  // first page of the allocation bitmap
  std::int32_t last_bitmap = 1;   // last page of the allocation bitmap
  std::uint8_t kind = 0;
  std::uint8_t key_length = 0;
  std::int32_t root = 0;
  std::int32_t first_leaf = 0;
  std::int32_t last_leaf = 0;
  std::uint8_t key_type = 0;

  // Takes the first 297 bytes of page 0 and reads the fields from them.
  void Decode(const std::uint8_t* page);
  // Writes the 297 bytes as read, with the fields put back over them; the version text and
  // the reserved bytes stay as they were read.
  void Encode(std::uint8_t* page) const;
  // True when Encode would give back exactly the bytes as read: no field has changed.
  bool Unchanged() const;
  // Sets the version text "VER1.7".
  void SetVersion();
};

class IndexNode {
 public:
  IndexNode(std::uint8_t* page, int key_length) : p_(page), k_(key_length) {}

  std::uint8_t* page() const { return p_; }
  int entry_size() const { return k_ + 4; }
  std::uint8_t type() const { return p_[510]; }
  bool is_inner() const { return p_[510] == kInnerNode; }
  bool is_leaf() const { return p_[510] == kLeafNode; }
  int count() const { return p_[511]; }
  std::int32_t prev() const { return GetI32(p_ + 502); }
  std::int32_t next() const { return GetI32(p_ + 506); }
  void set_count(int c) { p_[511] = std::uint8_t(c); }
  void set_prev(std::int32_t n) { PutI32(p_ + 502, n); }
  void set_next(std::int32_t n) { PutI32(p_ + 506, n); }

  // Entry positions count from 1; position c + 1 holds an inner node's trailing pointer.
  std::uint8_t* entry(int i) const { return p_ + (k_ + 4) * (i - 1); }
  std::int32_t pointer(int i) const { return GetI32(entry(i)); }
  void set_pointer(int i, std::int32_t v) { PutI32(entry(i), v); }
  const std::uint8_t* key(int i) const { return entry(i) + 4; }
  void set_key(int i, const std::uint8_t* key) { std::memcpy(entry(i) + 4, key, k_); }

  // The first position whose key is not below the key: 0 for an empty node, c + 1 when every
  // key is below. `key` has `key_size` bytes (K for a key, more for a pattern text).
  int LowerBound(const std::uint8_t* key, std::size_t key_size, std::uint8_t type) const;

  // Puts the entry at position i, moving entries i..c and the 4 bytes after them one entry
  // towards the end. REQUIRES: 1 <= i <= c + 1, c below capacity.
  void InsertAt(int i, std::int32_t pointer, const std::uint8_t* key);
  // Inserts the entry before every entry whose key is not below it; in an inner node, just
  // before the entry that leads to `before` (the trailing child when no entry does).
  void InsertEntry(const std::uint8_t* key, std::int32_t pointer, std::int32_t before,
                   std::uint8_t type);
  // Removes entry i, moving the entries after it and the 4 bytes after them one entry towards
  // the start and zeroing the entry's worth of bytes freed at the end. REQUIRES: 1 <= i <= c.
  void RemoveAt(int i);

 private:
  std::uint8_t* p_;
  int k_;
};

// Splits full node a: b (empty, the new left neighbour) receives a's lower c div 2 entries
// with a trailing pointer of 0; a keeps the upper entries and its trailing pointer.
void SplitNode(IndexNode& a, IndexNode& b);

}  // namespace qb
