#include "store/index_ops.h"

#include <algorithm>
#include <cstring>

#include "store/bitmap.h"

namespace qb {

// What the engine remembers of one index file between calls.
struct IndexEngine::Known {
  // The header last found sound.
  CheckedHeader header;
  // Record numbers that may have an entry: every number inserted since the set was made, and
  // the numbers found in the leaves then. Numbers outside 1 .. kLimit - 1 are always "may".
  bool presence_known = false;
  std::vector<std::uint64_t> presence;
  static constexpr RecordNumber kLimit = RecordNumber(1) << 24;

  bool MayHold(RecordNumber r) const {
    if (r < 1 || r >= kLimit) return true;
    std::size_t w = std::size_t(r) >> 6;
    return w < presence.size() && ((presence[w] >> (r & 63)) & 1) != 0;
  }
  void Add(RecordNumber r) {
    if (r < 1 || r >= kLimit) return;
    std::size_t w = std::size_t(r) >> 6;
    if (w >= presence.size()) presence.resize(std::max(w + 1, presence.size() * 2));
    presence[w] |= std::uint64_t(1) << (r & 63);
  }

  // Where each record number's pair lies, while `leaves_known`: by record number, the leaf
  // holding its one pair, 0 when it has none, kMany when it may have several (or lies outside
  // 1 .. kLimit - 1). Kept up to date by every change of a leaf's entries.
  static constexpr std::int32_t kMany = -1;
  bool leaves_known = false;
  std::vector<std::int32_t> leaf_of;

