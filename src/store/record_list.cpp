/*
 * Keeps an ordered list of record numbers in one held page of 128 entries and spreads it over an
 * overflow file when a 129th entry arrives. The operations share the descriptor's held page,
 * current_page, position and count. Stepping loads the neighbouring page when position crosses a
 * page edge, while edits inside a long list go through local buffers and reload the held page
 * afterwards. Additions, inserts and intersection results all end in AppendToList. A walk starts
 * with FirstInList or LastInList, because the step functions return 0 from position 0.
 */
#include "store/record_list.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "store/page_pool.h"

namespace qb {

namespace {

// Entries and pages count from 1: entry 128 is page 1, slot 128, and entry 129 is page 2, slot 1.
// For n = 0 the division truncates to page 1, but the slot comes out as 0, so callers deal with an
// empty list first.
std::int32_t PageOfEntry(std::int32_t n) { return (n - 1) / kListPageEntries + 1; }
std::int32_t SlotOfEntry(std::int32_t n) { return (n - 1) % kListPageEntries + 1; }

// Overwrites the held page without writing it back, so changes to that page must already be in the
// pool. The list needs an overflow file; callers don't come here for a list that fits in the
// descriptor.
void LoadPage(PagePool& pool, RecordList& list, std::int32_t page) {
  list.current_page = page;
  pool.ReadPage(list.overflow_name.view(), page, list.page.data());
}

// Calls f(entry) for every entry of the list, first to last, walking a copy of its
// descriptor so that the list itself is not changed.
template <typename F>
void ForEachEntry(PagePool& pool, const RecordList& list, F f) {
  if (list.count <= kListPageEntries) {
    for (std::int32_t i = 1; i <= list.count; ++i) f(list.Slot(i));
    return;
  }
  RecordList walk = list;
  for (std::int32_t i = 1; i <= walk.count; ++i) f(i == 1 ? FirstInList(pool, walk) : NextInList(pool, walk));
}

// Calls f(entries) with the entries of each page of the list in turn, first to last, walking
// a copy of its descriptor: the pages are read exactly as an entry-by-entry walk reads them.
template <typename F>
void ForEachPage(PagePool& pool, const RecordList& list, F f) {
  RecordNumber entries[kListPageEntries];
  const std::int32_t last_page = PageOfEntry(list.count);
  RecordList walk = list;
  // The count test is needed because PageOfEntry(0) is 1, which would otherwise hand f a page for
  // an empty list.
  for (std::int32_t page = 1; list.count > 0 && page <= last_page; ++page) {
    // Page 1 is read only when the copied descriptor holds another page, and a list of up to 128
    // entries reads nothing.
    if (list.count > kListPageEntries && (page > 1 || walk.current_page != 1)) LoadPage(pool, walk, page);
    // With 300 entries, pages 1 and 2 give 128 each and page 3 gives 44.
    const std::int32_t n = page < last_page ? kListPageEntries : SlotOfEntry(list.count);
    for (std::int32_t i = 1; i <= n; ++i) entries[i - 1] = walk.Slot(i);
    f(std::span<const RecordNumber>(entries, std::size_t(n)));
  }
}

}  // namespace

bool IsListFileName(std::string_view name) {
  auto same = [](std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
  };
  return name.size() == 12 && same(name.substr(0, 3), "xxx") && same(name.substr(8), kListFileExtension);
}

int RemoveLeftoverListFiles() {
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return 0;
  // Names are gathered before anything is deleted, since what readdir returns for files removed
  // during the scan is unspecified.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (IsListFileName(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : names) removed += OpenFileTable::DeleteUnheldFile(name) ? 1 : 0;
  return removed;
}

void CreateList(RecordList& list) {
  list.overflow_name.assign("");
  list.current_page = 1;
  list.position = 0;
  list.count = 0;
  list.page.fill(0);
}

void AddToList(PagePool& pool, RecordNumber r, RecordList& list) {
  AppendToList(pool, std::span<const RecordNumber>(&r, 1), list);
}

void AppendToList(PagePool& pool, std::span<const RecordNumber> entries, RecordList& list) {
  if (entries.empty()) return;
  std::size_t i = 0;
  // The first entry goes straight into slot 1, which relies on an empty list having current_page
  // 1, as CreateList, DestroyList and DeleteCurrentFromList leave it.
  if (list.count == 0) {
    list.count = list.position = 1;
    list.SetSlot(1, entries[i++]);
    if (i == entries.size()) return;
  }
  list.position = list.count;
  std::int32_t last_page = PageOfEntry(list.count);
  // Walking may have left an earlier page held, and SetSlot writes to whichever page is held, so
  // the last one has to be brought in first.
  if (last_page != list.current_page) LoadPage(pool, list, last_page);
  bool unwritten = false;  // the held page has entries the pool does not have yet
  for (; i < entries.size(); ++i) {
    // A count that is a multiple of 128 means the held page is full. At 256, page 2 is written if
    // it has new entries, then page 3 starts zeroed so its unused slots reach the file as zeros.
    if (list.count % kListPageEntries == 0) {
      if (unwritten) pool.WritePage(list.overflow_name.view(), list.current_page, list.page.data());
      unwritten = false;
      if (list.current_page == 1) {
        // The 129th entry: the list moves its pages to an overflow file.
        std::string name = pool.CreateListFile(kListFileExtension);
        list.overflow_name.assign(name);
        pool.WritePage(name, 1, list.page.data());
      }
      ++list.current_page;
      list.page.fill(0);
    }
    ++list.count;
    ++list.position;
    list.SetSlot(SlotOfEntry(list.position), entries[i]);
    // Page 1 isn't marked, because it stays in the descriptor until the file is created, and is
    // written at that point.
    unwritten = list.current_page > 1;
  }
  if (unwritten) pool.WritePage(list.overflow_name.view(), list.current_page, list.page.data());
}

void DestroyList(PagePool& pool, RecordList& list) {
  list.current_page = 1;
  list.position = 0;
  list.count = 0;
  list.page.fill(0);
  if (!list.overflow_name.empty()) {
    // The name is copied out before the field is cleared, as the erase still needs it.
    std::string name = list.overflow_name.str();
    list.overflow_name.assign("");
    pool.EraseStoreFile(name);
  }
}

RecordNumber FirstInList(PagePool& pool, RecordList& list) {
  if (list.count == 0) return 0;
  list.position = 1;
  if (list.current_page != 1) LoadPage(pool, list, 1);
  return list.Slot(1);
}

RecordNumber LastInList(PagePool& pool, RecordList& list) {
  if (list.count == 0) return 0;
  list.position = list.count;
  std::int32_t page = PageOfEntry(list.count);
  if (page != list.current_page) LoadPage(pool, list, page);
  return list.Slot(SlotOfEntry(list.count));
}

// At the last entry this returns 0 and leaves the position there. The page step assumes the held
// page is the one containing position: from 128 it loads page 2, then position 129 reads slot 1.
RecordNumber NextInList(PagePool& pool, RecordList& list) {
  if (list.position == list.count || list.position == 0) return 0;
  if (list.position % kListPageEntries == 0) LoadPage(pool, list, list.current_page + 1);
  ++list.position;
  return list.Slot(SlotOfEntry(list.position));
}

RecordNumber PrevInList(PagePool& pool, RecordList& list) {
  if (list.position <= 1) return 0;
  // Going back from entry 129, (129 - 1) % 128 is 0, so page 1 is loaded and slot 128 is read.
  if ((list.position - 1) % kListPageEntries == 0) LoadPage(pool, list, list.current_page - 1);
  --list.position;
  return list.Slot(SlotOfEntry(list.position));
}

void DeleteCurrentFromList(PagePool& pool, RecordList& list) {
  const std::int32_t p = list.position;
  const std::int32_t old_count = list.count;
  if (p >= 1 && p <= old_count) {
    // The entries after it move down one place, page by page, and the last slot is cleared.
    if (list.overflow_name.empty()) {
      for (std::int32_t i = p; i < old_count; ++i) list.SetSlot(i, list.Slot(i + 1));
      list.SetSlot(old_count, 0);
    } else {
      const std::string_view name = list.overflow_name.view();
      const std::int32_t last_page = PageOfEntry(old_count);
      std::uint8_t buffer[kPageSize], next[kPageSize];
      std::int32_t page = PageOfEntry(p);
      pool.ReadPage(name, page, buffer);
      for (std::int32_t slot = SlotOfEntry(p);; slot = 1) {
        // For slot 3 this moves 4 × 125 = 500 bytes, bringing slots 4..128 down to 3..127. Slot
        // 128 is then filled from the next page's first entry, or with zero on the last page.
        std::memmove(buffer + 4 * (slot - 1), buffer + 4 * slot, std::size_t(4 * (kListPageEntries - slot)));
        if (page < last_page) {
          pool.ReadPage(name, page + 1, next);
          std::memcpy(buffer + 4 * (kListPageEntries - 1), next, 4);
        } else {
          std::memset(buffer + 4 * (kListPageEntries - 1), 0, 4);
        }
        pool.WritePage(name, page, buffer);
        if (page == last_page) break;
        // The next page was already read for its first entry and is still unshifted, so it becomes
        // the working page without a second read.
        std::memcpy(buffer, next, kPageSize);
        ++page;
      }
    }
    --list.count;
  }
  // Deleting the last entry leaves no current entry. Otherwise position keeps its number, which
  // now belongs to the entry that followed.
  if (p == old_count) {
    list.current_page = 1;
    list.position = 0;
  } else {
    list.position = p;
  }
  if (!list.overflow_name.empty() && list.count <= kListPageEntries) {
    // Back to the descriptor alone: the overflow file exists only for longer lists.
    std::string name = list.overflow_name.str();
    // Page 1 must be read back before the file is erased, since the descriptor may hold another
    // page or its contents from before the shift.
    pool.ReadPage(name, 1, list.page.data());
    list.overflow_name.assign("");
    pool.EraseStoreFile(name);
    list.current_page = 1;
    return;
  }
  // The shift was done in local buffers, so the held page is read again to match the file.
  if (!list.overflow_name.empty()) LoadPage(pool, list, list.current_page);
}

void EntriesOfList(PagePool& pool, const RecordList& list, std::vector<RecordNumber>& out) {
  out.clear();
  out.reserve(std::size_t(std::max<std::int32_t>(list.count, 0)));
  ForEachPage(pool, list, [&](std::span<const RecordNumber> entries) { out.insert(out.end(), entries.begin(), entries.end()); });
}

std::int32_t PlaceInList(PagePool& pool, const RecordList& list, RecordNumber r) {
  std::int32_t place = 0, seen = 0;
  ForEachPage(pool, list, [&](std::span<const RecordNumber> entries) {
    // ForEachPage has no early stop; once a match is found, later pages are still read but not
    // searched.
    if (place != 0) return;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i] == r) {
        // A match at index 1 of page 2 gives 128 + 1 + 1 = 130.
        place = seen + std::int32_t(i) + 1;
        return;
      }
    seen += std::int32_t(entries.size());
  });
  return place;
}

