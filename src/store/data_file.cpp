/*
 * Keeps records of one length in pages reached through the pool. Work on an existing file goes
 * through LoadHeader, which turns page 0 into a DataHeader and reports the file as damaged when
 * the fields disagree. Operations that change the header alter this copy, Store it into raw and
 * write raw back. Adding claims a number, moves the bitmap up if the record would run into it, and
 * leaves the bytes to StoreDataRecord. That function loads a header of its own, so the caller's
 * copy must be written before the call and is out of date after it.
 */
#include "store/data_file.h"

#include <cstring>

#include "store/bitmap.h"
#include "store/store_header.h"

namespace qb {

namespace {

// A data file's header as read from page 0, checked against itself and the file.
struct DataHeader {
  // Holds the whole header, so that fields Store does not touch are written back as they were
  // read. It is filled only when LoadHeader is told to keep it, and an operation that calls Store
  // needs that.
  std::uint8_t raw[kDataHeaderSize];
  std::int32_t lowest_free, first, last;
  std::uint16_t length, per_page, pages_per_record;
  std::int32_t last_record;

  // A record of exactly 512 bytes is not small: it has a page to itself and starts at byte 0.
  bool small() const { return length < kPageSize; }
  // First page of record r and the byte it starts at.
  std::int32_t PageOf(RecordNumber r) const {
    // With length 100 there are 5 records to a page, so record 7 is on page 2 at byte 100. With
    // length 1000 a record takes 2 pages, so record 3 starts on page 5.
    return small() ? (r - 1) / per_page + 1 : (r - 1) * pages_per_record + 1;
  }
  int OffsetOf(RecordNumber r) const { return small() ? ((r - 1) % per_page) * length : 0; }

