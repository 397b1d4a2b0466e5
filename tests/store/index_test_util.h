// Pieces shared by the index tests: keys as bytes, hand-made node and header pages, and a
// fixture running a RecordStore in a fresh directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/index_node.h"
#include "store/record_store.h"
#include "store_test_dir.h"

namespace qb::test {

// A counted-string key of K bytes.
inline std::vector<std::uint8_t> TextKey(std::string_view text, int k) {
  // A key is always k bytes: the length first, then the characters, then zeros. TextKey("AB", 5)
  // gives 2, 'A', 'B', 0, 0. The zeros matter because tests compare whole pages byte by byte. k
  // must be at least 1, since the length byte is written unconditionally.
  std::vector<std::uint8_t> key(std::size_t(k), 0);
  key[0] = std::uint8_t(text.size());
  for (std::size_t i = 0; i < text.size() && i + 1 < key.size(); ++i) key[i + 1] = std::uint8_t(text[i]);
  return key;
}

using Entries = std::vector<std::pair<std::int32_t, std::string>>;  // (pointer, key text)

// A node page written out from its fields, the way the format tables describe it.
inline PageBytes NodePage(int k, std::uint8_t type, std::int32_t prev, std::int32_t next,
                          const Entries& entries, std::int32_t trailing = 0) {
  PageBytes page;
  int offset = 0;
  // Each entry takes k + 4 bytes, the pointer before its key, so with k = 20 the entries start at
  // 0, 24, 48 and so on.
  for (const auto& [pointer, text] : entries) {
    page.I32(offset, pointer);
    std::vector<std::uint8_t> key = TextKey(text, k);
    for (std::size_t i = 0; i < key.size(); ++i) page.bytes[std::size_t(offset + 4) + i] = key[i];
    offset += k + 4;
  }
  // After the loop, offset stands just past the last entry, which is where CheckTree looks for the
  // trailing child as pointer(count + 1). In a leaf the argument is ignored.
  if (type == kInnerNode) page.I32(offset, trailing);
  // The links take bytes 502 to 509, type and count the last two, so the entries and any trailing
  // child must end before 502.
  page.I32(502, prev).I32(506, next).At(510, {type, std::uint8_t(entries.size())});
  return page;
}
inline PageBytes Leaf(int k, std::int32_t prev, std::int32_t next, const Entries& entries) {
  return NodePage(k, kLeafNode, prev, next, entries);
}
// Pass 0 as trailing for an inner node that is not the rightmost of its level; CheckTree rejects
// anything else there.
inline PageBytes Inner(int k, std::int32_t prev, std::int32_t next, const Entries& entries,
                       std::int32_t trailing) {
  return NodePage(k, kInnerNode, prev, next, entries, trailing);
}

struct HeaderFields {
  std::int32_t lowest_free, first_bitmap, last_bitmap;
  std::uint8_t key_length;
  std::int32_t root, first_leaf, last_leaf;
  std::uint8_t key_type;
};
inline PageBytes HeaderPage(const HeaderFields& h) {
  PageBytes page;
  // A counted string: 6 is the length of the characters that follow, so the next field starts at
  // 256 + 7 = 263.
  page.At(256, {6, 'V', 'E', 'R', '1', '.', '7'});
  page.I32(263, h.lowest_free).I32(267, h.first_bitmap).I32(271, h.last_bitmap);
  page.At(275, {0, h.key_length, 0});
  page.I32(278, h.root).I32(282, h.first_leaf).I32(286, h.last_leaf);
  page.At(290, {h.key_type});
  return page;
}

class IndexTest : public StoreDirTest {
 protected:
  void SetUp() override {
    StoreDirTest::SetUp();
    store.SetMaxOpenFiles(4);
  }
  void Insert(const std::string& name, RecordNumber r, std::string_view text, int k) {
    store.InsertKey(name, r, TextKey(text, k));
  }
  void Delete(const std::string& name, RecordNumber r, std::string_view text, int k) {
    store.DeleteKey(name, r, TextKey(text, k));
  }
  std::vector<RecordNumber> Scan(const std::string& name, std::string_view text, int k,
                                 std::uint8_t condition) {
    RecordList list;
    store.ScanIndex(name, TextKey(text, k), condition, list);
    return Drain(list);
  }
  std::vector<RecordNumber> Range(const std::string& name, std::string_view text, std::uint8_t kind,
                                  std::uint8_t position) {
    // Unlike Scan, the text goes in as it is, not as a k-byte key.
    RecordList list;
    store.ScanIndexRange(name, text, kind, position, list);
    return Drain(list);
  }
  // The list's entries from the first on; the list is destroyed.
  std::vector<RecordNumber> Drain(RecordList& list) {
    std::vector<RecordNumber> out;
    // Entries count from 1, and the first needs a call of its own before NextInList can go on. An
    // empty list makes neither call.
    for (std::int32_t i = 1; i <= ListSize(list); ++i)
      out.push_back(i == 1 ? store.FirstInList(list) : store.NextInList(list));
    store.DestroyList(list);
    return out;
  }
  std::vector<std::uint8_t> Flushed(const std::string& name) {
    // Changes may still sit in the store's buffers, so they must be written before the file is
    // read from disk.
    store.FlushAllBuffers();
    return FileBytes(name);
  }

  // Declared before the store, which holds its address, so that it is destroyed after it.
  RecordingConsole console;
  RecordStore store{&console, 4242};
};

// Compares two files page by page, naming the first differing byte.
inline ::testing::AssertionResult SameBytes(const std::vector<std::uint8_t>& actual,
                                            const std::vector<std::uint8_t>& expected) {
  // Equal sizes are settled first, so the loop below can index both vectors with one counter.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.size() << " (" << actual.size() / 512 << " pages), expected "
           << expected.size() << " (" << expected.size() / 512 << " pages)";
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      // Byte 1030 of the file is reported as page 2 byte 6. The casts to int print numbers instead
      // of characters.
      return ::testing::AssertionFailure() << "page " << i / 512 << " byte " << i % 512 << ": "
                                           << int(actual[i]) << ", expected " << int(expected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qb::test
