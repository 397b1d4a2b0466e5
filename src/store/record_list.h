// RecordList: an ordered list of record numbers with a current position. Up to 128 entries
// live in the descriptor itself; a longer list keeps its entries in 512-byte pages of a
// temporary overflow file ("xxx" + five characters + ".LRF" in the current directory, or in
// the temporary folder when the current one cannot take it: PagePool::CreateListFile),
// reached through the page pool, with one page held in the descriptor. The owner must call
// DestroyList before a list that may own an overflow file is dropped or made empty again.
// The run that made an overflow file holds it until it is deleted; one a run left behind when
// it ended is deleted by RemoveLeftoverListFiles.
//
// Overflow file: page k (k ≥ 1) at byte 512 × k holds entries (k − 1) × 128 + 1 .. k × 128 as
// 128 little-endian signed 32-bit record numbers, unused slots of the last page zero; page 0
// is never written. The file exists exactly while the list holds more than 128 entries.
//
// Walking operations return 0 for "no entry" (0 is never stored). A list right after a scan,
// ListDataRecords or IntersectLists stands on its last entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/counted_string.h"
#include "store/byte_order.h"

namespace qb {

class PagePool;

using RecordNumber = std::int32_t;

inline constexpr std::int32_t kListPageEntries = 128;
inline constexpr std::string_view kListFileExtension = ".LRF";

// True for the name of a list's overflow file ("xxx" + five characters + ".LRF", in any case).
bool IsListFileName(std::string_view name);
// Deletes the overflow files in the current folder that no run holds (left by a run that was
// killed or crashed); files still in use by a running copy are kept. Returns how many.
int RemoveLeftoverListFiles();

struct RecordList {
  CountedString<80> overflow_name;       // empty while count ≤ 128
  std::int32_t current_page = 1;         // page of entries held in `page`
  std::int32_t position = 0;             // current entry from 1; 0 = none
  std::int32_t count = 0;
  std::array<std::uint8_t, 512> page{};  // 128 entries, little-endian

  // Slot 1..128 of the held page.
  RecordNumber Slot(std::int32_t slot) const { return GetI32(page.data() + 4 * (slot - 1)); }
  void SetSlot(std::int32_t slot, RecordNumber r) { PutI32(page.data() + 4 * (slot - 1), r); }
};

// Empty, position 0, current page 1, page cleared. An overflow file named before is NOT
// deleted (use DestroyList for that).
void CreateList(RecordList& list);
void AddToList(PagePool& pool, RecordNumber r, RecordList& list);
// AddToList of each entry in turn, with the same result and the same pages read and written
// in the same order; a page is only written once for all the entries it takes.
void AppendToList(PagePool& pool, std::span<const RecordNumber> entries, RecordList& list);
// Removes the entry at the position by rebuilding the list; the entry that followed takes
// the position (position 0 when the last entry was removed).
void DeleteCurrentFromList(PagePool& pool, RecordList& list);
// Empty, and its overflow file deleted.
void DestroyList(PagePool& pool, RecordList& list);
RecordNumber FirstInList(PagePool& pool, RecordList& list);
RecordNumber LastInList(PagePool& pool, RecordList& list);
RecordNumber NextInList(PagePool& pool, RecordList& list);
RecordNumber PrevInList(PagePool& pool, RecordList& list);
inline RecordNumber CurrentInList(const RecordList& list) {
  if (list.position == 0) return 0;
  return list.Slot((list.position - 1) % kListPageEntries + 1);
}
inline std::int32_t ListSize(const RecordList& list) { return list.count; }
// `out` := the list's entries, first to last; the list's position is not moved.
void EntriesOfList(PagePool& pool, const RecordList& list, std::vector<RecordNumber>& out);
// The place (1..count) of r's first entry; 0 when the list holds none. The list's position is
// not moved.
std::int32_t PlaceInList(PagePool& pool, const RecordList& list, RecordNumber r);
// r becomes entry `place` (1..count + 1) and the entries from there on move one place on;
// the list then stands on its last entry, holding the pages and the overflow file that
// AddToList of its entries in their order would have left.
void InsertIntoList(PagePool& pool, RecordNumber r, std::int32_t place, RecordList& list);
// The destination becomes an independent copy (its own overflow file), position included.
// An overflow file the destination named before is not deleted.
void CopyList(PagePool& pool, const RecordList& source, RecordList& destination);

// Byte-map size above which IntersectLists does without the map (a sorted copy of B instead).
inline constexpr std::size_t kDefaultIntersectMapLimit = std::size_t(16) << 20;
// C receives, in A's order, every entry of A that also occurs in B (A's repeats kept); C ends
// on its last entry. A and B are not changed. C must not be A or B.
void IntersectLists(PagePool& pool, const RecordList& a, const RecordList& b, RecordList& c,
                    std::size_t map_limit = kDefaultIntersectMapLimit);

}  // namespace qb
