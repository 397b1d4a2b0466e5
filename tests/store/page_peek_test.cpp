#include <gtest/gtest.h>

#include <array>

#include "store/record_store.h"
#include "store/store_test_dir.h"
#include "support/record_store_parts.h"

namespace qb {
namespace {

using PagePeek = test::StoreDirTest;

// A peek gives the page as it stands (the pool's unwritten copy first) and holds nothing new.
TEST_F(PagePeek, GivesTheCurrentBytesWithoutHoldingThePage) {
  test::RecordingConsole console;
  RecordStore store(&console, 7);
  PagePool& pool = PoolOf(store);
  PoolOf(store).CreateStoreFile("p.dat");
  std::array<std::uint8_t, 512> a{}, b{}, out{};
  a.fill(0xA1);
  b.fill(0xB2);
  pool.WritePage("p.dat", 1, a.data());
  pool.WritePage("p.dat", 2, b.data());
  pool.FlushAllBuffers();
  pool.DropFileBuffers("p.dat");
  b.fill(0xC3);
  pool.WritePage("p.dat", 2, b.data());  // held, dirty, not on disk
  std::uint32_t held = pool.buffers_held();
  pool.PeekPage("p.dat", 1, out.data());
  EXPECT_EQ(out, a);
  EXPECT_FALSE(pool.IsHeld("p.dat", 1));
  pool.PeekPage("p.dat", 2, out.data());
  EXPECT_EQ(out, b);
  EXPECT_EQ(pool.buffers_held(), held);
  EXPECT_THROW(pool.PeekPage("p.dat", 9, out.data()), ProgramAbort);  // past the end
  ASSERT_FALSE(console.lines.empty());
  EXPECT_EQ(console.lines[1], "Operation being performed was a READ operation");
  EXPECT_EQ(console.lines[3], "Error Occurred in the ReadFromDisk routine");
}

}  // namespace
}  // namespace qb
