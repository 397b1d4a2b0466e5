// IndexEngine: the operations the application performs on index files: insert a (key, record
// number) pair, delete one pair or every pair of a key, and scan an index into a RecordList by
// a condition on the key or by matching key text. Every call names the file and reads its
// header first; calls that change the tree write the header back at their end when it changed.
//
// The tree (layout in index_node.h) is a B+ tree whose inner keys are the largest key under
// each child. A pair is held at most once; equal keys of different records are kept most
// recently inserted first. Insertion splits full nodes on the way back up (a full root gets a
// new root above it); deletion removes emptied nodes, except the last node of each level, and
// keeps the inner keys equal to the largest key below them. The tree never shrinks in height.
//
// InsertKey first deletes the pair it inserts. The engine remembers, per file name, which
// record numbers may have an entry (every number inserted, plus those found by one walk of
// the leaves at the first InsertKey into a file it did not create), and skips that deletion for
// a number that cannot have one: the result is the same, without a walk over every equal key.
// That pass (or the file's creation) also gives the leaf holding each record number's pair,
// kept up to date through every split and removal: a deletion goes straight to that leaf
// instead of walking every equal key before it, with the same result, and does nothing for a
// number with no pair. A number with pairs under several keys is deleted by the walk.
// What it remembers about a file is forgotten by Forget, which the store calls whenever the
// pool drops, erases or recreates that file's pages.
//
// Damaged files end the program through the I/O error report (error numbers in index_file.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/index_builder.h"
#include "store/index_file.h"
#include "store/index_key.h"
#include "store/page_pool.h"
#include "store/record_list.h"
#include "store/scan_conditions.h"

namespace qb {

class IndexEngine {
 public:
  // Index pages go through `pool`, the pages of record lists (scan results) through
  // `list_pool`.
  IndexEngine(PagePool& pool, PagePool& list_pool);
  explicit IndexEngine(PagePool& pool) : IndexEngine(pool, pool) {}
  ~IndexEngine();
  IndexEngine(const IndexEngine&) = delete;
  IndexEngine& operator=(const IndexEngine&) = delete;

  // A new index with an empty root leading to one empty leaf (four pages), replacing any file
  // of that name. K is 1..255 bytes; a K above 245 leaves room for one entry per node, and
  // such an index reports the first split it would need (kErrorKeyTooLong).
  void CreateIndexFile(std::string_view name, std::uint8_t key_length, std::uint8_t key_type);

  // `key` gives the key's bytes; the first K are used, missing bytes count as zero.
  // The pair is in the index once.
  void InsertKey(std::string_view name, RecordNumber r, std::span<const std::uint8_t> key);
  // InsertKey of (numbers[i], next_key()) for each number in turn. Into a file as
  // CreateIndexFile leaves it, with distinct numbers, the tree is built in memory
  // (IndexBuilder) and written at once; otherwise the pairs are inserted one by one. The
  // file's bytes and what the engine remembers of it are the same either way.
  void FillNewIndex(std::string_view name, std::span<const RecordNumber> numbers,
                    const std::function<std::span<const std::uint8_t>()>& next_key);
  // The file and the numbers allow FillNewIndex to build in memory (and build_in_memory is
  // on). The file is read, not changed.
  bool CanBuildNewIndex(std::string_view name, std::span<const RecordNumber> numbers);
  // The rest of FillNewIndex after the building: `builder` holds the pairs, added in order,
  // of the numbers CanBuildNewIndex allowed for this file, which has not changed since.
  void WriteBuiltIndex(std::string_view name, const IndexBuilder& builder);
  // r not 0: the pair is removed if present. r = 0: every pair with that key is removed.
  void DeleteKey(std::string_view name, RecordNumber r, std::span<const std::uint8_t> key);
  // The list is made empty (CreateList: an overflow file it named before is not deleted) and
  // receives, in key order, the record numbers of the entries that meet the condition; it
  // stands on its last entry. A condition above 6 leaves the list empty. Condition 6 goes on
  // into the following leaves when the leaf the key leads to holds no key above it.
  void ScanIndex(std::string_view name, std::span<const std::uint8_t> key, std::uint8_t condition,
                 RecordList& list);
  // The same for the entries whose key text matches `text` (at most 255 characters are used):
  // kind 0 prefix, kind 1 anywhere (position 0) or from character `position`, kind 2 suffix.
  // Other kinds leave the list empty.
  void ScanIndexRange(std::string_view name, std::string_view text, std::uint8_t kind,
                      std::uint8_t position, RecordList& list);

  // What the engine knows of r's pairs in the file from the leaves it placed them in: 1 for
  // exactly one, 0 for none, -1 when it does not know (r may have several, or the file's
  // leaves are not known). The file is not read.
  int PairsKnown(std::string_view name, RecordNumber r);
  // The record number of the pair after r's one pair in the leaves' order: 0 when r's pair is
  // the last; -1 when that cannot be told from where the engine placed the pairs (r has not
  // exactly one pair as far as it knows, the pair is not in its leaf, an empty leaf follows,
  // or the number after may have several pairs). The file is read, not changed.
  RecordNumber PairAfter(std::string_view name, RecordNumber r);