  std::int32_t LeafOf(RecordNumber r) const {
    if (r < 1 || r >= kLimit) return kMany;
    return std::size_t(r) < leaf_of.size() ? leaf_of[std::size_t(r)] : 0;
  }
  std::int32_t& Slot(RecordNumber r) {
    if (std::size_t(r) >= leaf_of.size()) {
      // Record numbers mostly grow one by one: an eighth more at a time keeps the growth
      // amortised without doubling the memory.
      // The size grows by a few thousand at a time within that, so that numbers one by one
      // do not resize it each time.
      const std::size_t need = std::size_t(r) + 1;
      if (need > leaf_of.capacity()) leaf_of.reserve(need + need / 8 + 1024);
      leaf_of.resize(std::min(leaf_of.capacity(), need + 4096), 0);
    }
    return leaf_of[std::size_t(r)];
  }
  // A pair of r now lies in the leaf (inserted there).
  void Placed(RecordNumber r, std::int32_t leaf) {
    if (!leaves_known) return;
    if (r < 1 || r >= kLimit) return;
    std::int32_t& slot = Slot(r);
    slot = slot == 0 ? leaf : kMany;
  }
  // r's pair moved to the leaf (a split).
  void Moved(RecordNumber r, std::int32_t leaf) {
    if (!leaves_known || r < 1 || r >= kLimit) return;
    std::int32_t& slot = Slot(r);
    if (slot != kMany) slot = leaf;
  }
  // A pair of r left the index.
  void Removed(RecordNumber r) {
    if (!leaves_known || r < 1 || r >= kLimit) return;
    std::int32_t& slot = Slot(r);
    if (slot != kMany) slot = 0;
  }
};

IndexEngine::IndexEngine(PagePool& pool, PagePool& list_pool)
    : pool_(pool), list_pool_(list_pool), file_(pool) {
  for (int i = 0; i < 8; ++i) path_.push_back(std::make_unique<Level>());
}

IndexEngine::~IndexEngine() = default;

IndexEngine::Known& IndexEngine::KnownFor(std::string_view name) {
  Recent& recent = recent_[RecentSlot(name)];
  if (recent.known != nullptr && recent.name == name) return *recent.known;
  auto it = known_.find(name);
  if (it == known_.end()) it = known_.emplace(std::string(name), std::make_unique<Known>()).first;
  recent.name.assign(name);
  recent.known = it->second.get();
  return *recent.known;
}

std::unique_ptr<IndexEngine::Known> IndexEngine::TakeKnown(std::string_view name) {
  auto it = known_.find(name);
  if (it == known_.end()) return nullptr;
  std::unique_ptr<Known> known = std::move(it->second);
  known_.erase(it);
  for (Recent& recent : recent_)
    if (recent.known == known.get()) recent.known = nullptr;
  return known;
}

void IndexEngine::Forget(std::string_view name) { TakeKnown(name); }

int IndexEngine::PairsKnown(std::string_view name, RecordNumber r) {
  if (!locate_pairs) return -1;
  const Known& known = KnownFor(name);
  if (!known.leaves_known) return -1;
  const std::int32_t leaf = known.LeafOf(r);
  return leaf == Known::kMany ? -1 : leaf == 0 ? 0 : 1;
}

RecordNumber IndexEngine::PairAfter(std::string_view name, RecordNumber r) {
  if (PairsKnown(name, r) != 1) return -1;
  Known& known = KnownFor(name);
  LoadKey({});
  Open(name, "ScanIndex", known);
  const std::int32_t leaf = known.LeafOf(r);
  if (leaf < 1 || leaf > file_.node_pages()) return -1;
  IndexNode node = file_.Node(ViewLeaf(leaf));
  const int c = node.count();
  int i = 1;
  while (i <= c && node.pointer(i) != r) ++i;
  if (i > c) return -1;
  RecordNumber after = 0;
  if (i < c) {
    after = node.pointer(i + 1);
  } else if (const std::int32_t next = node.next(); next != 0) {
    IndexNode following = file_.Node(ViewLeaf(next));
    if (following.count() == 0) return -1;
    after = following.pointer(1);
  }
  if (after != 0 && PairsKnown(name, after) != 1) return -1;
  return after;
}

void IndexEngine::LearnFile(std::string_view name) {
  if (!skip_absent_pairs && !locate_pairs) return;
  Known& known = KnownFor(name);
  if (known.presence_known) return;
  LoadKey({});
  Learn(name, "InsertKey", known);
}

void IndexEngine::AdoptKnown(IndexEngine& other, std::string_view name) {
  Forget(name);
  std::unique_ptr<Known> known = other.TakeKnown(name);
  if (known) known_.emplace(std::string(name), std::move(known));
}

void IndexEngine::LoadKey(std::span<const std::uint8_t> key) { key_source_ = key; }

void IndexEngine::Open(std::string_view name, std::string_view routine, Known& known) {
  file_.Open(name, routine, &known.header);
  current_ = &known;
  // The operation's key as K bytes, missing ones zero.
  const std::size_t k = std::size_t(file_.key_length());
  const std::size_t n = std::min(key_source_.size(), k);
  if (n != 0 && key_source_.data() != key_) std::memmove(key_, key_source_.data(), n);
  std::memset(key_ + n, 0, k - n);
  key_source_ = std::span<const std::uint8_t>(key_, k);
}

bool IndexEngine::MayHold(Known& known, std::string_view name, RecordNumber r) {
  if (!known.presence_known) Learn(name, "InsertKey", known);
  return known.MayHold(r);
}

// One pass over the node pages, in file order so that the reads are sequential, makes the
// set of present numbers for a file this engine did not create. Every page that looks like a
// leaf counts, in use or not: a number too many only costs a deletion, a number missed would
// not be safe, and every leaf of the chain is among these pages. The leaves in use (their bit
// set in the allocation bitmap) give where each pair lies, when they are exactly the leaves
// of the chain from the first leaf; otherwise that stays unknown.
void IndexEngine::Learn(std::string_view name, std::string_view routine, Known& known) {
  Open(name, routine, known);
  const int k = file_.key_length();
  const int capacity = NodeCapacity(k);
  const std::int32_t pages = file_.node_pages();
  const std::int32_t first_bitmap = file_.header().first_bitmap;
  std::vector<std::uint8_t> bitmap(std::size_t(file_.header().last_bitmap - first_bitmap + 1) * kIndexPageSize);
  pool_.PeekPages(name, first_bitmap, file_.header().last_bitmap - first_bitmap + 1, bitmap.data());
  auto in_use = [&](std::int32_t n) {
    const std::size_t bit = std::size_t(n - 1);
    return bit / 8 < bitmap.size() && ((bitmap[bit / 8] >> (7 - bit % 8)) & 1) != 0;
  };
  std::vector<std::int32_t> next(std::size_t(pages) + 1, -1);  // of leaves in use; -1: none
  known.leaf_of.clear();
  known.leaves_known = true;  // for Placed; undone below if the chain does not agree
  std::int32_t leaves = 0;
  // Peeked, not held: the pass would otherwise push every other page out of the pool.
  constexpr std::int32_t kChunk = 128;
  std::vector<std::uint8_t> chunk(std::size_t(kChunk) * kIndexPageSize);
  for (std::int32_t from = 1; from <= pages; from += kChunk) {
    const std::int32_t n_pages = std::min(kChunk, pages - from + 1);
    pool_.PeekPages(name, from, n_pages, chunk.data());
    for (std::int32_t j = 0; j < n_pages; ++j) {
      const std::uint8_t* page = chunk.data() + std::size_t(j) * kIndexPageSize;
      if (page[510] != kLeafNode) continue;
      const std::int32_t n = from + j;
      const bool live = in_use(n);
      if (live) {
        next[std::size_t(n)] = GetI32(page + 506);
        ++leaves;
      }
      const int count = std::min<int>(page[511], capacity);
      for (int i = 0; i < count; ++i) {
        const RecordNumber r = GetI32(page + (k + 4) * i);
        known.Add(r);
        if (live) known.Placed(r, n);
      }
    }
  }
  known.presence_known = true;

  // The chain from the first leaf must visit every leaf in use, each once, and no other page.
  std::int32_t n = file_.header().first_leaf, visited = 0;
  for (; n != 0 && visited <= leaves; ++visited) {
    if (n < 1 || n > pages || next[std::size_t(n)] < 0) break;
    const std::int32_t after = next[std::size_t(n)];
    next[std::size_t(n)] = -2;  // visited
    n = after;
  }
  if (n != 0 || visited != leaves) {
    known.leaves_known = false;
    known.leaf_of.clear();
    known.leaf_of.shrink_to_fit();
  }
}

// ---- Creating ----

void IndexEngine::CreateIndexFile(std::string_view name, std::uint8_t key_length,
                                  std::uint8_t key_type) {
  Forget(name);
  qb::CreateIndexFile(pool_, name, key_length, key_type);
  Known& known = KnownFor(name);
  known.presence_known = true;  // empty
  known.leaves_known = true;
}

// ---- Inserting ----

void IndexEngine::InsertKey(std::string_view name, RecordNumber r,
                            std::span<const std::uint8_t> key) {
  Known& known = KnownFor(name);
  LoadKey(key);
  // A number known to have no pair leaves nothing to delete (the deletion would only read).
  const bool absent = locate_pairs && known.leaves_known && known.LeafOf(r) == 0;
  if (r == 0 || !skip_absent_pairs || (!absent && MayHold(known, name, r))) Remove(name, known, r);
  Open(name, "InsertKey", known);
  InsertUnderRoot(r);
  file_.WriteHeader();
  known.Add(r);
}

void IndexEngine::FillNewIndex(std::string_view name, std::span<const RecordNumber> numbers,
                               const std::function<std::span<const std::uint8_t>()>& next_key) {
  if (CanBuildNewIndex(name, numbers)) {
    IndexBuilder builder(std::uint8_t(file_.key_length()), file_.key_type());
    builder.Reserve(numbers.size());
    for (RecordNumber r : numbers) builder.Add(r, next_key());
    WriteBuiltIndex(name, builder);
  } else {
    for (RecordNumber r : numbers) InsertKey(name, r, next_key());
  }
}

bool IndexEngine::CanBuildNewIndex(std::string_view name, std::span<const RecordNumber> numbers) {
  // Without both shortcuts every insertion would walk for its pair: not worth building for.
  if (!build_in_memory || (!skip_absent_pairs && !locate_pairs)) return false;
  Known& known = KnownFor(name);
  LoadKey({});
  // What the first insertion would learn of the file, learnt first.
  if (!known.presence_known) Learn(name, "InsertKey", known);
  Open(name, "InsertKey", known);
  if (!known.leaves_known) return false;
  if (std::any_of(known.presence.begin(), known.presence.end(), [](std::uint64_t w) { return w != 0; }))
    return false;
  const IndexHeader& h = file_.header();
  if (h.root != 1 || h.first_leaf != 2 || h.last_leaf != 2 || h.lowest_free != 3 ||
      file_.capacity() < 2)
    return false;
  // The file's two nodes must be a new builder's, byte for byte.
  IndexBuilder builder(std::uint8_t(file_.key_length()), file_.key_type());
  for (std::int32_t n = 1; n <= 2; ++n) {
    builder.MakePage(n, s_page_);
    if (std::memcmp(file_.ViewNode(n), s_page_, kIndexPageSize) != 0) return false;
  }
  // Each number once, within the numbers the engine keeps track of.
  std::vector<std::uint64_t> seen;
  for (RecordNumber r : numbers) {
    if (r < 1 || r >= Known::kLimit) return false;
    const std::size_t w = std::size_t(r) >> 6;
    if (w >= seen.size()) seen.resize(std::max(w + 1, seen.size() * 2));
    if ((seen[w] >> (r & 63)) & 1) return false;
    seen[w] |= std::uint64_t(1) << (r & 63);
  }
  return true;
}

void IndexEngine::WriteBuiltIndex(std::string_view name, const IndexBuilder& builder) {
  Known& known = KnownFor(name);
  LoadKey({});
  if (!known.presence_known) Learn(name, "InsertKey", known);
  builder.ForEachPair([&](RecordNumber r, std::int32_t leaf) {
    known.Add(r);
    known.Placed(r, leaf);
  });
  // The file as claiming the node numbers 3 .. nodes one by one leaves it: the numbers in use
  // from 1 up, the bitmap grown by a page each time its last number is claimed and moved up
  // (by GrowthDistance) each time a node reaches it, every page it left zero (or never
  // written: zero all the same).
  Open(name, "InsertKey", known);
  IndexHeader& h = file_.header();
  const std::int32_t nodes = builder.nodes();
  std::int32_t first = h.first_bitmap;
  for (std::int32_t n = h.lowest_free; n <= nodes; ++n)
    if (n == first) first += GrowthDistance(first, 1);
  const std::int32_t bitmap_pages = 1 + nodes / kBitsPerBitmapPage;
  for (std::int32_t n = 1; n <= nodes; ++n) {
    builder.MakePage(n, s_page_);
    file_.WriteNode(n, s_page_);
  }
  for (std::int32_t page = 0; page < bitmap_pages; ++page) {
    std::memset(s_page_, 0, kIndexPageSize);
    const std::int32_t from = page * kBitsPerBitmapPage;  // numbers from + 1 ..
    const std::int32_t bits = std::min(kBitsPerBitmapPage, nodes - from);
    std::memset(s_page_, 0xFF, std::size_t(bits / 8));
    if (bits % 8 != 0) s_page_[bits / 8] = std::uint8_t(0xFF00 >> (bits % 8));
    pool_.WritePage(name, first + page, s_page_);
  }
  h.lowest_free = nodes + 1;
  h.first_bitmap = first;
  h.last_bitmap = first + bitmap_pages - 1;
  h.root = builder.root();
  h.first_leaf = builder.first_leaf();
  h.last_leaf = builder.last_leaf();
  file_.WriteHeader();
}

int IndexEngine::Descend() {
  std::int32_t n = file_.header().root;
  file_.StartDescent();
  for (int depth = 0;; ++depth) {
    if (std::size_t(depth) == path_.size()) path_.push_back(std::make_unique<Level>());
    Level& level = *path_[std::size_t(depth)];
    file_.ReadNode(n, level.page);
    file_.Visit(n);
    level.node = n;
    level.view = nullptr;
    IndexNode a = file_.Node(level.page);
    if (!a.is_inner()) return depth;
    n = file_.ChildFor(a, key_, std::size_t(file_.key_length()));
  }
}

// Descend, looking at the nodes in the pool instead of copying them: most insertions change
// the leaf alone. A view stays valid while the pool gives up no buffer, which only reading a
// page it does not hold can do; before such a read the views taken so far are copied.
int IndexEngine::DescendViewing() {
  std::int32_t n = file_.header().root;
  file_.StartDescent();
  for (int depth = 0;; ++depth) {
    if (std::size_t(depth) == path_.size()) path_.push_back(std::make_unique<Level>());
    Level& level = *path_[std::size_t(depth)];
    const std::uint8_t* bytes = file_.ViewNodeIfHeld(n);
    if (bytes == nullptr) {
      KeepViews(depth);
      bytes = file_.ViewNode(n);
    }
    file_.Visit(n);
    level.node = n;
    level.view = bytes;
    IndexNode a = file_.Node(bytes);
    if (!a.is_inner()) return depth;
    n = file_.ChildFor(a, key_, std::size_t(file_.key_length()));
  }
}

// Copies the pages of levels 0 .. levels - 1 still looked at in the pool.
void IndexEngine::KeepViews(int levels) {
  for (int d = 0; d < levels; ++d) {
    Level& level = *path_[std::size_t(d)];
    if (level.view == nullptr) continue;
    std::memcpy(level.page, level.view, kIndexPageSize);
    level.view = nullptr;
  }
}

// The insertion walks down to the leaf, then back up: a node split below puts its new left
// neighbour's entry into the node above, which may split in turn.
void IndexEngine::InsertUnderRoot(RecordNumber r) {
  const int depth = DescendViewing();
  Level& leaf = *path_[std::size_t(depth)];
  if (InsertIntoLeafWithRoom(leaf, r)) return;
  // A split changes nodes above: the nodes above the leaf are copied before the pool is used.
  KeepViews(depth);
  // Going up, s is the new left neighbour of the node split one level below, 0 once a level
  // took its entry without splitting: nothing above that level changes.
  std::int32_t s = SplitLeaf(leaf, r);
  for (int d = depth - 1; d >= 0 && s != 0; --d) s = InsertSeparator(*path_[std::size_t(d)], s);
  if (s != 0) GrowRoot(s);
}

// A leaf with room takes the entry in place, in the pool's own page (nothing has been asked
// of the pool since it was looked at), and nothing above it changes. False for a full leaf.
inline bool IndexEngine::InsertIntoLeafWithRoom(Level& leaf, RecordNumber r) {
  if (file_.Node(leaf.view).count() >= file_.capacity()) return false;
  auto* page = const_cast<std::uint8_t*>(leaf.view);
  file_.Node(page).InsertEntry(key_, r, 0, file_.key_type());
  file_.WriteNode(leaf.node, page);
  current_->Placed(r, leaf.node);
  return true;
}

// The full leaf splits into a new left neighbour and itself, one of them takes the entry;
// returns the new neighbour.
inline std::int32_t IndexEngine::SplitLeaf(Level& leaf, RecordNumber r) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  const std::int32_t n = leaf.node;
  const std::int32_t previous = file_.Node(leaf.view).prev();
  file_.CheckSplit();
  const std::int32_t t = file_.NewNode(previous, n, kLeafNode);
  // Both nodes are changed in the pool's pages when the new one is still held (looking at
  // it then gives up no buffer, so the view of the old one stays valid); else in copies.
  std::uint8_t* old_page = file_.EditNode(n);
  auto* new_page = const_cast<std::uint8_t*>(file_.ViewNodeIfHeld(t));
  if (new_page == nullptr) {
    std::memcpy(leaf.page, old_page, kIndexPageSize);
    old_page = leaf.page;
    file_.ReadNode(t, t_page_);
    new_page = t_page_;
  }
  IndexNode a = file_.Node(old_page);
  IndexNode left = file_.Node(new_page);
  SplitNode(a, left);
  const bool into_right = FastKeyOrder(key_, k, a.key(1), k, type) > 0;
  (into_right ? a : left).InsertEntry(key_, r, 0, type);
  NoteLeafSplit(left, t, r, into_right ? n : t);
  file_.WriteNode(t, new_page);
  file_.WriteNode(n, old_page);
  return t;
}