// Shifts entries up inside the existing pages and appends the one pushed off the end, so growth to
// a new page or file is left to AppendToList. Inserting 6 at place 2 of 5, 7, 9 carries out 9,
// leaves 5, 6, 7 and then appends 9. A place out of range becomes a plain append.
void InsertIntoList(PagePool& pool, RecordNumber r, std::int32_t place, RecordList& list) {
  const std::int32_t count = list.count;
  if (place < 1 || place > count + 1) place = count + 1;
  RecordNumber carry = r;  // the entry that moves into the next slot
  if (place <= count) {
    if (list.overflow_name.empty()) {
      carry = list.Slot(count);
      for (std::int32_t i = count; i > place; --i) list.SetSlot(i, list.Slot(i - 1));
      list.SetSlot(place, r);
    } else {
      // Page by page from the one holding `place` to the last: each takes the entry the page
      // before pushed out at its front and pushes its own last entry on.
      const std::string_view name = list.overflow_name.view();
      const std::int32_t last_page = PageOfEntry(count);
      std::uint8_t buffer[kPageSize];
      for (std::int32_t page = PageOfEntry(place); page <= last_page; ++page) {
        pool.ReadPage(name, page, buffer);
        const std::int32_t from = page == PageOfEntry(place) ? SlotOfEntry(place) : 1;
        const std::int32_t to = page == last_page ? SlotOfEntry(count) : kListPageEntries;
        // The page's last entry is saved before the move overwrites it, then carried to the front
        // of the next page.
        const RecordNumber out = GetI32(buffer + 4 * (to - 1));
        std::memmove(buffer + 4 * from, buffer + 4 * (from - 1), std::size_t(4 * (to - from)));
        PutI32(buffer + 4 * (from - 1), carry);
        carry = out;
        pool.WritePage(name, page, buffer);
      }
      // AppendToList skips loading when current_page is already the last page, so without this it
      // would write the old held contents over the shifted ones.
      LoadPage(pool, list, last_page);
    }
  }
  // The last entry goes on at the end, as AddToList puts it there.
  AppendToList(pool, std::span<const RecordNumber>(&carry, 1), list);
  list.position = list.count;
}

