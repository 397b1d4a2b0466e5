// IndexFile: one index file for the length of one index operation. Open reads and checks the
// 297-byte header (layout in index_node.h); the node operations read, write, allocate, link
// and release nodes through the page pool, with the header kept in memory until WriteHeader.
//
// Damage never goes further than the check that finds it: every node read is checked for its
// number (a node page, 1 up to the first bitmap page), its type, its entry count and its
// neighbour numbers, and descents and chain walks are bounded. What fails is reported through
// the I/O error report as a READ failure naming the file and the index operation, with one of
// the error numbers below, and the program ends (ProgramAbort).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/index_node.h"
#include "store/page_pool.h"

namespace qb {

// Error numbers of damaged index files (the system's own numbers lie far below).
// The header contradicts itself or the file: key length 0, a node number of the header (root,
// first or last leaf) that is not a node page, the lowest free node number outside 1..first
// bitmap page or already in use, bitmap pages out of order or past the end of the file.
inline constexpr std::uint16_t kErrorIndexHeader = 1010;
// A node whose type is neither inner (1) nor leaf (2), or an inner node where the leaf chain
// or a level chain must go on with a leaf, or the other way round.
inline constexpr std::uint16_t kErrorNodeType = 1011;
// A node holding more entries than its capacity.
inline constexpr std::uint16_t kErrorNodeCount = 1012;
// A child, previous or next pointer that is not a node page of the file.
inline constexpr std::uint16_t kErrorNodePointer = 1013;
// A chain that loops: a walk along a level visiting more nodes than the file has node pages,
// or a descent from the root that meets a node twice.
inline constexpr std::uint16_t kErrorNodeLoop = 1014;
// A full node that cannot be split because its key length leaves room for only one entry
// (K above 245); writing the second entry would run past the entry area.
inline constexpr std::uint16_t kErrorKeyTooLong = 1015;

// An index file's header as last found sound, kept by the caller between operations on the
// file: an operation whose file still begins with exactly these bytes works on it as it is,
// without decoding or checking it again.
struct CheckedHeader {
  IndexHeader header;    // decoded; its fields equal its bytes while it is in step with the file
  bool sound = false;    // the bytes passed every check of the header (the file's length too)
  bool in_step = false;  // known to be in step: decoded or written back, and not handed out since
};

class IndexFile {
 public:
  explicit IndexFile(PagePool& pool) : pool_(pool) {}
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  // Binds the file and reads its header; `routine` names the operation in damage reports.
  // `checked` (may be null) is the header last found sound for this file: when page 0 still
  // holds its bytes, the operation goes on with it (its checks would find what they found);
  // otherwise the header is decoded into it and checked. The operation's changes to the
  // header are made in it, and WriteHeader puts it back in step with the file.
  void Open(std::string_view name, std::string_view routine, CheckedHeader* checked);
  // Binds the file with a header given as is (a new file), without checks.
  void Attach(std::string_view name, std::string_view routine, const IndexHeader& header);
  // Writes the header back (not when it is unchanged since Open read it).
  void WriteHeader();

  IndexHeader& header() { return *header_; }
  int key_length() const { return k_; }
  int capacity() const { return capacity_; }
  std::uint8_t key_type() const { return header_->key_type; }

  // Node access. The number is checked before the page is touched, the page after it is read.
  void ReadNode(std::int32_t n, std::uint8_t* destination);
  const std::uint8_t* ViewNode(std::int32_t n);  // valid until the next pool call
  // ViewNode, for a change made in place and passed to WriteNode before any other pool call
  // (ReadNode and WriteNode without the two copies).
  std::uint8_t* EditNode(std::int32_t n) { return const_cast<std::uint8_t*>(ViewNode(n)); }
  // ViewNode of a node the pool holds; nullptr (the number checked, nothing else done) when
  // the pool does not hold it.
  const std::uint8_t* ViewNodeIfHeld(std::int32_t n);
  void WriteNode(std::int32_t n, const std::uint8_t* source) { pool_.WritePage(ref_, n, source); }
  IndexNode Node(std::uint8_t* page) const { return IndexNode(page, k_); }
  IndexNode Node(const std::uint8_t* page) const {
    return IndexNode(const_cast<std::uint8_t*>(page), k_);
  }

  // The node operations of the file format.
  std::int32_t AllocateNode();
  void ReleaseNode(std::int32_t n);
  std::int32_t NewNode(std::int32_t previous, std::int32_t next, std::uint8_t type);
  void UnlinkNode(std::int32_t n);
  // The child an inner node routes the key to: the pointer at LowerBound (the trailing child
  // after the last entry, the pointer at byte 0 for an empty node). Checked.
  std::int32_t ChildFor(const IndexNode& inner, const std::uint8_t* key, std::size_t key_size);
  // Descends from node n while the node is inner; returns the first that is not (a leaf),
  // with its page as the pool holds it (valid until the next pool call).
  std::int32_t FindLeaf(std::int32_t n, const std::uint8_t* key, std::size_t key_size,
                        const std::uint8_t** page = nullptr);

  // A descent from the root meets every node at most once (the tree's height is not bounded
  // otherwise: it grows with every root split and never shrinks). Visit reports the second
  // meeting as a loop.
  void StartDescent();
  void Visit(std::int32_t n) {
    if (marks_[std::size_t(n)] == generation_) Damaged(kErrorNodeLoop);
    marks_[std::size_t(n)] = generation_;
  }

  // Number of node pages (1 .. first bitmap page - 1): the bound of every chain walk.
  std::int32_t node_pages() const { return header_->first_bitmap - 1; }
  void CheckNodeNumber(std::int32_t n) {
    if (n < 1 || n >= header_->first_bitmap) Damaged(kErrorNodePointer);
  }
  // A node split needs room for two entries.
  void CheckSplit() {
    if (capacity_ < 2) Damaged(kErrorKeyTooLong);
  }
  [[noreturn]] void Damaged(std::uint16_t error);

 private:
  void Bind(std::string_view name);
  void CheckHeader();
  void CheckPage(const std::uint8_t* page);

  PagePool& pool_;
  std::string_view name_;
  PagePool::FileRef ref_;  // name_ as the pool knows it
  // References taken lately (each lasts as long as the pool), by where the caller's name lies;
  // a slot counts only when its name is the one given.
  struct Bound {
    std::string name;
    PagePool::FileRef ref;
    bool taken = false;
  };
  static constexpr std::size_t kBound = 32;
  Bound bound_[kBound];
  std::string_view routine_;
  CheckedHeader* checked_ = nullptr;  // the caller's header last found sound
  bool opened_ = false;               // the header was read from the file (not given)
  IndexHeader own_header_;            // the header without a caller's (a new file)
  IndexHeader* header_ = &own_header_;
  int k_ = 1;
  int capacity_ = 0;
  std::uint8_t scratch_[kIndexPageSize] = {};
  std::vector<std::uint32_t> marks_;  // by node number: the descent that last met the node
  std::uint32_t generation_ = 0;
};

// A new index file with an empty root (node 1) leading to one empty leaf (node 2), replacing
// any file of that name: four pages, header, root, leaf and bitmap.
void CreateIndexFile(PagePool& pool, std::string_view name, std::uint8_t key_length,
                     std::uint8_t key_type);

}  // namespace qb
