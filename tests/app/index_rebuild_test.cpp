#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "app/application.h"
#include "cards/card_indexes.h"
#include "screen/headless_terminal.h"
#include "screen/screen_kit.h"
#include "support/temp_dir.h"
#include "support/record_store_parts.h"
#include "support/some_cards.h"

namespace qb {
namespace {

std::vector<std::uint8_t> FileBytes(std::string_view name) {
  std::ifstream in{std::string(name), std::ios::binary};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class IndexRebuild : public ::testing::Test {
 protected:
  IndexRebuild() : kit_(term_), app_(kit_) {
    app_.cardfile.SetMaxOpenFiles(4);
    app_.files.CreateMissingFiles();
  }

  // Cards with few distinct values (long runs of equal keys), empty members, bytes left past
  // a member's length (as shortening a name leaves them), and numbers freed in between. With
  // `one_record`, every card is made in the same record, as the import makes them: each also
  // carries what longer values of the cards before it left past its members' lengths.
  void AddCards(int n, bool one_record = false) {
    std::mt19937 rng(17);
    CardRecord reused;
    for (int i = 0; i < n; ++i) {
      CardRecord fresh;
      CardRecord& c = one_record ? reused : fresh;
      test::FillSomeCard(c, rng);
      StoreOf(app_.cardfile).AddDataRecord("card.dat", c);
    }
    for (RecordNumber r = 5; r <= n; r += 9) StoreOf(app_.cardfile).DeleteDataRecord("card.dat", r);
  }

  std::vector<std::vector<std::uint8_t>> IndexBytes() {
    std::vector<std::vector<std::uint8_t>> out;
    for (CardIndex idx : kRebuildPassOrder) out.push_back(FileBytes(InfoOf(idx).file));
    return out;
  }

  std::vector<std::vector<std::uint8_t>> RebuildAsWritten() {
    RecordStore& store = StoreOf(app_.cardfile);
    AppState& st = app_.state;
    app_.cardfile.ListRecords(st.ZoomList);
    for (CardIndex idx : kRebuildCreateOrder) {
      const CardIndexInfo& info = InfoOf(idx);
      store.CreateIndexFile(info.file, info.key_length, info.key_type);
    }
    for (CardIndex idx : kRebuildPassOrder) {
      for (RecordNumber r : st.ZoomList) {
        st.CurrentRecord = r;
        store.GetDataRecord("card.dat", st.CurrentRecord, st.CurrentCard);
        store.InsertKey(InfoOf(idx).file, st.CurrentRecord, KeyOf(st.CurrentCard, idx));
      }
    }
    st.CurrentRecord = 0;
    store.FlushAllBuffers();
    st.ZoomList.Clear();
    return IndexBytes();
  }

  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  Application app_;
};

// Whatever the pool's size and write mode, the rebuilt files are those of reading every card
// and inserting its key in every pass, and the passes are announced in order.
TEST_F(IndexRebuild, WritesTheFilesThatOneInsertionPerCardAndPassWrites) {
  AddCards(1500);
  for (std::int32_t free_bytes : {26000, 25000 + 300 * 512, 40000000}) {
    SCOPED_TRACE(free_bytes);
    app_.cardfile.SizeBufferPool(free_bytes);
    const std::vector<std::vector<std::uint8_t>> expected = RebuildAsWritten();

    std::vector<std::string> texts;
    app_.files.RebuildIndexFiles([&](int pass, std::string_view text) {
      EXPECT_EQ(pass, int(texts.size()) + 1);
      texts.emplace_back(text);
    });
    EXPECT_EQ(app_.state.CurrentRecord, 0);
    EXPECT_EQ(app_.state.ZoomList.Size(), 1500 - 167);
    CardRecord last;
    app_.cardfile.GetCard(app_.state.ZoomList.Last(), last);
    EXPECT_EQ(app_.state.CurrentCard, last);
    app_.state.ZoomList.Clear();

    EXPECT_EQ(texts, (std::vector<std::string>{
                         "File 1 of 11  lname.ndx", "File 2 of 11  fname.ndx", "File 3 of 11  company.ndx",
                         "File 4 of 11  addr1.ndx", "File 5 of 11  city.ndx", "File 6 of 11  state.ndx",
                         "File 7 of 11  zipcode.ndx", "File 8 of 11  phone.ndx", "File 9 of 11  notes.ndx",
                         "File 10 of 11  code.ndx", "File 11 of 11  tag.ndx"}));
    const std::vector<std::vector<std::uint8_t>> rebuilt = IndexBytes();
    for (std::size_t i = 0; i < kRebuildPassOrder.size(); ++i)
      EXPECT_TRUE(rebuilt[i] == expected[i]) << InfoOf(kRebuildPassOrder[i]).file;
  }
}

// The same for cards made as the import makes them, with the keys gathered all at once, a few
// passes at a time, or one pass at a time.
TEST_F(IndexRebuild, CardsCarryingTheLeftoversOfTheCardsBeforeThemForAnyKeyBudget) {
  AddCards(1200, true);
  app_.cardfile.SizeBufferPool(25000 + 300 * 512);
  const std::vector<std::vector<std::uint8_t>> expected = RebuildAsWritten();
  for (std::size_t budget : {CardFile::kDefaultRebuildKeyBudget, std::size_t(300000), std::size_t(1)}) {
    SCOPED_TRACE(budget);
    app_.cardfile.rebuild_key_budget = budget;
    app_.files.RebuildIndexFiles(nullptr);
    app_.state.ZoomList.Clear();
    const std::vector<std::vector<std::uint8_t>> rebuilt = IndexBytes();
    for (std::size_t i = 0; i < kRebuildPassOrder.size(); ++i)
      EXPECT_TRUE(rebuilt[i] == expected[i]) << InfoOf(kRebuildPassOrder[i]).file;
  }
}

TEST_F(IndexRebuild, AnEmptyCardFileGivesElevenEmptyIndexes) {
  const std::vector<std::vector<std::uint8_t>> fresh = RebuildAsWritten();
  app_.files.RebuildIndexFiles(nullptr);
  EXPECT_EQ(app_.state.CurrentRecord, 0);
  EXPECT_EQ(app_.state.ZoomList.Size(), 0);
  EXPECT_EQ(IndexBytes(), fresh);
  for (const std::vector<std::uint8_t>& bytes : fresh) EXPECT_EQ(bytes.size(), 4u * 512u);
}

}  // namespace
}  // namespace qb
