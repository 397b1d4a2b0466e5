#include "store/index_file.h"

#include <algorithm>
#include <cstring>

#include "store/bitmap.h"
#include "store/file_error.h"
#include "store/index_key.h"

namespace qb {

void IndexFile::Bind(std::string_view name) {
  name_ = name;
  // Callers name their files by the same few strings: the pool is not asked each time.
  Bound& bound = bound_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 2) % kBound];
  if (!bound.taken || bound.name != name) {
    bound.ref = pool_.Ref(name);
    bound.name.assign(name);
    bound.taken = true;
  }
  ref_ = bound.ref;
}

void IndexFile::Open(std::string_view name, std::string_view routine, CheckedHeader* checked) {
  Bind(name);
  routine_ = routine;
  checked_ = checked;
  opened_ = true;
  const std::uint8_t* page = pool_.ViewPage(ref_, 0);
  // The same bytes as the header last found sound: the same fields, and checks that pass.
  // (An operation that ended part way may have left fields changed: then it is read again.)
  if (checked != nullptr && checked->sound && (checked->in_step || checked->header.Unchanged()) &&
      std::memcmp(page, checked->header.raw, kIndexHeaderSize) == 0) {
    checked->in_step = false;  // the operation may change the fields
    header_ = &checked->header;
    k_ = header_->key_length;
    capacity_ = NodeCapacity(k_);
    return;
  }
  header_ = checked != nullptr ? &checked->header : &own_header_;
  if (checked != nullptr) {
    checked->sound = false;
    checked->in_step = false;
  }
  header_->Decode(page);
  k_ = header_->key_length;
  capacity_ = NodeCapacity(k_);
  CheckHeader();
  if (checked != nullptr) checked->sound = true;
}

void IndexFile::Attach(std::string_view name, std::string_view routine,
                       const IndexHeader& header) {
  Bind(name);
  routine_ = routine;
  checked_ = nullptr;
  opened_ = false;
  own_header_ = header;
  header_ = &own_header_;
  k_ = header_->key_length;
  capacity_ = NodeCapacity(k_);
}

void IndexFile::CheckHeader() {
  const IndexHeader& h = *header_;
  auto node_page = [&](std::int32_t n) { return n >= 1 && n < h.first_bitmap; };
  if (h.key_length == 0) Damaged(kErrorIndexHeader);
  if (h.first_bitmap < 1 || h.last_bitmap < h.first_bitmap) Damaged(kErrorIndexHeader);
  if (!node_page(h.root) || !node_page(h.first_leaf) || !node_page(h.last_leaf))
    Damaged(kErrorIndexHeader);
  if (h.lowest_free < 1 || h.lowest_free > h.first_bitmap) Damaged(kErrorIndexHeader);
  if (std::int64_t(h.first_bitmap) + (h.lowest_free - 1) / 4096 > h.last_bitmap)
    Damaged(kErrorIndexHeader);
  if (!pool_.PageExists(name_, h.last_bitmap)) Damaged(kErrorIndexHeader);
}

void IndexFile::WriteHeader() {
  // A header that the operation left as it was read is not written again: page 0 already
  // holds exactly these bytes, and rewriting them would only repeat a write of the same bytes.
  if (opened_ && header_->Unchanged()) {
    if (checked_ != nullptr) checked_->in_step = true;
    return;
  }
  // The header's bytes replace the first ones of page 0, in the pool's own page.
  auto* page = const_cast<std::uint8_t*>(pool_.ViewPage(ref_, 0));
  header_->Encode(page);
  if (checked_ != nullptr) checked_->in_step = false;
  std::memcpy(header_->raw, page, kIndexHeaderSize);
  pool_.WritePage(ref_, 0, page);
  // What this store writes is sound (the pool holds its bitmap pages): the header goes on
  // as the one last found sound, its bytes those of the file.
  if (checked_ != nullptr) {
    checked_->sound = true;
    checked_->in_step = true;
  }
}

void IndexFile::Damaged(std::uint16_t error) {
  FileErrorReport report;
  report.routine.assign(routine_);
  report.file.assign(name_);
  report.operation = FileOperation::kRead;
  report.error = error;
  pool_.table().ReportCatastrophicError(report);
}

void IndexFile::CheckPage(const std::uint8_t* page) {
  IndexNode node = Node(page);
  if (!node.is_inner() && !node.is_leaf()) Damaged(kErrorNodeType);
  if (node.count() > capacity_) Damaged(kErrorNodeCount);
  std::int32_t prev = node.prev(), next = node.next();
  if (prev != 0) CheckNodeNumber(prev);
  if (next != 0) CheckNodeNumber(next);
}

void IndexFile::ReadNode(std::int32_t n, std::uint8_t* destination) {
  CheckNodeNumber(n);
  pool_.ReadPage(ref_, n, destination);
  CheckPage(destination);
}

// (The pool asks for a held page's cache lines all at once as it hands the page out, so that
// the checks and the halving do not reach them one after another.)
const std::uint8_t* IndexFile::ViewNode(std::int32_t n) {
  CheckNodeNumber(n);
  const std::uint8_t* page = pool_.ViewPage(ref_, n);
  CheckPage(page);
  return page;
}

