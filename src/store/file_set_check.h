// File set check: whether a data file and the indexes over it are sound and in step. Every
// index must hold exactly one pair (record number, key) for each record in use, its key the
// record's field, and its leaves in key order; its length and the data file's must be what
// their headers say. Nothing is changed, apart from TrimToHeader; pages are read without
// being kept in the pool, so a check does not push the pages of the run out of it.
//
// The files are checked as they are on disk: write the pool's changed pages first. Damage the
// check meets is told in its findings, never reported as an I/O error (a page the header says
// lies past the end of the file is itself a finding).
//
// Keys are compared as the index compares them: a counted string by its length and
// characters (bytes after them do not count), a byte key by its byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace qb {

class PagePool;

// One index over the data file: the key of record r is the key_length bytes at `offset` in r.
struct IndexedField {
  std::string_view file;
  std::uint16_t offset;
  std::uint8_t key_length;
  std::uint8_t key_type;
};

struct FileSetFindings {
  // Records in use in the data file (by its bitmap); -1 when its header is not sound.
  std::int32_t records = -1;
  // The data file: empty when sound, else what is wrong (e.g. "card.dat is 12 pages long, its
  // header says 10").
  std::string data_fault;
  // The indexes: one text per index out of step with the data file or unsound, in the order
  // given (e.g. "lname.ndx holds 99 keys for 100 records").
  std::vector<std::string> index_faults;
  bool in_step() const { return data_fault.empty() && index_faults.empty(); }
};

// Every test above, on the data file and each index.
FileSetFindings CheckFileSet(PagePool& pool, std::string_view data_file,
                             std::span<const IndexedField> indexes);

// The quick tests only, for every start-up: the data file's header and length, each index's
// header and length (no walk of its leaves), and that `listed` (the records an index gave,
// -1 not to test) equals the records in use. Empty when nothing disagrees, else the first
// disagreement.
std::string QuickCheckFileSet(PagePool& pool, std::string_view data_file,
                              std::span<const IndexedField> indexes, std::int32_t listed);

// A data or index file longer than its header says (its bitmap no longer on its last page, as
// a run ended just after the bitmap moved up leaves it) is cut back to end with its bitmap:
// the pages past it hold nothing the header knows. True when it was cut. The file's pages are
// dropped from the pool; none may be held dirty.
bool TrimToHeader(PagePool& pool, std::string_view name);

// The keys the index holds, counted from its leaves in use (by its bitmap) in one reading of
// the file: -1 when its header is not sound or a leaf holds more than it can. Without a walk of
// the tree, for every start: an index a run left behind card.dat differs in this count.
std::int64_t CountIndexKeys(PagePool& pool, std::string_view index);

// Records in use in the data file by its bitmap, -1 when its header is not sound.
std::int32_t CountRecordsInUse(PagePool& pool, std::string_view data_file);

}  // namespace qb
