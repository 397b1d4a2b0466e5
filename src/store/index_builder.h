// IndexBuilder: the tree that inserting (record number, key) pairs one at a time into a new
// index file gives, built in memory and handed out page by page: the same node numbers and
// the same bytes in every node page as those insertions through the page pool would leave
// (page layout in index_node.h; a page's bytes follow from its entries, as every byte past
// them is zero).
//
// It starts as CreateIndexFile leaves a file: node 1 an empty root leading to node 2, an empty
// leaf. Each Add is InsertKey of a pair whose record number has no pair in the index yet; new
// nodes take the numbers 3, 4, ... in the order the insertions would claim them. The nodes
// are kept as arrays of entries, each with its key's first characters as a number, so that
// most comparisons are of two numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "store/index_node.h"
#include "store/record_list.h"

namespace qb {

class IndexBuilder {
 public:
  // REQUIRES: NodeCapacity(key_length) >= 2 (a node must be able to split).
  IndexBuilder(std::uint8_t key_length, std::uint8_t key_type);
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;

  // Room for this many pairs in all (optional), about BytesFor(pairs, K) bytes.
  void Reserve(std::size_t pairs);
  static std::size_t BytesFor(std::size_t pairs, std::uint8_t key_length);
  // Inserts the pair; the key's first K bytes are used, missing bytes count as zero.
  void Add(RecordNumber r, std::span<const std::uint8_t> key);

  // Node pages 1 .. nodes() are in use.
  std::int32_t nodes() const { return std::int32_t(nodes_.size()) - 1; }
  std::int32_t root() const { return root_; }
  std::int32_t first_leaf() const { return first_leaf_; }
  std::int32_t last_leaf() const { return last_leaf_; }
  // Node n's page, 512 bytes (1 <= n <= nodes()).
  void MakePage(std::int32_t n, std::uint8_t* page) const;

  // Calls visit(r, leaf) for every pair, leaf by leaf in node order.
  template <typename Visit>
  void ForEachPair(Visit visit) const {
    for (std::int32_t n = 1; n <= nodes(); ++n) {
      if (nodes_[std::size_t(n)].type != kLeafNode) continue;
      const std::int32_t* pointers = Pointers(n);
      for (int i = 0; i < nodes_[std::size_t(n)].count; ++i) visit(pointers[i], n);
    }
  }

 private:
  struct NodeLinks {
    std::int32_t prev = 0;
    std::int32_t next = 0;
    std::uint8_t type = 0;
    std::uint8_t count = 0;
  };
  // A node's entries from 0: the prefixes of their keys, their pairs (by the order they were
  // added) and their pointers, with one more pointer after the last entry (an inner node's
  // trailing child; 0 in a leaf).
  std::uint64_t* Prefixes(std::int32_t n) { return prefixes_.data() + std::size_t(n) * cap_; }
  std::int32_t* Pairs(std::int32_t n) { return pairs_.data() + std::size_t(n) * cap_; }
  std::int32_t* Pointers(std::int32_t n) { return pointers_.data() + std::size_t(n) * (cap_ + 1); }
  const std::uint64_t* Prefixes(std::int32_t n) const { return prefixes_.data() + std::size_t(n) * cap_; }
  const std::int32_t* Pairs(std::int32_t n) const { return pairs_.data() + std::size_t(n) * cap_; }
  const std::int32_t* Pointers(std::int32_t n) const {
    return pointers_.data() + std::size_t(n) * (cap_ + 1);
  }
  // A pair's key as kept: its bytes up to the last that is not zero.
  std::span<const std::uint8_t> KeyOf(std::int32_t pair) const {
    const std::uint8_t length = key_length_[std::size_t(pair)];
    if (length == 0) return {};
    const std::uint32_t at = key_at_[std::size_t(pair)];
    return {key_blocks_[at >> kKeyBlockBits].get() + (at & (kKeyBlock - 1)), length};
  }
  // The key's first characters as a number: a lower number is a lower key and a higher one a
  // higher key; equal numbers leave it to the keys.
  std::uint64_t Prefix(const std::uint8_t* key) const;
  // An entry's pair with its key's prefix.
  struct Item {
    std::int32_t pair;
    std::uint64_t prefix;
  };
  // Order of two pairs' keys of equal prefix.
  int KeyOrderOf(std::int32_t a, std::int32_t b) const;
  // Equal prefixes, one of them this, are equal keys.
  bool Whole(std::uint64_t prefix) const;
  static constexpr std::uint64_t kNotWhole = 0;
  // Order of item a's key against item b's: negative, zero or positive.
  int Order(const Item& a, const Item& b) const;
  Item ItemAt(std::int32_t n, int i) const { return {Pairs(n)[i], Prefixes(n)[i]}; }

  std::int32_t NewNode(std::int32_t previous, std::int32_t next, std::uint8_t type);
  // The first position (from 1) whose key is not below the item's; 0 for an empty node.
  int LowerBound(std::int32_t n, const Item& item) const;
  // Puts the entry at position i (from 1), moving the later ones and the trailing pointer.
  void InsertAt(std::int32_t n, int i, std::int32_t pointer, const Item& item);
  // Before every entry whose key is not below the item's; in an inner node, just before the
  // entry that leads to `before` (the trailing child when none does).
  void InsertEntry(std::int32_t n, const Item& item, std::int32_t pointer, std::int32_t before);
  // Full node a gives its lower count div 2 entries to b (empty, trailing pointer 0).
  void Split(std::int32_t a, std::int32_t b);
  void Insert(RecordNumber r, const Item& item);

  std::size_t k_;
  std::uint8_t type_;
  std::size_t cap_;
  bool string_keys_;
  std::int32_t root_ = 0;
  std::int32_t first_leaf_ = 0;
  std::int32_t last_leaf_ = 0;
  std::vector<NodeLinks> nodes_;        // by node number; 0 unused
  std::vector<std::uint64_t> prefixes_;  // cap_ per node
  std::vector<std::int32_t> pairs_;      // cap_ per node
  std::vector<std::int32_t> pointers_;   // cap_ + 1 per node
  // The pairs' keys as kept, one after another in blocks (none across two): by pair, the
  // block and the place in it, and the length.
  static constexpr int kKeyBlockBits = 18;
  static constexpr std::uint32_t kKeyBlock = std::uint32_t(1) << kKeyBlockBits;
  std::vector<std::unique_ptr<std::uint8_t[]>> key_blocks_;
  std::uint32_t key_block_used_ = kKeyBlock;
  std::vector<std::uint32_t> key_at_;
  std::vector<std::uint8_t> key_length_;
  std::vector<std::int32_t> path_;       // the nodes of one descent, root first
};

}  // namespace qb