// Records where the pairs of a leaf split lie: those in the new left neighbour t, then the
// new pair of r in `leaf`.
inline void IndexEngine::NoteLeafSplit(const IndexNode& left, std::int32_t t, RecordNumber r,
                                       std::int32_t leaf) {
  const std::int32_t before = current_->LeafOf(r);
  for (int i = 1; i <= left.count(); ++i) current_->Moved(left.pointer(i), t);
  if (before == 0) current_->Moved(r, leaf);
  else current_->Placed(r, leaf);
}

// The inner node of `level` takes the entry of s, the new left neighbour of its child, under
// s's largest key (inner keys stay the largest key under each child). Returns the node's own
// new left neighbour when it was full and split, else 0.
inline std::int32_t IndexEngine::InsertSeparator(Level& level, std::int32_t s) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  const std::int32_t n = level.node;
  IndexNode a = file_.Node(level.page);
  IndexNode split = file_.Node(file_.ViewNode(s));
  if (split.count() == 0) file_.Damaged(kErrorNodeCount);
  std::memcpy(separator_, split.key(split.count()), k);
  const std::int32_t old = split.next();
  std::int32_t result = 0;
  if (a.count() < file_.capacity()) {
    a.InsertEntry(separator_, s, old, type);
  } else {
    file_.CheckSplit();
    const std::int32_t t = file_.NewNode(a.prev(), n, kInnerNode);
    file_.ReadNode(n, level.page);
    file_.ReadNode(t, t_page_);
    IndexNode left = file_.Node(t_page_);
    SplitNode(a, left);
    // A key equal to the right half's first goes beside its old child, wherever that went.
    int order = FastKeyOrder(separator_, k, a.key(1), k, type);
    bool into_left = order < 0;
    if (order == 0) {
      for (int i = 1; i <= left.count() && !into_left; ++i) into_left = left.pointer(i) == old;
    }
    (into_left ? left : a).InsertEntry(separator_, s, old, type);
    file_.WriteNode(t, t_page_);
    result = t;
  }
  file_.WriteNode(n, level.page);
  return result;
}