const std::uint8_t* IndexFile::ViewNodeIfHeld(std::int32_t n) {
  CheckNodeNumber(n);
  const std::uint8_t* page = pool_.ViewPageIfHeld(ref_, n);
  if (page != nullptr) CheckPage(page);
  return page;
}

std::int32_t IndexFile::AllocateNode() {
  const std::int32_t n = header_->lowest_free;
  // The header's lowest free number must be a free node number at or below the bitmap.
  if (n < 1 || n > header_->first_bitmap) Damaged(kErrorIndexHeader);
  if (GetUseBit(pool_, name_, header_->first_bitmap, n) != 0) Damaged(kErrorIndexHeader);
  header_->lowest_free = ClaimNumber(pool_, name_, header_->first_bitmap, header_->last_bitmap, n);
  if (n == header_->first_bitmap) {
    ShiftPages(pool_, name_, header_->first_bitmap, header_->last_bitmap,
               GrowthDistance(header_->first_bitmap, 1));
  }
  return n;
}

void IndexFile::ReleaseNode(std::int32_t n) {
  SetUseBit(pool_, name_, header_->first_bitmap, n, 0);
  pool_.DropPage(name_, n);
  if (n < header_->lowest_free) header_->lowest_free = n;
}

std::int32_t IndexFile::NewNode(std::int32_t previous, std::int32_t next, std::uint8_t type) {
  const std::int32_t n = AllocateNode();
  std::memset(scratch_, 0, sizeof scratch_);
  scratch_[510] = type;
  WriteNode(n, scratch_);

  std::uint8_t* page = EditNode(n);
  IndexNode node = Node(page);
  node.set_prev(previous);
  node.set_next(next);
  WriteNode(n, page);

  if (previous != 0) {
    page = EditNode(previous);
    Node(page).set_next(n);
    WriteNode(previous, page);
  } else if (type == kLeafNode) {
    header_->first_leaf = n;
  }
  if (next != 0) {
    page = EditNode(next);
    Node(page).set_prev(n);
    WriteNode(next, page);
  } else if (type == kLeafNode) {
    header_->last_leaf = n;
  }
  return n;
}

void IndexFile::UnlinkNode(std::int32_t n) {
  IndexNode node = Node(ViewNode(n));
  const std::int32_t p = node.prev(), q = node.next();
  const bool leaf = node.is_leaf();
  if (p != 0) {
    std::uint8_t* page = EditNode(p);
    Node(page).set_next(q);
    WriteNode(p, page);
  } else if (leaf) {
    header_->first_leaf = q;
  }
  if (q != 0) {
    std::uint8_t* page = EditNode(q);
    Node(page).set_prev(p);
    WriteNode(q, page);
  } else if (leaf) {
    header_->last_leaf = p;
  }
  ReleaseNode(n);
}

std::int32_t IndexFile::ChildFor(const IndexNode& inner, const std::uint8_t* key,
                                 std::size_t key_size) {
  int i = inner.LowerBound(key, key_size, header_->key_type);
  // Position 0 (an empty node) and c + 1 both name the trailing pointer.
  std::int32_t child = inner.pointer(i == 0 ? 1 : i);
  CheckNodeNumber(child);
  return child;
}

void IndexFile::StartDescent() {
  // Numbers up to the first bitmap page (the nodes, all checked to lie below it).
  const std::size_t size = std::size_t(header_->first_bitmap) + 1;
  if (marks_.size() < size) marks_.resize(size, 0);
  if (++generation_ == 0) {
    std::fill(marks_.begin(), marks_.end(), 0);
    generation_ = 1;
  }
}

std::int32_t IndexFile::FindLeaf(std::int32_t n, const std::uint8_t* key, std::size_t key_size,
                                 const std::uint8_t** page) {
  StartDescent();
  for (;;) {
    const std::uint8_t* bytes = ViewNode(n);
    Visit(n);
    IndexNode node = Node(bytes);
    if (!node.is_inner()) {
      if (page != nullptr) *page = bytes;
      return n;
    }
    n = ChildFor(node, key, key_size);
  }
}

void CreateIndexFile(PagePool& pool, std::string_view name, std::uint8_t key_length,
                     std::uint8_t key_type) {
  pool.CreateStoreFile(name);
  std::uint8_t page[kIndexPageSize] = {};
  pool.WritePage(name, 0, page);
  pool.WritePage(name, 1, page);
  std::uint8_t raw[kIndexHeaderSize];
  pool.ReadHeader(name, raw, kIndexHeaderSize);

  IndexHeader h;
  h.Decode(raw);
  h.SetVersion();
  h.lowest_free = 1;
  h.first_bitmap = 1;
  h.last_bitmap = 1;
  h.kind = 0;
  h.key_length = key_length;
  h.raw[277] = 0;

  IndexFile file(pool);
  file.Attach(name, "CreateIndexFile", h);
  const std::int32_t root = file.NewNode(0, 0, kInnerNode);
  file.header().root = root;
  file.header().first_leaf = 0;
  file.header().last_leaf = 0;
  const std::int32_t leaf = file.NewNode(0, 0, kLeafNode);

  pool.ReadPage(name, root, page);
  PutI32(page, leaf);
  pool.WritePage(name, root, page);

  file.header().key_type = key_type;
  std::memset(file.header().raw + 291, 0, 6);
  file.WriteHeader();
}

}  // namespace qb