  // Forgets what the engine remembers of the file (see above).
  void Forget(std::string_view name);
  // Learns now what the first change of a file it does not know yet would learn (the walk of
  // its leaves above), so that the first change after start-up costs no more than any other.
  // Nothing for a file it knows already, or with both shortcuts below off. The file is read,
  // not changed.
  void LearnFile(std::string_view name);
  // Takes over what `other` remembers of the file, for an engine that will go on with the
  // file as `other` left it.
  void AdoptKnown(IndexEngine& other, std::string_view name);

  // Off: InsertKey always performs its deletion in full (for tests comparing the two).
  bool skip_absent_pairs = true;
  // Off: deletions walk the run of equal keys to the pair instead of going to its known leaf.
  bool locate_pairs = true;
  // Off: FillNewIndex always inserts the pairs one by one.
  bool build_in_memory = true;
  // Off: a scan for keys whose text begins at character 1 with a text walks every leaf
  // instead of descending to the first such key (for tests comparing the two).
  bool descend_to_text = true;

 private:
  struct Known;
  struct Flags {
    bool remove = false;  // the node must leave its level
    bool update = false;  // the node's largest key has changed
  };
  enum class Step { kTake, kSkip, kStop };

  Known& KnownFor(std::string_view name);
  // What the engine knows of the file, taken out of it (null when nothing).
  std::unique_ptr<Known> TakeKnown(std::string_view name);
  bool MayHold(Known& known, std::string_view name, RecordNumber r);
  void LoadKey(std::span<const std::uint8_t> key);
  void Open(std::string_view name, std::string_view routine, Known& known);
  // The pair (r, the loaded key) leaves the index; with r = 0, every pair of the key.
  void Remove(std::string_view name, Known& known, RecordNumber r);
  void DeletePair(std::string_view name, std::string_view routine, Known& known, RecordNumber r);
  void DeleteAll(std::string_view name, std::string_view routine, Known& known);
  void ScanEqual(RecordList& list);
  void RemoveUnderRoot(RecordNumber r);
  bool RemoveEntry(std::int32_t p, std::int32_t& n, Flags& flags);
  bool RemoveEntryIn(RecordNumber r, std::int32_t n, Flags& flags);
  void TakeEntry(std::int32_t n, int i, int c, bool has_next, Flags& flags);
  void Learn(std::string_view name, std::string_view routine, Known& known);
  int Descend();
  int DescendViewing();
  void KeepViews(int levels);
  template <typename Decide>
  void Walk(std::int32_t leaf, const std::uint8_t* page, int i, RecordList* list, Decide decide);
  const std::uint8_t* ViewLeaf(std::int32_t n);

  PagePool& pool_;
  PagePool& list_pool_;
  IndexFile file_;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::unique_ptr<Known>, NameHash, std::equal_to<>> known_;
  // The files named lately, by where the caller's name lies (callers name files by the same
  // few strings): a slot counts only when its name is the one given.
  struct Recent {
    std::string name;
    Known* known = nullptr;
  };
  static constexpr std::size_t kRecent = 32;
  static std::size_t RecentSlot(std::string_view name) {
    return (reinterpret_cast<std::uintptr_t>(name.data()) >> 2) % kRecent;
  }
  Recent recent_[kRecent];
  Known* current_ = nullptr;  // the file of the operation under way

  // One node of a descent: its page copied, or (view not null) still looked at in the pool.
  struct Level {
    std::int32_t node = 0;
    const std::uint8_t* view = nullptr;
    std::uint8_t page[kIndexPageSize];
  };
  // The steps of an insertion under the root (index_ops.cpp).
  void InsertUnderRoot(RecordNumber r);
  bool InsertIntoLeafWithRoom(Level& leaf, RecordNumber r);
  std::int32_t SplitLeaf(Level& leaf, RecordNumber r);
  void NoteLeafSplit(const IndexNode& left, std::int32_t t, RecordNumber r, std::int32_t leaf);
  std::int32_t InsertSeparator(Level& level, std::int32_t s);
  void GrowRoot(std::int32_t s);
  std::vector<std::unique_ptr<Level>> path_;    // the nodes of one descent, root first
  std::span<const std::uint8_t> key_source_;     // the caller's key, until a file is opened
  std::uint8_t key_[256] = {};                  // the operation's key, K bytes
  std::uint8_t separator_[256] = {};
  std::uint8_t text_key_[256] = {};             // a pattern text as a counted string
  std::uint8_t s_page_[kIndexPageSize] = {};
  std::uint8_t t_page_[kIndexPageSize] = {};
  RecordNumber batch_[128] = {};
  RecordList doomed_;                           // DeleteKey with record number 0
};

}  // namespace qb
