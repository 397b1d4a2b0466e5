#include "store/index_builder.h"

#include <algorithm>
#include <cstring>

#include "store/byte_order.h"
#include "store/index_key.h"

namespace qb {

IndexBuilder::IndexBuilder(std::uint8_t key_length, std::uint8_t key_type)
    : k_(key_length),
      type_(key_type),
      cap_(std::size_t(NodeCapacity(key_length))),
      string_keys_(key_type == kKeyString || key_type == kKeyString2) {
  // Node 0 is no node; then, as in a new file, the root and the one leaf it leads to.
  nodes_.emplace_back();
  prefixes_.resize(cap_);
  pairs_.resize(cap_);
  pointers_.resize(cap_ + 1);
  root_ = NewNode(0, 0, kInnerNode);
  first_leaf_ = last_leaf_ = 0;
  const std::int32_t leaf = NewNode(0, 0, kLeafNode);
  Pointers(root_)[0] = leaf;
  path_.reserve(16);
}

namespace {

// Nodes end up about half full at the least (pairs in ascending order leave them so), and
// inner nodes are few.
std::size_t NodesFor(std::size_t pairs, std::size_t capacity) {
  return pairs * 22 / std::max<std::size_t>(1, capacity * 10) + 4;
}

}  // namespace

std::size_t IndexBuilder::BytesFor(std::size_t pairs, std::uint8_t key_length) {
  const std::size_t cap = std::size_t(NodeCapacity(key_length));
  // The keys themselves are mostly shorter than K: counted at half.
  return pairs * (key_length / 2 + sizeof(std::uint32_t) + 1) +
         NodesFor(pairs, cap) * (sizeof(NodeLinks) + cap * 16 + 4);
}

void IndexBuilder::Reserve(std::size_t pairs) {
  key_at_.reserve(pairs);
  key_length_.reserve(pairs);
  const std::size_t nodes = NodesFor(pairs, cap_);
  nodes_.reserve(nodes);
  prefixes_.reserve(nodes * cap_);
  pairs_.reserve(nodes * cap_);
  pointers_.reserve(nodes * (cap_ + 1));
}

std::uint64_t IndexBuilder::Prefix(const std::uint8_t* key) const {
  if (string_keys_) {
    // The first seven characters, first character highest, missing ones zero, then the
    // length, at most 8. Of two keys that agree in the characters both have, the one that
    // ends first is the lower: its zero meets a character that is not zero, or its length
    // is the lower. Below 8 the number is the whole key.
    const std::string_view text = KeyText(key, k_);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 7; ++i)
      v = (v << 8) | (i < text.size() ? std::uint8_t(text[i]) : 0);
    return (v << 8) | std::min<std::size_t>(text.size(), 8);
  }
  if (type_ == kKeyUnsignedByte) return key[0];
  return kNotWhole;  // every comparison goes to the keys
}

bool IndexBuilder::Whole(std::uint64_t prefix) const {
  if (string_keys_) return (prefix & 0xFF) < 8;
  return type_ == kKeyUnsignedByte;
}

int IndexBuilder::KeyOrderOf(std::int32_t a, std::int32_t b) const {
  const std::span<const std::uint8_t> sa = KeyOf(a), sb = KeyOf(b);
  if (string_keys_) {
    // The characters as the index holds them: the kept bytes, then zeros up to K.
    const auto text_length = [&](std::span<const std::uint8_t> key) {
      return key.empty() ? std::size_t(0) : std::min<std::size_t>(key[0], k_ - 1);
    };
    const std::size_t la = text_length(sa), lb = text_length(sb);
    const std::size_t n = std::min(la, lb);
    // Characters 1 .. n: where both are kept, compared at once; past either's kept bytes, zero.
    const std::size_t both = std::min({n, sa.size() - (sa.empty() ? 0 : 1), sb.size() - (sb.empty() ? 0 : 1)});
    if (both != 0) {
      const int c = std::memcmp(sa.data() + 1, sb.data() + 1, both);
      if (c != 0) return c;
    }
    for (std::size_t i = both + 1; i <= n; ++i) {
      const std::uint8_t ca = i < sa.size() ? sa[i] : 0, cb = i < sb.size() ? sb[i] : 0;
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    return la < lb ? -1 : (lb < la ? 1 : 0);
  }
  // Each with its zero bytes back.
  std::uint8_t ka[256] = {}, kb[256] = {};
  std::copy(sa.begin(), sa.end(), ka);
  std::copy(sb.begin(), sb.end(), kb);
  return FastKeyOrder(ka, k_, kb, k_, type_);
}

int IndexBuilder::Order(const Item& a, const Item& b) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if (Whole(a.prefix)) return 0;
  return KeyOrderOf(a.pair, b.pair);
}