// The root was split into s and itself: a new root above the two.
void IndexEngine::GrowRoot(std::int32_t s) {
  const std::int32_t t = file_.NewNode(0, 0, kInnerNode);
  file_.header().root = t;
  file_.ReadNode(t, t_page_);
  file_.ReadNode(s, s_page_);
  IndexNode root = file_.Node(t_page_);
  IndexNode split = file_.Node(s_page_);
  if (split.count() == 0) file_.Damaged(kErrorNodeCount);
  root.set_pointer(1, split.next());
  root.InsertEntry(split.key(split.count()), s, split.next(), file_.key_type());
  file_.WriteNode(t, t_page_);
}

// ---- Deleting ----

void IndexEngine::DeleteKey(std::string_view name, RecordNumber r,
                            std::span<const std::uint8_t> key) {
  Known& known = KnownFor(name);
  LoadKey(key);
  Remove(name, known, r);
}

void IndexEngine::Remove(std::string_view name, Known& known, RecordNumber r) {
  if (r == 0) DeleteAll(name, "DeleteKey", known);
  else DeletePair(name, "DeleteKey", known, r);
}

void IndexEngine::DeletePair(std::string_view name, std::string_view routine, Known& known,
                             RecordNumber r) {
  if (!known.presence_known && locate_pairs) Learn(name, routine, known);
  Open(name, routine, known);
  // A number the file cannot hold has nothing to remove; only the header is written.
  if (!skip_absent_pairs || !known.presence_known || known.MayHold(r)) RemoveUnderRoot(r);
  file_.WriteHeader();
}

