#include "cards/card_file_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>

#include "cards/card_indexes.h"
#include "platform/pc_charset.h"
#include "store/bitmap.h"
#include "store/change_journal.h"
#include "store/byte_order.h"
#include "store/data_file.h"
#include "store/index_key.h"
#include "store/index_node.h"
#include "store/store_header.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

// Pages count from 0: the header is page 0, and page n starts at byte n * 512, so page 3 starts at
// byte 1536.
constexpr std::int64_t kPage = 512;
// Lines reported per file before the rest are only counted.
constexpr int kLinesPerFile = 40;

// A file read as the check asks for its bytes, a block at a time, so that a file of any size
// is checked in bounded memory. What At gives lasts until its next call.
class FileBytes {
 public:
  // `block`: how much to read at once (large for a file read in order, a page for one read
  // here and there).
  explicit FileBytes(std::size_t block) : block_(block) {}
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Open(const fs::path& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    size_ = end < 0 ? 0 : std::int64_t(end);
    return true;
  }
  std::int64_t size() const { return size_; }

  // The n bytes from offset; REQUIRES offset + n <= size(). Bytes that cannot be read are zero.
  const std::uint8_t* At(std::int64_t offset, std::size_t n) {
    if (at_ >= 0 && offset >= at_ && offset + std::int64_t(n) <= at_ + std::int64_t(bytes_.size()))
      return bytes_.data() + (offset - at_);
    const std::size_t want = std::size_t(std::min<std::int64_t>(std::max(n, block_), size_ - offset));
    bytes_.assign(want, 0);
    std::size_t got = 0;
    while (got < want) {
      const ssize_t r = ::pread(fd_, bytes_.data() + got, want - got, off_t(offset + std::int64_t(got)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += std::size_t(r);
    }
    at_ = offset;
    return bytes_.data();
  }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::size_t block_;
  std::vector<std::uint8_t> bytes_;
  std::int64_t at_ = -1;
};

constexpr std::size_t kReadInOrder = 1 << 16;

// A key as a message shows it: a string in quotes, a byte as its number.
std::string ShowKey(const std::uint8_t* key, std::size_t size, std::uint8_t type) {
  // A byte key of size 0 shows as 0, so nothing is read through an empty span.
  if (type == kByteKey) return std::to_string(size ? key[0] : 0);
  return "\"" + PcToUtf8(KeyText(key, size)) + "\"";
}

// The problems of one file, the lines past kLinesPerFile only counted.
class FileProblems {
 public:
  // Keeps a reference to `out`, which must outlive this object because the destructor still
  // appends to it.
  FileProblems(std::vector<CardFileProblem>& out, std::string file) : out_(out), file_(std::move(file)) {}
  // The closing line is written when the collector goes out of scope, so callers give each file
  // its own block or loop pass to keep that line directly after the file's others. With 45
  // problems the file gets 40 lines and then "and 5 more problems like these".
  ~FileProblems() {
    if (more_ > 0) out_.push_back({file_, "and " + std::to_string(more_) + " more problems like these"});
  }
  void Add(std::string text) {
    // Counts the problems past the limit too, so comparing count() before and after a step tells
    // whether the step found anything even when no line was written.
    ++count_;
    if (lines_ < kLinesPerFile) {
      out_.push_back({file_, std::move(text)});
      ++lines_;
    } else {
      ++more_;
    }
  }
  int count() const { return count_; }

 private:
  std::vector<CardFileProblem>& out_;
  std::string file_;
  int lines_ = 0, more_ = 0, count_ = 0;
};

// The allocation bitmap of pages first..last of a file's bytes.
struct Bitmap {
  std::vector<std::uint8_t> bits;
  std::int64_t numbers = 0;  // how many numbers it covers
  Bitmap() = default;
  Bitmap(const std::uint8_t* from, std::int64_t count)
      : bits(from, from + (count + 7) / 8), numbers(count) {}
  bool Get(std::int64_t n) const {
    if (n < 1 || n > numbers) return false;
    const std::int64_t i = n - 1;
    return (bits[std::size_t(i / 8)] >> (7 - i % 8)) & 1;
  }
};

// The shape a header and the file's length give; `usable` false when the pages cannot be
// found from it.
struct Shape {
  // Becomes true only at the end of CheckCommon, once the bitmap pages are known to lie inside the
  // file. Until then `bitmap` covers no numbers.
  bool usable = false;
  std::int64_t pages = 0;
  std::int32_t first_bitmap = 0, last_bitmap = 0, lowest_free = 0;
  Bitmap bitmap;
};

// The checks data and index files share: whole pages, version text, kind, bitmap last.
Shape CheckCommon(FileBytes& bytes, std::uint8_t kind, std::int64_t least_pages, FileProblems& p) {
  Shape s;
  if (bytes.size() % kPage != 0)
    p.Add("is " + std::to_string(bytes.size()) + " bytes long, not a whole number of 512-byte pages");
  s.pages = bytes.size() / kPage;
  if (s.pages < least_pages) {
    p.Add("is too short to hold a header and a bitmap (" + std::to_string(s.pages) + " pages)");
    return s;
  }
  std::array<std::uint8_t, kPage> header;
  std::copy_n(bytes.At(0, kPage), kPage, header.begin());
  const std::uint8_t* h = header.data();
  if (h[kHeaderVersionOffset] != 6 ||
      std::string_view(reinterpret_cast<const char*>(h + kHeaderVersionOffset + 1), 6) != kVersionText)
    p.Add("the header's version text is not VER1.7");
  if (h[kHeaderKindOffset] != kind)
    p.Add("the header's file kind is " + std::to_string(h[kHeaderKindOffset]) + ", not " +
          (kind == kKindDataFile ? "1 (a data file)" : "0 (an index file)"));
  s.first_bitmap = GetI32(h + kHeaderFirstBitmapOffset);
  s.last_bitmap = GetI32(h + kHeaderLastBitmapOffset);
  s.lowest_free = GetI32(h + kHeaderLowestFreeOffset);
  if (s.first_bitmap < 1 || s.last_bitmap < s.first_bitmap) {
    p.Add("the header's bitmap pages " + std::to_string(s.first_bitmap) + ".." + std::to_string(s.last_bitmap) +
          " are out of order");
    return s;
  }
  if (s.last_bitmap >= s.pages) {
    p.Add("the header's bitmap ends at page " + std::to_string(s.last_bitmap) + ", past the end of the file (" +
          std::to_string(s.pages) + " pages)");
    return s;
  }
  if (s.last_bitmap + 1 != s.pages)
    p.Add("is " + std::to_string(s.pages) + " pages long, but its bitmap (the last pages) ends at page " +
          std::to_string(s.last_bitmap));
  const std::int64_t bitmap_pages = std::int64_t(s.last_bitmap) - s.first_bitmap + 1;
  s.bitmap = Bitmap(bytes.At(s.first_bitmap * kPage, std::size_t(bitmap_pages * kPage)),
                    bitmap_pages * kBitsPerBitmapPage);
  s.usable = true;
  return s;
}

// Lowest free number: the smallest number whose bit is clear.
void CheckLowestFree(const Shape& s, FileProblems& p, const char* what) {
  // With numbers 1 to 3 set and 4 clear the result is 4. When every bit is set the loop ends one
  // past the last number the bitmap covers, and that is the value the header is expected to hold.
  std::int64_t n = 1;
  while (n <= s.bitmap.numbers && s.bitmap.Get(n)) ++n;
  if (n != s.lowest_free)
    p.Add("the header's lowest free " + std::string(what) + " number is " + std::to_string(s.lowest_free) +
          ", the bitmap gives " + std::to_string(n));
}

struct DataFile {
  bool usable = false;
  std::int32_t length = 0, per_page = 1, pages_per_record = 1;
  std::int64_t capacity = 0;  // record numbers the data pages hold
  std::int32_t count = 0;     // record numbers in use
  std::vector<bool> used;     // by record number, 0..capacity

  // The record's bytes, read through `bytes` (valid until its next read).
  const std::uint8_t* Record(FileBytes& bytes, RecordNumber r) const {
    const std::int64_t page = length < kPage ? (r - 1) / per_page + 1 : std::int64_t(r - 1) * pages_per_record + 1;
    const std::int64_t at = page * kPage + (length < kPage ? ((r - 1) % per_page) * length : 0);
    return bytes.At(at, std::size_t(length));
  }
  // Calls visit(r) for each record number in use, in order.
  template <typename Visit>
  void ForEachInUse(Visit visit) const {
    for (std::int64_t n = 1; n <= capacity; ++n)
      if (used[std::size_t(n)]) visit(RecordNumber(n));
  }
};

DataFile CheckDataFile(FileBytes& bytes, std::int32_t length, FileProblems& p) {
  DataFile d;
  Shape s = CheckCommon(bytes, kKindDataFile, 2, p);
  if (!s.usable && s.pages < 2) return d;
  std::array<std::uint8_t, kPage> header;
  std::copy_n(bytes.At(0, kPage), kPage, header.begin());
  const std::uint8_t* h = header.data();
  const std::int32_t stored_length = GetU16(h + kDataRecordLengthOffset);
  if (stored_length != length) {
    p.Add("the header's record length is " + std::to_string(stored_length) + ", not " + std::to_string(length));
    return d;
  }
  d.length = length;
  d.per_page = length < kPage ? int(kPage / length) : 1;
  d.pages_per_record = length < kPage ? 1 : int((length - 1) / kPage + 1);
  const int stored_per = GetU16(h + kDataPerPageOffset), stored_ppr = GetU16(h + kDataPagesPerRecordOffset);
  const int want_per = length < kPage ? d.per_page : d.pages_per_record;
  if (stored_per != want_per || stored_ppr != d.pages_per_record)
    p.Add("the header's layout fields (" + std::to_string(stored_per) + ", " + std::to_string(stored_ppr) +
          ") do not fit its record length");
  if (!s.usable) return d;
  const std::int64_t data_pages = s.first_bitmap - 1;
  d.capacity = length < kPage ? data_pages * d.per_page : data_pages / d.pages_per_record;
  d.used.assign(std::size_t(d.capacity + 1), false);
  std::int64_t past = 0, first_past = 0;
  RecordNumber highest = 0;
  for (std::int64_t n = 1; n <= s.bitmap.numbers; ++n) {
    if (!s.bitmap.Get(n)) continue;
    if (n > d.capacity) {
      if (past++ == 0) first_past = n;
      continue;
    }
    d.used[std::size_t(n)] = true;
    ++d.count;
    highest = RecordNumber(n);
  }
  if (past > 0)
    p.Add("its bitmap marks " + std::to_string(past) + " record numbers past the data pages in use (from " +
          std::to_string(first_past) + ")");
  const RecordNumber stored_last = GetI32(h + kDataLastRecordOffset);
  if (stored_last != highest)
    p.Add("the header's last record number is " + std::to_string(stored_last) + ", the bitmap gives " +
          std::to_string(highest));
  CheckLowestFree(s, p, "record");
  d.usable = true;
  return d;
}

// The counted strings of a card with their names and capacities.
struct MemberSpan {
  const char* name;
  std::size_t offset;
  std::size_t capacity;
};
constexpr MemberSpan kMembers[] = {
    {"first name", 0, 25},   {"last name", 26, 25}, {"company", 52, 35}, {"address 1", 88, 35},
    {"address 2", 124, 35},  {"city", 160, 20},     {"state", 181, 2},   {"zip code", 184, 10},
    {"phone", 195, 14},      {"note 1", 210, 47},   {"note 2", 258, 47}, {"note 3", 306, 47},
    {"code", 354, 1}};
// Follows the code member, whose length byte and one character take bytes 354 and 355.
constexpr std::size_t kTagOffset = 356;

std::string NameOf(const CardRecord& c) {
  std::string name = PcToUtf8(c.LastName.view());
  if (!c.FirstName.empty()) name += ", " + PcToUtf8(c.FirstName.view());
  return name;
}

// Told each (record, key) pair of an index's leaves, in leaf order; the key lasts for the call.
using PairVisit = std::function<void(RecordNumber record, const std::uint8_t* key)>;

// The header's fields against what the index should be; false when its tree cannot be walked.
bool CheckIndexHeader(const IndexHeader& h, const CardIndexInfo& info, std::int32_t nodes, FileProblems& p) {
  if (h.key_length != info.key_length) {
    p.Add("the header's key length is " + std::to_string(h.key_length) + ", not " + std::to_string(info.key_length));
    return false;
  }
  if (h.key_type != info.key_type)
    p.Add("the header's key type is " + std::to_string(h.key_type) + ", not " + std::to_string(info.key_type));
  auto node_page = [&](std::int32_t n) { return n >= 1 && n <= nodes; };
  for (auto [what, n] : {std::pair{"root", h.root}, {"first leaf", h.first_leaf}, {"last leaf", h.last_leaf}})
    if (!node_page(n)) p.Add(std::string("the header's ") + what + " node " + std::to_string(n) + " is not a node page");
  return node_page(h.root);
}

// One walk of an index's tree from its root, then the checks of what the walk found: the
// levels' chains and the bitmap. Node pages are 1..nodes of the file's bytes.
class TreeCheck {
 public:
  TreeCheck(FileBytes& bytes, const CardIndexInfo& info, std::int32_t nodes, FileProblems& p)
      : bytes_(bytes), info_(info), k_(info.key_length), capacity_(NodeCapacity(k_)), nodes_(nodes), p_(p),
        reached_(std::size_t(nodes + 1), false) {}

  // Visits every node reachable from the root, depth first in key order, and checks each;
  // each leaf's pairs go to `pair`.
  void Walk(std::int32_t root, const PairVisit& pair);
  // Leaf depth's kind, and the chains of every level in tree order.
  void CheckLevels(const IndexHeader& h) const;
  // The bitmap marks exactly the nodes of the tree.
  void CheckBitmap(const Bitmap& bitmap) const;

 private:
  struct Visit {
    std::int32_t n;
    int depth;
    // Keys under the node are not below low nor above high (empty: no bound); copies, as the
    // parent's page is not kept.
    std::basic_string<std::uint8_t> low, high;
  };

  IndexNode Node(std::int32_t n) const {
    return IndexNode(const_cast<std::uint8_t*>(bytes_.At(n * kPage, kPage)), k_);
  }
  int Order(const std::uint8_t* a, const std::uint8_t* b) const { return KeyOrder(a, k_, b, k_, info_.key_type); }
  bool IsNodePage(std::int32_t n) const { return n >= 1 && n <= nodes_; }

  // Marks the node reached and adds it to its level; false when it was reached before.
  bool Reach(const Visit& v, const std::string& at);
  // The node's type and count; false when its entries cannot be read.
  bool CheckShape(IndexNode nd, const std::string& at);
  // The keys ascend and lie within the bounds the parent gives.
  void CheckKeys(const Visit& v, IndexNode nd, const std::string& at);
  // A leaf: its depth, and its pairs taken.
  void TakeLeaf(const Visit& v, IndexNode nd, const std::string& at, const PairVisit& pair);
  // An inner node: its children checked and put on the stack, first child on top.
  void PushChildren(const Visit& v, IndexNode nd, const std::string& at, std::vector<Visit>& stack);

  FileBytes& bytes_;
  const CardIndexInfo& info_;
  const int k_, capacity_;
  const std::int32_t nodes_;
  FileProblems& p_;
  // Every node is followed at most once: a second way to it is reported and not taken.
  std::vector<bool> reached_;
  std::vector<std::vector<std::int32_t>> levels_;  // by depth, the nodes in tree order
  int leaf_depth_ = -1;                            // the depth of the first leaf found
};

void TreeCheck::Walk(std::int32_t root, const PairVisit& pair) {
  std::vector<Visit> stack{{root, 0, {}, {}}};
  while (!stack.empty()) {
    Visit v = std::move(stack.back());
    stack.pop_back();
    const std::string at = "node " + std::to_string(v.n);
    if (!Reach(v, at)) continue;
    IndexNode nd = Node(v.n);
    if (!CheckShape(nd, at)) continue;
    CheckKeys(v, nd, at);
    if (nd.is_leaf()) TakeLeaf(v, nd, at, pair);
    else PushChildren(v, nd, at, stack);
  }
}

bool TreeCheck::Reach(const Visit& v, const std::string& at) {
  if (reached_[std::size_t(v.n)]) {
    p_.Add(at + " is reached twice in the tree");
    return false;
  }
  reached_[std::size_t(v.n)] = true;
  if (levels_.size() <= std::size_t(v.depth)) levels_.resize(std::size_t(v.depth) + 1);
  levels_[std::size_t(v.depth)].push_back(v.n);
  return true;
}

bool TreeCheck::CheckShape(IndexNode nd, const std::string& at) {
  if (!nd.is_inner() && !nd.is_leaf()) {
    p_.Add(at + " has type " + std::to_string(nd.type()) + ", neither inner (1) nor leaf (2)");
    return false;
  }
  if (nd.count() > capacity_) {
    p_.Add(at + " holds " + std::to_string(nd.count()) + " entries, more than its capacity of " +
           std::to_string(capacity_));
    return false;
  }
  return true;
}

void TreeCheck::CheckKeys(const Visit& v, IndexNode nd, const std::string& at) {
  for (int i = 1; i <= nd.count(); ++i) {
    const std::uint8_t* key = nd.key(i);
    if (i > 1 && Order(nd.key(i - 1), key) > 0)
      p_.Add(at + ": key " + std::to_string(i) + " is below the key before it");
    if ((!v.low.empty() && Order(key, v.low.data()) < 0) || (!v.high.empty() && Order(key, v.high.data()) > 0))
      p_.Add(at + ": key " + std::to_string(i) + " " + ShowKey(key, std::size_t(k_), info_.key_type) +
             " lies outside the keys its parent gives it");
  }
}

void TreeCheck::TakeLeaf(const Visit& v, IndexNode nd, const std::string& at, const PairVisit& pair) {
  if (leaf_depth_ < 0) leaf_depth_ = v.depth;
  if (v.depth != leaf_depth_) p_.Add(at + " is a leaf at another depth than the other leaves");
  for (int i = 1; i <= nd.count(); ++i) pair(nd.pointer(i), nd.key(i));
}

void TreeCheck::PushChildren(const Visit& v, IndexNode nd, const std::string& at, std::vector<Visit>& stack) {
  // Entry i leads to keys up to its key; the trailing child to the rest.
  std::vector<Visit> children;
  std::basic_string<std::uint8_t> low = v.low;
  for (int i = 1; i <= nd.count(); ++i) {
    std::basic_string<std::uint8_t> key(nd.key(i), std::size_t(k_));
    children.push_back({nd.pointer(i), v.depth + 1, low, key});
    low = std::move(key);
  }
  if (nd.pointer(nd.count() + 1) != 0) children.push_back({nd.pointer(nd.count() + 1), v.depth + 1, low, v.high});
  if (children.empty()) p_.Add(at + " is an inner node without children");
  bool fine = true;
  for (const Visit& c : children)
    if (!IsNodePage(c.n)) {
      p_.Add(at + " points to " + std::to_string(c.n) + ", which is not a node page");
      fine = false;
    }
  if (!fine) return;
  for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
}

void TreeCheck::CheckLevels(const IndexHeader& h) const {
  for (std::size_t d = 0; d < levels_.size(); ++d) {
    const auto& level = levels_[d];
    const bool leaves = int(d) == leaf_depth_;
    for (std::size_t i = 0; i < level.size(); ++i) {
      IndexNode nd = Node(level[i]);
      if (leaves && !nd.is_leaf()) p_.Add("node " + std::to_string(level[i]) + " is an inner node on the leaf level");
      const std::int32_t want_prev = i == 0 ? 0 : level[i - 1];
      const std::int32_t want_next = i + 1 == level.size() ? 0 : level[i + 1];
      if (nd.prev() != want_prev || nd.next() != want_next) {
        p_.Add("node " + std::to_string(level[i]) + "'s chain (previous " + std::to_string(nd.prev()) + ", next " +
               std::to_string(nd.next()) + ") is not its level's order (previous " + std::to_string(want_prev) +
               ", next " + std::to_string(want_next) + ")");
      }
    }
    if (leaves && !level.empty() && (h.first_leaf != level.front() || h.last_leaf != level.back()))
      p_.Add("the header's first and last leaf (" + std::to_string(h.first_leaf) + ", " + std::to_string(h.last_leaf) +
             ") are not the tree's (" + std::to_string(level.front()) + ", " + std::to_string(level.back()) + ")");
  }
}

void TreeCheck::CheckBitmap(const Bitmap& bitmap) const {
  std::int64_t stray = 0, first_stray = 0;
  for (std::int32_t n = 1; n <= nodes_; ++n) {
    const bool used = bitmap.Get(n);
    if (reached_[std::size_t(n)] && !used)
      p_.Add("node " + std::to_string(n) + " is in the tree but free in the bitmap");
    if (!reached_[std::size_t(n)] && used && stray++ == 0) first_stray = n;
  }
  for (std::int64_t n = nodes_ + 1; n <= bitmap.numbers; ++n)
    if (bitmap.Get(n) && stray++ == 0) first_stray = n;
  if (stray > 0)
    p_.Add(std::to_string(stray) + " nodes marked in use are not in the tree (the first is " +
           std::to_string(first_stray) + ")");
}

// The index checked on its own, its pairs told to `pair` as they are found; true when it is sound.
bool CheckIndex(FileBytes& bytes, const CardIndexInfo& info, FileProblems& p, const PairVisit& pair) {
  const int before = p.count();
  Shape s = CheckCommon(bytes, kKindIndexFile, 3, p);
  if (!s.usable) return false;
  IndexHeader h;
  h.Decode(bytes.At(0, kPage));
  const std::int32_t nodes = s.first_bitmap - 1;  // node pages 1..nodes
  if (!CheckIndexHeader(h, info, nodes, p)) return false;
  TreeCheck tree(bytes, info, nodes, p);
  tree.Walk(h.root, pair);
  tree.CheckLevels(h);
  tree.CheckBitmap(s.bitmap);
  CheckLowestFree(s, p, "node");
  return p.count() == before;
}

// The pairs of an index as a sum that does not depend on their order: equal sums (and
// counts) of the cards' keys and of the index's pairs mean one key per card, each the card's
// own. A key counts by what KeyOrder compares: a string's characters, a number's bytes
// without the zeros that end it.
struct PairSum {
  std::uint64_t a = 0, b = 0;
  std::int64_t count = 0;

  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
  }
  void Add(RecordNumber r, const std::uint8_t* key, std::size_t size, std::uint8_t type) {
    std::string_view bytes;
    if (type == kKeyString || type == kKeyString2) {
      bytes = KeyText(key, size);
    } else {
      while (size > 0 && key[size - 1] == 0) --size;
      bytes = {reinterpret_cast<const char*>(key), size};
    }
    const std::uint64_t h = std::hash<std::string_view>{}(bytes);
    a += Mix(h ^ (std::uint64_t(std::uint32_t(r)) << 32));
    b += Mix(h + 0x9e3779b97f4a7c15ull * std::uint64_t(std::uint32_t(r)) + 1);
    ++count;
  }
  bool operator==(const PairSum&) const = default;
};

// True when the bytes hold a card that looks whole: lengths within capacity, a tag mark of 0
// or 1, and not all zero.
bool LooksLikeCard(const std::uint8_t* r) {
  for (const MemberSpan& m : kMembers)
    if (r[m.offset] > m.capacity) return false;
  if (r[kTagOffset] > 1) return false;
  return std::any_of(r, r + kCardRecordSize, [](std::uint8_t b) { return b != 0; });
}

}  // namespace

