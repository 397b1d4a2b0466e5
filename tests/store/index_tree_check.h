// A checker of an index file's whole tree, for the model and damage tests: reads every node
// through the store's page pool and tests the invariants the index operations keep.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/byte_order.h"
#include "store/index_key.h"
#include "store/index_node.h"
#include "store/record_store.h"
#include "support/record_store_parts.h"

namespace qb::test {

struct LeafEntry {
  RecordNumber record;
  std::vector<std::uint8_t> key;  // K bytes as stored
};

struct TreeCheck {
  std::vector<LeafEntry> entries;  // the leaf chain, first to last
  int height = 0;
  int nodes = 0;
};

// Checks, failing the current test with a message on the first fault found:
// - the header: kind 0, the key length and type given, root and leaves among the nodes;
// - every level, from the root down: the children named by the level above (entries, then the
//   trailing child of its rightmost node) form a chain linked by previous and next in that
//   order, all of one type; only the rightmost inner node of a level has a trailing child;
//   every node but the last of its level holds an entry; counts within capacity; zero bytes
//   after the entries;
// - inner keys: each equals the largest key under its child (in value: bytes after a string
//   key's length may differ, as equal keys may);
// - the leaves: the chain from the header's first to its last leaf, keys in ascending order;
// - the bitmap: a number's bit is set exactly when it is a node of the tree; the lowest free
//   number is the smallest clear one; nothing lies beyond the last bitmap page.
inline ::testing::AssertionResult CheckTree(RecordStore& store, const std::string& name, int k,
                                            std::uint8_t type, TreeCheck* out = nullptr) {
  auto fail = [&](const std::string& what) {
    return ::testing::AssertionFailure() << name << ": " << what;
  };
  std::array<std::uint8_t, 512> hp{};
  PoolOf(store).ReadHeader(name, hp.data(), 297);
  IndexHeader h;
  h.Decode(hp.data());
  if (h.kind != 0) return fail("file kind is not 0");
  if (h.key_length != k) return fail("key length changed");
  if (h.key_type != type) return fail("key type changed");
  if (h.first_bitmap < 3 || h.last_bitmap < h.first_bitmap) return fail("bitmap pages out of order");
  const int capacity = NodeCapacity(k);
  const int e = k + 4;
  std::set<std::int32_t> reachable;
  auto read = [&](std::int32_t n, std::array<std::uint8_t, 512>& page) {
    PoolOf(store).ReadPage(name, n, page.data());
  };

  std::vector<std::int32_t> level = {h.root};
  TreeCheck result;
  std::vector<std::uint8_t> last_key;
  for (;;) {
    ++result.height;
    std::vector<std::int32_t> children;
    std::uint8_t level_type = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
      std::int32_t n = level[i];
      if (n < 1 || n >= h.first_bitmap) return fail("node number " + std::to_string(n) + " not a node page");
      if (!reachable.insert(n).second) return fail("node " + std::to_string(n) + " reached twice");
      std::array<std::uint8_t, 512> page{};
      read(n, page);
      IndexNode node(page.data(), k);
      std::string at = "node " + std::to_string(n) + ": ";
      if (i == 0) level_type = node.type();
      if (node.type() != level_type) return fail(at + "type differs from its level");
      if (!node.is_inner() && !node.is_leaf()) return fail(at + "unknown type");
      if (level.size() == 1 && result.height == 1 && !node.is_inner()) return fail("root is not inner");
      if (node.prev() != (i == 0 ? 0 : level[i - 1])) return fail(at + "previous link wrong");
      if (node.next() != (i + 1 == level.size() ? 0 : level[i + 1])) return fail(at + "next link wrong");
      const int c = node.count();
      if (c > capacity) return fail(at + "count above capacity");
      if (c == 0 && i + 1 != level.size()) return fail(at + "empty but not last of its level");
      std::size_t tail = std::size_t(c * e + (node.is_inner() ? 4 : 0));
      for (std::size_t b = tail; b < 502; ++b)
        if (page[b] != 0) return fail(at + "non-zero byte " + std::to_string(b) + " after the entries");
      if (node.is_inner()) {
        for (int j = 1; j <= c; ++j) {
          std::int32_t child = node.pointer(j);
          children.push_back(child);
          // The child's largest key: its last entry (a keyed child is never last of its level).
          if (child < 1 || child >= h.first_bitmap) return fail(at + "child outside the file");
          std::array<std::uint8_t, 512> cp{};
          read(child, cp);
          IndexNode cn(cp.data(), k);
          if (cn.count() == 0 || cn.count() > capacity) return fail(at + "keyed child is empty");
          if (KeyOrder(cn.key(cn.count()), std::size_t(k), node.key(j), std::size_t(k), type) != 0) {
            std::ostringstream msg;
            msg << at << "key of entry " << j << " '" << KeyText(node.key(j), std::size_t(k))
                << "' is not the largest key under child " << child << " '"
                << KeyText(cn.key(cn.count()), std::size_t(k)) << "'";
            return fail(msg.str());
          }
        }
        std::int32_t trailing = node.pointer(c + 1);
        if (i + 1 == level.size()) {
          if (trailing == 0) return fail(at + "rightmost inner node without trailing child");
          children.push_back(trailing);
        } else if (trailing != 0) {
          return fail(at + "trailing child in a node that is not rightmost");
        }
      } else {
        for (int j = 1; j <= c; ++j) {
          std::vector<std::uint8_t> key(node.key(j), node.key(j) + k);
          if (!result.entries.empty()) {
            if (KeyOrder(last_key.data(), std::size_t(k), key.data(), std::size_t(k), type) > 0)
              return fail(at + "leaf keys out of order");
          }
          last_key = key;
          result.entries.push_back({node.pointer(j), key});
        }
      }
    }
    if (level_type == kLeafNode) {
      if (h.first_leaf != level.front()) return fail("header's first leaf is not the first leaf");
      if (h.last_leaf != level.back()) return fail("header's last leaf is not the last leaf");
      break;
    }
    if (children.empty()) return fail("inner level without children");
    level = children;
  }
  result.nodes = int(reachable.size());

  // The bitmap against the nodes reached.
  const std::int32_t pages = h.last_bitmap - h.first_bitmap + 1;
  std::int32_t lowest_clear = 0;
  for (std::int32_t p = 0; p < pages; ++p) {
    std::array<std::uint8_t, 512> bp{};
    read(h.first_bitmap + p, bp);
    for (std::int32_t b = 0; b < 4096; ++b) {
      std::int32_t n = p * 4096 + b + 1;
      bool set = (bp[std::size_t(b / 8)] >> (7 - b % 8)) & 1;
      bool node = reachable.count(n) != 0;
      if (set != node) return fail("bit of number " + std::to_string(n) + (set ? " set" : " clear"));
      if (!set && lowest_clear == 0) lowest_clear = n;
    }
  }
  if (lowest_clear != h.lowest_free)
    return fail("lowest free " + std::to_string(h.lowest_free) + ", smallest clear " +
                std::to_string(lowest_clear));
  if (PoolOf(store).PageExists(name, h.last_bitmap + 1)) return fail("a page lies beyond the bitmap");
  if (out != nullptr) *out = std::move(result);
  return ::testing::AssertionSuccess();
}

}  // namespace qb::test
