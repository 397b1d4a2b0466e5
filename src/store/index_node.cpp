/*
 * Converts index headers between page bytes and fields, and searches, edits and splits nodes in
 * place. A node's entries are each a 4-byte pointer followed by a key of k_ bytes, with one
 * trailing pointer after the last entry that moves along with them. LowerBound needs the keys in
 * ascending order, and InsertEntry uses it to choose the position for InsertAt. The edits check
 * neither capacity nor position, so the caller must ensure both.
 */
#include "store/index_node.h"

#include "store/index_key.h"

namespace qb {

void IndexHeader::Decode(const std::uint8_t* page) {
  std::memcpy(raw, page, kIndexHeaderSize);
  lowest_free = GetI32(raw + 263);
  first_bitmap = GetI32(raw + 267);
  last_bitmap = GetI32(raw + 271);
  kind = raw[275];
  key_length = raw[276];
  root = GetI32(raw + 278);
  first_leaf = GetI32(raw + 282);
  last_leaf = GetI32(raw + 286);
  key_type = raw[290];
}

void IndexHeader::Encode(std::uint8_t* page) const {
  // Starting from raw carries over the header bytes that have no field.
  std::memcpy(page, raw, kIndexHeaderSize);
  PutI32(page + 263, lowest_free);
  PutI32(page + 267, first_bitmap);
  PutI32(page + 271, last_bitmap);
  page[275] = kind;
  page[276] = key_length;
  PutI32(page + 278, root);
  PutI32(page + 282, first_leaf);
  PutI32(page + 286, last_leaf);
  page[290] = key_type;
}

// Compares fields with raw only, so a change made directly in raw goes unnoticed.
bool IndexHeader::Unchanged() const {
  return GetI32(raw + 263) == lowest_free && GetI32(raw + 267) == first_bitmap &&
         GetI32(raw + 271) == last_bitmap && raw[275] == kind && raw[276] == key_length &&
         GetI32(raw + 278) == root && GetI32(raw + 282) == first_leaf &&
         GetI32(raw + 286) == last_leaf && raw[290] == key_type;
}

void IndexHeader::SetVersion() {
  static const char kVersion[] = "VER1.7";
  raw[256] = 6;
  std::memcpy(raw + 257, kVersion, 6);
}

namespace {

// The first position 1..c whose key is not below (c + 1 when none is), by halving.
template <typename Below>
int FirstNotBelow(int c, Below below) {
  // Positions before lo are below, those from lo + n on are not. With c = 5 and answer 4, it tests
  // 3, 5, then 4.
  int lo = 1, n = c;
  while (n > 0) {
    const int half = n / 2;
    if (below(lo + half)) {
      lo += half + 1;
      n -= half + 1;
    } else {
      n = half;
    }
  }
  return lo;
}

}  // namespace

int IndexNode::LowerBound(const std::uint8_t* k, std::size_t key_size, std::uint8_t type) const {
  const int c = count();
  if (c == 0) return 0;
  const std::size_t size = std::size_t(k_);
  if (type == kKeyString || type == kKeyString2) {
    const std::string_view text = KeyText(k, key_size);
    return FirstNotBelow(c, [&](int i) { return StringKeyOrderToText(key(i), size, text) < 0; });
  }
  if (type == kKeyUnsignedByte && size != 0) {
    const std::uint8_t v = key_size != 0 ? k[0] : 0;
    return FirstNotBelow(c, [&](int i) { return key(i)[0] < v; });
  }
  return FirstNotBelow(c, [&](int i) { return KeyOrder(key(i), size, k, key_size, type) < 0; });
}

void IndexNode::InsertAt(int i, std::int32_t ptr, const std::uint8_t* k) {
  const int c = count();
  const int e = k_ + 4;
  // Moves entries i to c and the trailing pointer; at i = c + 1 only that pointer moves.
  std::memmove(entry(i) + e, entry(i), std::size_t((c - i + 1) * e + 4));
  PutI32(entry(i), ptr);
  std::memcpy(entry(i) + 4, k, std::size_t(k_));
  set_count(c + 1);
}

void IndexNode::InsertEntry(const std::uint8_t* k, std::int32_t ptr, std::int32_t before,
                            std::uint8_t type) {
  int i = LowerBound(k, std::size_t(k_), type);
  if (i == 0) i = 1;
  // Equal keys may lead to several children, so the pointer decides: the new entry goes directly
  // ahead of `before`, or last if no entry holds it.
  if (is_inner()) {
    const int c = count();
    while (i <= c && pointer(i) != before) ++i;
  }
  InsertAt(i, ptr, k);
}

void IndexNode::RemoveAt(int i) {
  const int c = count();
  const int e = k_ + 4;
  std::memmove(entry(i), entry(i + 1), std::size_t((c - i) * e + 4));
  // Clears the old last key and the old trailing pointer, k_ + 4 bytes together.
  std::memset(entry(c) + 4, 0, std::size_t(e));
  set_count(c - 1);
}

// The lower half goes to b and the rest slides to the front of a: with 5 entries, b gets 2 and a
// keeps 3. The trailing pointer of b is not set here.
void SplitNode(IndexNode& a, IndexNode& b) {
  const int c = a.count();
  const int h = c / 2;
  const int e = a.entry_size();
  const std::size_t moved = std::size_t(h * e);
  std::memcpy(b.page(), a.page(), moved);
  std::memmove(a.page(), a.page() + moved, std::size_t(kEntryAreaSize) - moved);
  // An inner node's trailing pointer sits right after its last entry, so clearing starts 4 bytes
  // later.
  std::uint8_t* tail = a.entry(c - h + 1) + (a.is_inner() ? 4 : 0);
  std::memset(tail, 0, moved);
  a.set_count(c - h);
  b.set_count(h);
}

}  // namespace qb