CardFileCheckResult CardFileCheck::Run(const Progress& progress) const {
  CardFileCheckResult result;
  auto& problems = result.problems;
  const fs::path dir(folder_);

  // A change the journal holds complete is not yet wholly in the files: what follows may be
  // its part that is not.
  if (journal_is_left && JournalHoldsChange((dir / kJournalName).string()))
    problems.push_back({std::string(kJournalName), "a change was left unfinished; the next change completes it"});

  // card.dat and its cards.
  DataFile data;
  FileBytes card_bytes(kReadInOrder);
  const bool have_cards = card_bytes.Open(dir / kCardDataFile);
  {
    FileProblems p(problems, std::string(kCardDataFile));
    if (!have_cards) {
      p.Add("is missing");
    } else {
      data = CheckDataFile(card_bytes, kCardRecordSize, p);
      if (data.usable) {
        result.cards = data.count;
        data.ForEachInUse([&](RecordNumber r) {
          const std::uint8_t* rec = data.Record(card_bytes, r);
          for (const MemberSpan& m : kMembers)
            if (rec[m.offset] > m.capacity)
              p.Add("card " + std::to_string(r) + ": the " + m.name + "'s length is " + std::to_string(rec[m.offset]) +
                    ", more than its " + std::to_string(m.capacity) + " characters");
          if (rec[kTagOffset] > 1)
            p.Add("card " + std::to_string(r) + ": the tag mark is " + std::to_string(rec[kTagOffset]) + ", not 0 or 1");
        });
      }
    }
    result.data_file_sound = p.count() == 0;
  }
  {
    FileProblems p(problems, std::string(kNotePadFile));
    FileBytes pad(kReadInOrder);
    if (!pad.Open(dir / kNotePadFile)) {
      p.Add("is missing");
    } else {
      CheckDataFile(pad, kNotePadRecordLength, p);
    }
    result.notepad_sound = p.count() == 0;
  }

  // The cards' keys, summed by index in one reading of card.dat.
  std::array<PairSum, kCardIndexes.size()> card_sums;
  if (data.usable) {
    data.ForEachInUse([&](RecordNumber r) {
      const CardRecord card = CardRecord::FromBytes(data.Record(card_bytes, r));
      for (std::size_t i = 0; i < kCardIndexes.size(); ++i) {
        const std::span<const std::uint8_t> key = KeyOf(card, kCardIndexes[i].index);
        card_sums[i].Add(r, key.data(), key.size(), kCardIndexes[i].key_type);
      }
    });
  }

  // Each index, then its keys against the cards: when the sums differ, pair by pair.
  result.indexes_sound = true;
  FileBytes card_here_and_there{std::size_t(kCardRecordSize)};
  if (have_cards) card_here_and_there.Open(dir / kCardDataFile);
  auto card_at = [&](RecordNumber r) { return CardRecord::FromBytes(data.Record(card_here_and_there, r)); };
  const std::int64_t total = std::int64_t(kCardIndexes.size());
  std::int64_t done = 0;
  for (std::size_t i = 0; i < kCardIndexes.size(); ++i) {
    const CardIndexInfo& info = kCardIndexes[i];
    if (progress) progress(done++, total);
    FileProblems p(problems, std::string(info.file));
    FileBytes bytes(std::size_t{kPage});
    if (!bytes.Open(dir / info.file)) {
      p.Add("is missing");
      result.indexes_sound = false;
      continue;
    }
    PairSum sum;
    const bool sound =
        CheckIndex(bytes, info, p, [&](RecordNumber r, const std::uint8_t* key) { sum.Add(r, key, info.key_length, info.key_type); });
    if (!sound) result.indexes_sound = false;
    if (!data.usable || !sound || sum == card_sums[i]) continue;
    const int before = p.count();
    std::vector<std::uint16_t> keys(std::size_t(data.capacity + 1), 0);
    std::vector<CardFileProblem> again;
    FileProblems walked(again, "");
    CheckIndex(bytes, info, walked, [&](RecordNumber record, const std::uint8_t* key) {
      const std::string shown = ShowKey(key, info.key_length, info.key_type);
      if (record < 1 || record > data.capacity || !data.used[std::size_t(record)]) {
        p.Add("key " + shown + " for record " + std::to_string(record) + ", which holds no card");
        return;
      }
      std::uint16_t& n = keys[std::size_t(record)];
      if (n < UINT16_MAX) ++n;
      const CardRecord card = card_at(record);
      std::span<const std::uint8_t> want = KeyOf(card, info.index);
      if (KeyOrder(key, info.key_length, want.data(), want.size(), info.key_type) != 0)
        p.Add("key " + shown + " for card " + std::to_string(record) + " (" + NameOf(card) + "), which holds " +
              ShowKey(want.data(), want.size(), info.key_type));
    });
    data.ForEachInUse([&](RecordNumber r) {
      const std::int32_t n = keys[std::size_t(r)];
      if (n == 0) p.Add("no key for card " + std::to_string(r) + " (" + NameOf(card_at(r)) + ")");
      if (n > 1) p.Add(std::to_string(n) + " keys for card " + std::to_string(r) + " (" + NameOf(card_at(r)) + ")");
    });
    if (p.count() != before) result.indexes_sound = false;
  }
  if (progress) progress(total, total);
  return result;
}

