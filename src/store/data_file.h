// Data files: records of one fixed length, known by RecordNumber 1, 2, 3, ... Records are
// added at the lowest free number, read, rewritten in place and deleted; a deleted number is
// given out again. Nothing is kept between calls except pages in the pool: every operation
// reads the header page through it. The bitmap operations these use are in bitmap.h.
//
// Page 0, the 286-byte header (the common fields are in store_header.h, kind 1):
//   offset  width  field
//   276     2      record length L in bytes (u16)
//   278     2      records per page (512 div L) when L < 512, else pages per record
//   280     2      pages per record: 1 when L < 512, else ((L − 1) div 512) + 1
//   282     4      last record number (i32): the highest number in use, 0 when none
// The rest of page 0 is zero.
//
// Placement of record r: L < 512, with k = 512 div L: page ((r − 1) div k) + 1 at byte
// ((r − 1) mod k) × L. L ≥ 512, with m pages per record: pages (r − 1) × m + 1 .. r × m from
// byte 0, the rest of the last page zero. Data pages run from page 1 to the page before the
// first bitmap page; the bitmap is always last.
//
// A header whose fields contradict each other or the file's size is reported as a damaged
// file; so is a record length larger than the caller's record buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "store/page_pool.h"
#include "store/record_list.h"

namespace qb {

inline constexpr int kDataHeaderSize = 286;
inline constexpr int kDataRecordLengthOffset = 276;
inline constexpr int kDataPerPageOffset = 278;
inline constexpr int kDataPagesPerRecordOffset = 280;
inline constexpr int kDataLastRecordOffset = 282;

void CreateDataFile(PagePool& pool, std::string_view name, std::uint16_t record_length);
// `record` holds at least the file's record length of bytes.
RecordNumber AddDataRecord(PagePool& pool, std::string_view name,
                           std::span<const std::uint8_t> record);
// Copies the record into `destination` if r is in use; otherwise leaves it unchanged.
void GetDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                   std::span<std::uint8_t> destination);
// GetDataRecord without making the record's pages held: the pool's copy of a page it holds,
// else the file's (the header and bitmap pages are held as usual). For one pass over every
// record that must not push every other page out of the pool.
void PeekDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                    std::span<std::uint8_t> destination);
// Rewrites record r in place and marks r in use; r = 0 does nothing.
void StoreDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                     std::span<const std::uint8_t> record);
// Releases r if it is in use; otherwise nothing.
void DeleteDataRecord(PagePool& pool, std::string_view name, RecordNumber r);
// The list is made empty (CreateList) and receives every number in use, ascending.
void ListDataRecords(PagePool& pool, std::string_view name, RecordList& list);
RecordNumber LastRecordNumber(PagePool& pool, std::string_view name);

}  // namespace qb