void IndexEngine::DeleteAll(std::string_view name, std::string_view routine, Known& known) {
  Open(name, routine, known);
  CreateList(doomed_);
  ScanEqual(doomed_);
  // By count: a record number 0 in a damaged leaf is removed as a pair, not taken for "all".
  const std::int32_t n = ListSize(doomed_);
  for (std::int32_t i = 1; i <= n; ++i) {
    RecordNumber r = i == 1 ? FirstInList(list_pool_, doomed_) : NextInList(list_pool_, doomed_);
    DeletePair(name, routine, known, r);
  }
  DestroyList(list_pool_, doomed_);
}

// The deletion walks down to the leaf and removes the entry there, then back up: a node that
// loses its only entry leaves its level (its entry above is removed in turn), and a node whose
// largest key changed passes the new key up while it was the last entry of its parent.
void IndexEngine::RemoveUnderRoot(RecordNumber r) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  // Where the pair lies, when that is known: no leaf means there is nothing to remove.
  std::int32_t leaf = Known::kMany;
  if (locate_pairs && current_->leaves_known) leaf = current_->LeafOf(r);
  if (leaf == 0) return;
  const int depth = Descend();
  Flags flags;
  // The walk along the run of equal keys from the leaf the descent reached would end at the
  // leaf holding the pair; a known leaf is gone to at once.
  std::int32_t& n = (*path_[std::size_t(depth)]).node;
  bool work = leaf != Known::kMany ? RemoveEntryIn(r, leaf, flags) : RemoveEntry(r, n, flags);
  if (leaf != Known::kMany) n = leaf;
  for (int d = depth - 1; d >= 0 && work; --d) {
    Level& level = *path_[std::size_t(d)];
    const std::int32_t child = (*path_[std::size_t(d + 1)]).node;
    if (flags.remove) {
      work = RemoveEntry(child, level.node, flags);
      file_.UnlinkNode(child);
    } else if (flags.update) {
      IndexNode a = file_.Node(level.page);
      const int c = a.count();
      const int i = a.LowerBound(key_, k, type);
      if (i >= 1 && i <= c && a.pointer(i) == child) {
        IndexNode below = file_.Node(file_.ViewNode(child));
        if (below.count() > 0) a.set_key(i, below.key(below.count()));
        file_.WriteNode(level.node, level.page);
        flags.update = i == c;
      } else {
        flags.update = false;
      }
      work = flags.update;
    } else {
      work = false;
    }
  }
}