RecoveredCards CardFileCheck::RecoverCards(const std::function<void(const CardRecord&)>& each) const {
  RecoveredCards out;
  FileBytes bytes(kReadInOrder);
  if (!bytes.Open(fs::path(folder_) / kCardDataFile)) return out;
  std::vector<CardFileProblem> ignored;
  DataFile data;
  {
    FileProblems p(ignored, "");
    data = CheckDataFile(bytes, kCardRecordSize, p);
  }
  auto take = [&](const std::uint8_t* rec) {
    if (LooksLikeCard(rec)) {
      ++out.cards;
      each(CardRecord::FromBytes(rec));
    } else {
      ++out.slots_unreadable;
    }
  };
  if (data.usable) {
    data.ForEachInUse([&](RecordNumber r) { take(data.Record(bytes, r)); });
    return out;
  }
  // Header or bitmap not to be trusted: one card per page from page 1 (a record of 357
  // bytes fills a page). The bitmap is looked for where the header says or on the last page;
  // it is used when every number it marks is a page holding a whole card and it marks nothing
  // past them. Without one, every page holding a whole card is taken (cards deleted earlier
  // may then come back: nothing readable is lost).
  const std::int64_t pages = bytes.size() / kPage;
  auto page = [&](std::int64_t n) { return bytes.At(n * kPage, kPage); };
  auto bitmap_at = [&](std::int64_t first, std::int64_t last) {
    return Bitmap(bytes.At(first * kPage, std::size_t((last - first + 1) * kPage)), (last - first + 1) * kBitsPerBitmapPage);
  };
  auto bitmap_fits = [&](std::int64_t first, std::int64_t last) {
    if (first < 1 || last < first || last >= pages) return false;
    const Bitmap bm = bitmap_at(first, last);
    for (std::int64_t n = 1; n <= bm.numbers; ++n)
      if (bm.Get(n) && (n >= first || !LooksLikeCard(page(n)))) return false;
    return true;
  };
  std::int64_t first = pages > 0 ? GetI32(page(0) + kHeaderFirstBitmapOffset) : 0;
  std::int64_t last = pages > 0 ? GetI32(page(0) + kHeaderLastBitmapOffset) : 0;
  if (!bitmap_fits(first, last)) first = last = pages - 1;
  if (pages >= 2 && bitmap_fits(first, last)) {
    const Bitmap bm = bitmap_at(first, last);
    for (std::int64_t n = 1; n < first; ++n)
      if (bm.Get(n)) take(page(n));
    return out;
  }
  out.bitmap_lost = true;
  for (std::int64_t n = 1; n < pages; ++n) {
    const std::uint8_t* rec = page(n);
    if (std::any_of(rec, rec + kCardRecordSize, [](std::uint8_t x) { return x != 0; })) take(rec);
  }
  return out;
}

}  // namespace qb
