#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/record_store.h"
#include "store/store_test_dir.h"

namespace qb {
namespace {

using RecordPeek = test::StoreDirTest;

// Peeking at many records in one go gives, record after record, what peeking at each gives:
// records several to a page and one to a page (one page and more than one page long), numbers
// freed in between, numbers never used or beyond the last, pages changed in the pool and not
// yet written, and a pool too small to hold the file.
TEST_F(RecordPeek, ManyInOneGoGiveWhatEachOneGives) {
  test::RecordingConsole console;
  RecordStore store(&console, 7);
  store.SetMaxOpenFiles(4);
  store.SetMaxBufferPages(6);
  for (std::uint16_t length : {std::uint16_t(100), std::uint16_t(357), std::uint16_t(512), std::uint16_t(700)}) {
    SCOPED_TRACE(length);
    const std::string name = "r" + std::to_string(length) + ".dat";
    store.CreateDataFile(name, length);
    std::vector<std::uint8_t> record(length);
    for (int i = 1; i <= 1000; ++i) {
      for (std::size_t b = 0; b < record.size(); ++b) record[b] = std::uint8_t(i * 7 + b);
      store.AddDataRecord(name, record);
    }
    for (RecordNumber r = 3; r <= 1000; r += 17) store.DeleteDataRecord(name, r);
    store.FlushAllBuffers();
    record.assign(length, 0xEE);
    store.StoreDataRecord(name, 500, record);  // in the pool only

    std::vector<RecordNumber> numbers{1, 2, 3, 4};
    for (RecordNumber r = 5; r <= 1000; r += 1 + r % 3) numbers.push_back(r);
    numbers.push_back(1001);
    numbers.push_back(5000);
    std::vector<std::vector<std::uint8_t>> one_by_one, in_one_go;
    std::vector<std::uint8_t> into(length, 0x11);
    for (RecordNumber r : numbers) {
      store.PeekDataRecord(name, r, std::span<std::uint8_t>(into));
      one_by_one.push_back(into);
    }
    into.assign(length, 0x11);
    std::vector<RecordNumber> visited;
    store.PeekDataRecords(name, numbers, std::span<std::uint8_t>(into), [&](RecordNumber r) {
      visited.push_back(r);
      in_one_go.push_back(into);
    });
    EXPECT_EQ(visited, numbers);
    EXPECT_TRUE(in_one_go == one_by_one);
  }
  EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace qb