  // Changes only the bytes in memory; WriteHeader must follow for the file to see them.
  void Store() {
    PutI32(raw + kHeaderLowestFreeOffset, lowest_free);
    PutI32(raw + kHeaderFirstBitmapOffset, first);
    PutI32(raw + kHeaderLastBitmapOffset, last);
    PutI32(raw + kDataLastRecordOffset, last_record);
  }
};

// `keep_raw`: the header's bytes are kept in h.raw, for an operation that writes it back.
DataHeader LoadHeader(PagePool& pool, std::string_view routine, std::string_view name,
                      bool keep_raw = true) {
  DataHeader h;
  const std::uint8_t* raw = pool.ViewPage(name, 0);
  if (keep_raw) std::memcpy(h.raw, raw, kDataHeaderSize);
  h.lowest_free = GetI32(raw + kHeaderLowestFreeOffset);
  h.first = GetI32(raw + kHeaderFirstBitmapOffset);
  h.last = GetI32(raw + kHeaderLastBitmapOffset);
  h.length = GetU16(raw + kDataRecordLengthOffset);
  h.per_page = GetU16(raw + kDataPerPageOffset);
  h.pages_per_record = GetU16(raw + kDataPagesPerRecordOffset);
  h.last_record = GetI32(raw + kDataLastRecordOffset);
  // A zero length is ruled out first because it is the divisor below.
  bool sound = h.length >= 1;
  if (sound) {
    // Both counts follow from the length, so they are worked out again and must match the stored
    // ones; PageOf and OffsetOf can then divide by per_page without meeting zero.
    std::uint16_t ppr = h.small() ? 1 : static_cast<std::uint16_t>((h.length - 1) / kPageSize + 1);
    std::uint16_t per = h.small() ? static_cast<std::uint16_t>(kPageSize / h.length) : ppr;
    sound = h.per_page == per && h.pages_per_record == ppr;
  }
  if (!sound) pool.ReportDamagedFile(routine, name);
  CheckBitmapFields(pool, routine, name, h.lowest_free, h.first, h.last);
  // The last record's bit lies in the bitmap and its pages below it.
  if (h.last_record < 0 ||
      (h.last_record > 0 &&
       ((std::int64_t(h.last_record) - 1) / kBitsPerBitmapPage > std::int64_t(h.last) - h.first ||
        std::int64_t(h.PageOf(h.last_record)) + h.pages_per_record - 1 >= h.first)))
    pool.ReportDamagedFile(routine, name);
  return h;
}

bool InUse(PagePool& pool, std::string_view name, const DataHeader& h, RecordNumber r) {
  // The range test comes first: LoadHeader has made sure that bits up to last_record lie inside
  // the bitmap, but not those beyond.
  return r >= 1 && r <= h.last_record && GetUseBit(pool, name, h.first, r) == 1;
}

}  // namespace

void CreateDataFile(PagePool& pool, std::string_view name, std::uint16_t record_length) {
  pool.CreateStoreFile(name);
  static const std::uint8_t kZero[kPageSize] = {};
  pool.WritePage(name, 0, kZero);
  pool.WritePage(name, 1, kZero);
  std::uint8_t header[kDataHeaderSize] = {};
  InitCommonHeader(header, kKindDataFile);
  // Length 100 gives 5 records per page and 1 page per record; length 1000 gives 2 for both.
  // Length 0 leaves both at zero, and LoadHeader reports such a file as damaged.
  std::uint16_t per = 0, ppr = 0;
  if (record_length >= 1 && record_length < kPageSize) {
    per = static_cast<std::uint16_t>(kPageSize / record_length);
    ppr = 1;
  } else if (record_length >= kPageSize) {
    per = ppr = static_cast<std::uint16_t>((record_length - 1) / kPageSize + 1);
  }
  PutU16(header + kDataRecordLengthOffset, record_length);
  PutU16(header + kDataPerPageOffset, per);
  PutU16(header + kDataPagesPerRecordOffset, ppr);
  PutI32(header + kDataLastRecordOffset, 0);
  pool.WriteHeader(name, header, kDataHeaderSize);
}

RecordNumber AddDataRecord(PagePool& pool, std::string_view name,
                           std::span<const std::uint8_t> record) {
  DataHeader h = LoadHeader(pool, "AddDataRecord", name);
  // A longer buffer is accepted, and only its first h.length bytes are stored.
  if (record.size() < h.length) pool.ReportDamagedFile("AddDataRecord", name);
  RecordNumber r = h.lowest_free;
  // Every number below the lowest free one is in use, so r's pages start at most at the
  // first bitmap page; a lowest free number further out means the header is damaged.
  if (h.PageOf(r) > h.first) pool.ReportDamagedFile("AddDataRecord", name);
  // Marks r as used and finds the next lowest free number in one step; h.last may grow by a page
  // here.
  h.lowest_free = ClaimNumber(pool, name, h.first, h.last, r);
  // The test is on the record's last page. One move is enough: r starts at the first bitmap page
  // at the latest, and the bitmap moves by at least the pages of one record.
  if (h.PageOf(r) + h.pages_per_record - 1 >= h.first)
    ShiftPages(pool, name, h.first, h.last, GrowthDistance(h.first, h.pages_per_record));
  // The header goes out before the record because StoreDataRecord reads it again and must find the
  // bitmap at its new place. That call also raises last_record when r is beyond it.
  h.Store();
  pool.WriteHeader(name, h.raw, kDataHeaderSize);
  StoreDataRecord(pool, name, r, record);
  return r;
}

namespace {

// Record r into `destination` when in use, its pages fetched by `page_bytes`(page), which
// gives 512 bytes valid until its next call.
template <typename PageBytes>
void CopyRecord(PagePool& pool, std::string_view routine, std::string_view name, RecordNumber r,
                std::span<std::uint8_t> destination, PageBytes page_bytes) {
  // The header is only read here, so its raw bytes are not copied.
  DataHeader h = LoadHeader(pool, routine, name, false);
  if (!InUse(pool, name, h, r)) return;
  if (destination.size() < h.length) pool.ReportDamagedFile(routine, name);
  std::int32_t page = h.PageOf(r);
  if (h.length <= kPageSize) {
    std::memcpy(destination.data(), page_bytes(page) + h.OffsetOf(r), h.length);
    return;
  }
  // Each page is copied out before the next is fetched, as the pointer from page_bytes lasts only
  // until then. A record of 1000 bytes is copied as 512 and then 488.
  std::size_t done = 0;
  for (; done < h.length; ++page) {
    std::size_t n = h.length - done < std::size_t(kPageSize) ? h.length - done : kPageSize;
    std::memcpy(destination.data() + done, page_bytes(page), n);
    done += n;
  }
}

}  // namespace

void GetDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                   std::span<std::uint8_t> destination) {
  CopyRecord(pool, "GetDataRecord", name, r, destination,
             [&](std::int32_t page) { return pool.ViewPage(name, page); });
}

void PeekDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                    std::span<std::uint8_t> destination) {
  // Declared outside the lambda so that the pointer it returns stays valid after it ends; the next
  // page overwrites the same buffer.
  std::uint8_t buffer[kPageSize];
  CopyRecord(pool, "GetDataRecord", name, r, destination, [&](std::int32_t page) {
    pool.PeekPage(name, page, buffer);
    return static_cast<const std::uint8_t*>(buffer);
  });
}

void StoreDataRecord(PagePool& pool, std::string_view name, RecordNumber r,
                     std::span<const std::uint8_t> record) {
  if (r <= 0) return;
  DataHeader h = LoadHeader(pool, "StoreDataRecord", name);
  if (record.size() < h.length) pool.ReportDamagedFile("StoreDataRecord", name);
  // Mark r in use, extending the bitmap with zero pages when r's bit lies beyond it.
  std::int32_t bit_page = BitmapPageOf(h.first, r);
  if (bit_page > h.last) {
    static const std::uint8_t kZero[kPageSize] = {};
    // Fills every page up to the one needed, so the bitmap has no gap.
    for (std::int32_t p = h.last + 1; p <= bit_page; ++p) pool.WritePage(name, p, kZero);
    // Needs no header write of its own: LoadHeader made sure that last_record's bit lay inside the
    // old bitmap, so r is above last_record and the block at the end stores this value too.
    h.last = bit_page;
  }
  SetUseBit(pool, name, h.first, r, 1);

  std::uint8_t buffer[kPageSize];
  std::int32_t page = h.PageOf(r);
  if (h.length <= kPageSize) {
    // Small records share a page, so it is read first to keep the neighbours' bytes. A page the
    // file does not have yet starts as zeros.
    if (pool.PageExists(name, page))
      pool.ReadPage(name, page, buffer);
    else
      std::memset(buffer, 0, kPageSize);
    std::memcpy(buffer + h.OffsetOf(r), record.data(), h.length);
    pool.WritePage(name, page, buffer);
  } else {
    std::size_t done = 0;
    for (; done < h.length; ++page) {
      std::size_t n = h.length - done < std::size_t(kPageSize) ? h.length - done : kPageSize;
      // Clears what the previous round left, so the tail of the last page is zero: 24 bytes for a
      // record of 1000.
      std::memset(buffer, 0, kPageSize);
      std::memcpy(buffer, record.data() + done, n);
      pool.WritePage(name, page, buffer);
      done += n;
    }
  }
  // Rewriting a record at or below the last one leaves the header page unwritten.
  if (r > h.last_record) {
    h.last_record = r;
    h.Store();
    pool.WriteHeader(name, h.raw, kDataHeaderSize);
  }
}

void DeleteDataRecord(PagePool& pool, std::string_view name, RecordNumber r) {
  DataHeader h = LoadHeader(pool, "DeleteDataRecord", name);
  if (!InUse(pool, name, h, r)) return;
  // The bit is cleared before the search below, which would otherwise stop at r itself. The
  // record's bytes stay in their pages.
  SetUseBit(pool, name, h.first, r, 0);
  if (r < h.lowest_free) h.lowest_free = r;
  // Only deleting the last record can lower last_record. With 1, 2 and 5 in use, deleting 5 passes
  // 4 and 3 and stops at 2; when nothing is left it ends at 0.
  if (r == h.last_record) {
    while (h.last_record != 0 && GetUseBit(pool, name, h.first, h.last_record) == 0) --h.last_record;
  }
  h.Store();
  pool.WriteHeader(name, h.raw, kDataHeaderSize);
}

void ListDataRecords(PagePool& pool, std::string_view name, RecordList& list) {
  DataHeader h = LoadHeader(pool, "ListDataRecords", name);
  CreateList(list);
  // Numbers freed by deletion leave gaps, so each bit is tested; with last_record at 0 the list
  // stays empty.
  for (RecordNumber i = 1; i <= h.last_record; ++i)
    if (GetUseBit(pool, name, h.first, i) == 1) AddToList(pool, i, list);
}

RecordNumber LastRecordNumber(PagePool& pool, std::string_view name) {
  return LoadHeader(pool, "LastRecordNumber", name).last_record;
}

}  // namespace qb