void CopyList(PagePool& pool, const RecordList& source, RecordList& destination) {
  // Copying a list onto itself stops here; further on, the new file's name would replace the
  // source's own before its pages were read.
  if (&source == &destination) return;
  // This also copies the source's file name, which is replaced below for a long list so that the
  // two don't share a file.
  destination = source;
  if (source.count <= kListPageEntries) return;
  std::string name = pool.CreateListFile(kListFileExtension);
  destination.overflow_name.assign(name);
  std::uint8_t buffer[kPageSize];
  std::int32_t last_page = PageOfEntry(source.count);
  for (std::int32_t page = 1; page <= last_page; ++page) {
    pool.ReadPage(source.overflow_name.view(), page, buffer);
    pool.WritePage(name, page, buffer);
  }
  LoadPage(pool, destination, destination.current_page);
}

void IntersectLists(PagePool& pool, const RecordList& a, const RecordList& b, RecordList& c,
                    std::size_t map_limit) {
  CreateList(c);
  // These starting values let empty lists pass the map test, while an entry of 0 or less lowers
  // smallest and rules the map out, because entries are used as indexes into it.
  RecordNumber largest = 0, smallest = 1;
  auto measure = [&](RecordNumber e) {
    largest = std::max(largest, e);
    smallest = std::min(smallest, e);
  };
  ForEachEntry(pool, a, measure);
  std::vector<RecordNumber> sorted_b;
  bool use_map = smallest >= 1 && std::size_t(largest) + 1 <= map_limit;
  if (use_map) {
    // B is measured too, as its entries also index the map; a largest entry of 999 needs 1000
    // bytes. Testing A alone first avoids this walk when A already rules the map out.
    ForEachEntry(pool, b, measure);
    use_map = smallest >= 1 && std::size_t(largest) + 1 <= map_limit;
  }
  if (use_map) {
    std::vector<std::uint8_t> map(std::size_t(largest) + 1, 0);
    ForEachEntry(pool, b, [&](RecordNumber e) { map[std::size_t(e)] = 1; });
    ForEachPage(pool, a, [&](std::span<const RecordNumber> entries) {
      // One page's worth is enough, since ForEachPage passes at most 128 entries at a time.
      RecordNumber kept[kListPageEntries];
      std::size_t n = 0;
      for (RecordNumber e : entries)
        if (map[std::size_t(e)]) kept[n++] = e;
      AppendToList(pool, std::span<const RecordNumber>(kept, n), c);
    });
    return;
  }
  // Without the map: B's entries sorted, looked up by binary search.
  sorted_b.reserve(std::size_t(std::max<std::int32_t>(b.count, 0)));
  ForEachEntry(pool, b, [&](RecordNumber e) { sorted_b.push_back(e); });
  // binary_search needs sorted input; C's order still comes from walking A.
  std::sort(sorted_b.begin(), sorted_b.end());
  ForEachPage(pool, a, [&](std::span<const RecordNumber> entries) {
    RecordNumber kept[kListPageEntries];
    std::size_t n = 0;
    for (RecordNumber e : entries)
      if (std::binary_search(sorted_b.begin(), sorted_b.end(), e)) kept[n++] = e;
    AppendToList(pool, std::span<const RecordNumber>(kept, n), c);
  });
}

}  // namespace qb