// Removes the entry with the key and pointer p from n's level, starting at n and going on
// along the level through equal keys; n follows to the node where the entry is found.
bool IndexEngine::RemoveEntry(std::int32_t p, std::int32_t& n, Flags& flags) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  flags = Flags{};
  // The run of equal keys is walked through the pool's pages; only the node that holds the
  // pair is copied, to be changed.
  const std::uint8_t* page = file_.ViewNode(n);
  IndexNode node = file_.Node(page);
  int c = node.count();
  int i = node.LowerBound(key_, k, type);
  if (i == 0 || i > c) return false;
  const std::int32_t limit = file_.node_pages();
  std::int32_t visited = 1;
  for (;;) {
    // Keys from position i on are not below the key (the leaf chain is in key order); when the
    // node's last key is not above it either, they all equal it and only pointers are compared.
    const bool all_equal = FastKeyOrder(node.key(c), k, key_, k, type) <= 0;
    for (; i <= c; ++i) {
      if (!all_equal && FastKeyOrder(node.key(i), k, key_, k, type) > 0) return false;
      if (node.pointer(i) != p) continue;
      if (node.is_leaf()) current_->Removed(p);
      TakeEntry(n, i, c, node.next() != 0, flags);
      return true;
    }
    const std::int32_t next = node.next();
    if (next == 0) return false;
    if (++visited > limit) file_.Damaged(kErrorNodeLoop);
    const std::uint8_t level_type = node.type();
    n = next;
    page = file_.ViewNode(n);
    node = file_.Node(page);
    if (node.type() != level_type) file_.Damaged(kErrorNodeType);
    c = node.count();
    if (c == 0) return false;
    i = 1;
  }
}