std::int32_t IndexBuilder::NewNode(std::int32_t previous, std::int32_t next, std::uint8_t type) {
  const auto n = std::int32_t(nodes_.size());
  nodes_.push_back({previous, next, type, 0});
  prefixes_.resize(prefixes_.size() + cap_, 0);
  pairs_.resize(pairs_.size() + cap_, 0);
  pointers_.resize(pointers_.size() + cap_ + 1, 0);
  if (previous != 0) nodes_[std::size_t(previous)].next = n;
  else if (type == kLeafNode) first_leaf_ = n;
  if (next != 0) nodes_[std::size_t(next)].prev = n;
  else if (type == kLeafNode) last_leaf_ = n;
  return n;
}

namespace {

// The first of the c numbers (ascending) not below x (c when none), by halving without
// branches: which half goes on is too hard to guess.
inline int FirstNotBelow(const std::uint64_t* p, int c, std::uint64_t x) {
  const std::uint64_t* base = p;
  for (int len = c; len > 1;) {
    const int half = len / 2;
    base += std::size_t(half) & (std::size_t(0) - std::size_t(base[half - 1] < x));
    len -= half;
  }
  return int(base - p) + (*base < x ? 1 : 0);
}

}  // namespace

int IndexBuilder::LowerBound(std::int32_t n, const Item& item) const {
  const int c = nodes_[std::size_t(n)].count;
  if (c == 0) return 0;
  const std::uint64_t* p = Prefixes(n);
  const std::uint64_t x = item.prefix;
  int lo = FirstNotBelow(p, c, x);
  if (lo == c || p[lo] != x || Whole(x)) return lo + 1;
  // Among the entries with the same prefix, the first whose key is not below.
  int hi = lo + 1;
  while (hi < c && p[hi] == x) ++hi;
  const std::int32_t* pairs = Pairs(n);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (KeyOrderOf(pairs[mid], item.pair) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo + 1;
}

void IndexBuilder::InsertAt(std::int32_t n, int i, std::int32_t pointer, const Item& item) {
  NodeLinks& node = nodes_[std::size_t(n)];
  const std::size_t c = node.count, at = std::size_t(i - 1);
  std::uint64_t* p = Prefixes(n);
  std::int32_t* q = Pairs(n);
  std::int32_t* r = Pointers(n);
  // A few entries at a time: plain loops beat calls.
  r[c + 1] = r[c];
  for (std::size_t j = c; j > at; --j) {
    p[j] = p[j - 1];
    q[j] = q[j - 1];
    r[j] = r[j - 1];
  }
  p[at] = item.prefix;
  q[at] = item.pair;
  r[at] = pointer;
  node.count = std::uint8_t(c + 1);
}

void IndexBuilder::InsertEntry(std::int32_t n, const Item& item, std::int32_t pointer,
                               std::int32_t before) {
  int i = LowerBound(n, item);
  if (i == 0) i = 1;
  const NodeLinks& node = nodes_[std::size_t(n)];
  if (node.type == kInnerNode) {
    const std::int32_t* pointers = Pointers(n);
    while (i <= node.count && pointers[i - 1] != before) ++i;
  }
  InsertAt(n, i, pointer, item);
}

void IndexBuilder::Split(std::int32_t a, std::int32_t b) {
  const std::size_t c = nodes_[std::size_t(a)].count, h = c / 2;
  std::copy_n(Prefixes(a), h, Prefixes(b));
  std::copy_n(Pairs(a), h, Pairs(b));
  std::copy_n(Pointers(a), h, Pointers(b));
  std::copy(Prefixes(a) + h, Prefixes(a) + c, Prefixes(a));
  std::copy(Pairs(a) + h, Pairs(a) + c, Pairs(a));
  std::copy(Pointers(a) + h, Pointers(a) + c + 1, Pointers(a));
  nodes_[std::size_t(a)].count = std::uint8_t(c - h);
  nodes_[std::size_t(b)].count = std::uint8_t(h);
}

void IndexBuilder::Add(RecordNumber r, std::span<const std::uint8_t> key) {
  std::uint8_t full[256] = {};
  std::size_t kept = std::min(key.size(), k_);
  std::copy_n(key.begin(), kept, full);
  while (kept != 0 && full[kept - 1] == 0) --kept;
  const auto pair = std::int32_t(key_at_.size());
  std::uint32_t at = 0;  // an empty key lies nowhere
  if (kept != 0) {
    if (kKeyBlock - key_block_used_ < kept) {
      key_blocks_.push_back(std::make_unique<std::uint8_t[]>(kKeyBlock));
      key_block_used_ = 0;
    }
    std::copy_n(full, kept, key_blocks_.back().get() + key_block_used_);
    at = std::uint32_t((key_blocks_.size() - 1) << kKeyBlockBits) | key_block_used_;
    key_block_used_ += std::uint32_t(kept);
  }
  key_at_.push_back(at);
  key_length_.push_back(std::uint8_t(kept));
  Insert(r, {pair, Prefix(full)});
}

// The insertion of the engine: down to the leaf, and back up while a node split below gives
// the node above a new entry for its new left neighbour.
void IndexBuilder::Insert(RecordNumber r, const Item& item) {
  path_.clear();
  std::int32_t n = root_;
  while (nodes_[std::size_t(n)].type == kInnerNode) {
    path_.push_back(n);
    const int i = LowerBound(n, item);
    n = Pointers(n)[i == 0 ? 0 : i - 1];
  }
  if (nodes_[std::size_t(n)].count < cap_) {
    InsertEntry(n, item, r, 0);
    return;
  }
  // The full leaf gives its lower half to a new left neighbour.
  std::int32_t s = NewNode(nodes_[std::size_t(n)].prev, n, kLeafNode);
  Split(n, s);
  InsertEntry(Order(item, ItemAt(n, 0)) > 0 ? n : s, item, r, 0);

  for (std::size_t d = path_.size(); d-- > 0 && s != 0;) {
    const std::int32_t m = path_[d];
    const Item separator = ItemAt(s, nodes_[std::size_t(s)].count - 1);
    const std::int32_t old = nodes_[std::size_t(s)].next;
    std::int32_t result = 0;
    if (nodes_[std::size_t(m)].count < cap_) {
      InsertEntry(m, separator, s, old);
    } else {
      result = NewNode(nodes_[std::size_t(m)].prev, m, kInnerNode);
      Split(m, result);
      const int order = Order(separator, ItemAt(m, 0));
      bool into_left = order < 0;
      if (order == 0) {
        const std::int32_t* pointers = Pointers(result);
        for (int i = 0; i < nodes_[std::size_t(result)].count && !into_left; ++i)
          into_left = pointers[i] == old;
      }
      InsertEntry(into_left ? result : m, separator, s, old);
    }
    s = result;
  }
  // The root was split: a new root above the old one and its new left neighbour.
  if (s != 0) {
    root_ = NewNode(0, 0, kInnerNode);
    const std::int32_t old = nodes_[std::size_t(s)].next;
    Pointers(root_)[0] = old;
    InsertEntry(root_, ItemAt(s, nodes_[std::size_t(s)].count - 1), s, old);
  }
}

void IndexBuilder::MakePage(std::int32_t n, std::uint8_t* page) const {
  std::memset(page, 0, kIndexPageSize);
  const NodeLinks& node = nodes_[std::size_t(n)];
  const std::size_t e = k_ + 4;
  const std::int32_t* pointers = Pointers(n);
  const std::int32_t* pairs = Pairs(n);
  for (std::size_t i = 0; i < node.count; ++i) {
    PutI32(page + e * i, pointers[i]);
    const std::span<const std::uint8_t> key = KeyOf(pairs[i]);
    std::copy(key.begin(), key.end(), page + e * i + 4);
  }
  PutI32(page + e * node.count, pointers[node.count]);
  PutI32(page + 502, node.prev);
  PutI32(page + 506, node.next);
  page[510] = node.type;
  page[511] = node.count;
}

}  // namespace qb