// RemoveEntry for a leaf known to hold the pair if the index holds it at all.
bool IndexEngine::RemoveEntryIn(RecordNumber r, std::int32_t n, Flags& flags) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  flags = Flags{};
  const std::uint8_t* page = file_.ViewNode(n);
  IndexNode node = file_.Node(page);
  if (!node.is_leaf()) file_.Damaged(kErrorNodeType);
  const int c = node.count();
  int i = node.LowerBound(key_, k, type);
  if (i == 0) return false;
  for (; i <= c && FastKeyOrder(node.key(i), k, key_, k, type) == 0; ++i) {
    if (node.pointer(i) != r) continue;
    current_->Removed(r);
    TakeEntry(n, i, c, node.next() != 0, flags);
    return true;
  }
  return false;
}

// Entry i of node n's c entries leaves the node. The last entry of a node with a node after
// it is not removed here: the level above takes the node out whole.
void IndexEngine::TakeEntry(std::int32_t n, int i, int c, bool has_next, Flags& flags) {
  if (c == 1 && has_next) {
    flags.remove = true;
    flags.update = true;
    return;
  }
  std::uint8_t* page = file_.EditNode(n);
  IndexNode node = file_.Node(page);
  const bool was_last = i == c;
  node.RemoveAt(i);
  flags.update = was_last && c > 1 && node.next() != 0;
  file_.WriteNode(n, page);
}

// ---- Scanning ----

const std::uint8_t* IndexEngine::ViewLeaf(std::int32_t n) {
  const std::uint8_t* page = file_.ViewNode(n);
  if (!file_.Node(page).is_leaf()) file_.Damaged(kErrorNodeType);
  return page;
}

// Takes entries from position i of the leaf on, crossing into the next leaves, until the chain
// ends, a leaf has no entries, or `decide` says stop. A position past the leaf's entries goes
// on with the next leaf (callers apply the rule that a walk with no start entry ends at once).
template <typename Decide>
void IndexEngine::Walk(std::int32_t, const std::uint8_t* page, int i, RecordList* list,
                       Decide decide) {
  const std::int32_t limit = file_.node_pages();
  std::int32_t visited = 1;
  for (;;) {
    IndexNode node = file_.Node(page);
    const int c = node.count();
    int taken = 0;
    bool stop = false;
    for (; i <= c; ++i) {
      Step step = decide(node.key(i), node.pointer(i));
      if (step == Step::kStop) {
        stop = true;
        break;
      }
      if (step == Step::kTake) batch_[taken++] = node.pointer(i);
    }
    const std::int32_t next = node.next();
    // The page may not outlive pool calls: the list's pages go through the pool too.
    if (list != nullptr) {
      AppendToList(list_pool_, std::span<const RecordNumber>(batch_, std::size_t(taken)), *list);
    }
    if (stop || next == 0) return;
    if (++visited > limit) file_.Damaged(kErrorNodeLoop);
    page = ViewLeaf(next);
    if (file_.Node(page).count() == 0) return;
    i = 1;
  }
}

void IndexEngine::ScanEqual(RecordList& list) {
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  const std::uint8_t* page = nullptr;
  std::int32_t leaf = file_.FindLeaf(file_.header().root, key_, k, &page);
  IndexNode node = file_.Node(page);
  int i = node.LowerBound(key_, k, type);
  if (i == 0 || i > node.count()) return;
  Walk(leaf, page, i, &list, [&](const std::uint8_t* key, std::int32_t) {
    return FastKeyOrder(key, k, key_, k, type) == 0 ? Step::kTake : Step::kStop;
  });
}

void IndexEngine::ScanIndex(std::string_view name, std::span<const std::uint8_t> key,
                            std::uint8_t condition, RecordList& list) {
  CreateList(list);
  Known& known = KnownFor(name);
  LoadKey(key);
  Open(name, "ScanIndex", known);
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  auto order = [&](const std::uint8_t* entry) { return FastKeyOrder(entry, k, key_, k, type); };
  const std::int32_t first = file_.header().first_leaf;

  // From the first leaf's first entry.
  auto from_first = [&](auto decide) {
    const std::uint8_t* page = ViewLeaf(first);
    if (file_.Node(page).count() == 0) return;
    Walk(first, page, 1, &list, decide);
  };
  switch (condition) {
    case kScanAll:
      from_first([](const std::uint8_t*, std::int32_t) { return Step::kTake; });
      break;
    case kScanBelow:
      from_first([&](const std::uint8_t* e, std::int32_t) {
        return order(e) < 0 ? Step::kTake : Step::kStop;
      });
      break;
    case kScanNotAbove:
      from_first([&](const std::uint8_t* e, std::int32_t) {
        return order(e) <= 0 ? Step::kTake : Step::kStop;
      });
      break;
    case kScanEqual:
      ScanEqual(list);
      break;
    case kScanNotEqual:
      from_first([&](const std::uint8_t* e, std::int32_t) {
        return order(e) != 0 ? Step::kTake : Step::kSkip;
      });
      break;
    case kScanNotBelow:
    case kScanAbove: {
      const std::uint8_t* page = nullptr;
      std::int32_t leaf = file_.FindLeaf(file_.header().root, key_, k, &page);
      IndexNode node = file_.Node(page);
      int i = node.LowerBound(key_, k, type);
      if (condition == kScanNotBelow) {
        if (i == 0 || i > node.count()) return;
        Walk(leaf, page, i, &list, [](const std::uint8_t*, std::int32_t) { return Step::kTake; });
      } else {
        // The first key above may lie in a later leaf, after keys equal to the key that end
        // this one, so the walk goes on past the leaf's end and skips keys not above it.
        if (i == 0) return;
        Walk(leaf, page, i, &list, [&](const std::uint8_t* e, std::int32_t) {
          return order(e) > 0 ? Step::kTake : Step::kSkip;
        });
      }
      break;
    }
    default:
      break;
  }
}

void IndexEngine::ScanIndexRange(std::string_view name, std::string_view text, std::uint8_t kind,
                                 std::uint8_t position, RecordList& list) {
  CreateList(list);
  Known& known = KnownFor(name);
  LoadKey({});
  Open(name, "ScanIndexRange", known);
  const std::size_t k = std::size_t(file_.key_length());
  const std::uint8_t type = file_.key_type();
  if (text.size() > 255) text = text.substr(0, 255);
  const std::int32_t first = file_.header().first_leaf;

  auto every_entry = [&](auto match) {
    const std::uint8_t* page = ViewLeaf(first);
    if (file_.Node(page).count() == 0) return;
    Walk(first, page, 1, &list, [&](const std::uint8_t* e, std::int32_t) {
      return match(KeyText(e, k)) ? Step::kTake : Step::kSkip;
    });
  };
  switch (kind) {
    case kMatchPrefix: {
      text_key_[0] = std::uint8_t(text.size());
      if (!text.empty()) std::memcpy(text_key_ + 1, text.data(), text.size());
      const std::size_t size = text.size() + 1;
      const std::uint8_t* page = nullptr;
      std::int32_t leaf = file_.FindLeaf(file_.header().root, text_key_, size, &page);
      IndexNode node = file_.Node(page);
      int i = node.LowerBound(text_key_, size, type);
      if (i == 0 || i > node.count()) return;
      Walk(leaf, page, i, &list, [&](const std::uint8_t* e, std::int32_t) {
        return KeyBeginsWith(KeyText(e, k), text) ? Step::kTake : Step::kStop;
      });
      break;
    }
    case kMatchInside:
      if (position == 0) {
        every_entry([&](std::string_view key) { return KeyContains(key, text); });
      } else if (position == 1 && !text.empty() && descend_to_text &&
                 (type == kKeyString || type == kKeyString2)) {
        // The keys whose characters begin with the text lie together in key order: from the
        // first key not below the text up to the first key past them. A descent finds the
        // first, and the walk from there takes what the walk of every leaf would take.
        text_key_[0] = std::uint8_t(text.size());
        std::memcpy(text_key_ + 1, text.data(), text.size());
        const std::size_t size = text.size() + 1;
        const std::uint8_t* page = nullptr;
        std::int32_t leaf = file_.FindLeaf(file_.header().root, text_key_, size, &page);
        IndexNode node = file_.Node(page);
        if (node.count() == 0) return;
        int i = node.LowerBound(text_key_, size, type);
        if (i == 0) i = 1;
        Walk(leaf, page, i, &list, [&](const std::uint8_t* e, std::int32_t) {
          if (StringKeyOrder(e, k, text_key_, size) < 0) return Step::kSkip;
          return KeyBeginsWith(KeyText(e, k), text) ? Step::kTake : Step::kStop;
        });
      } else {
        every_entry([&](std::string_view key) { return KeyMatchesAt(key, text, position); });
      }
      break;
    case kMatchSuffix:
      every_entry([&](std::string_view key) { return KeyEndsWith(key, text); });
      break;
    default:
      break;
  }
}

}  // namespace qb
