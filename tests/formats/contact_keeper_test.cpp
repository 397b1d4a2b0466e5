// The take-over of vcard.side into the contact store: every entry's contact, UID and vdir state
// kept, a card edited since its import keeping its e-mail, the file kept as vcard.side.bak; a
// damaged file reported and left as it is.
#include "formats/contact_keeper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/vcard_exchange.h"
#include "support/card_folder.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;
using test::Card;

// Two small hex digits for each byte of the record, the form in which a side file holds a card;
// the buffer has room for the two and the closing null.
std::string Hex(const CardRecord& card) {
  std::string out;
  for (std::uint8_t b : card.ToBytes()) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

// Padded with zeros to 16 digits: 5 gives 0000000000000005. The cast is there because %llx needs
// unsigned long long, which std::uint64_t need not be.
std::string Hash(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// One entry of a vcard.side file.
std::string Entry(RecordNumber r, const std::string& uid, const std::string& snapshot, const std::string& seen,
                  const std::string& vcard, const std::string& file, std::uint64_t local, std::uint64_t remote) {
  // The sizes of UID, vCard and file name come first, so a vCard with line breaks of its own can
  // be read back by length. For ann-1 in ann-1.vcf, the UID's size is 5 and the file name's 9. The
  // two card snapshots carry no size; the tests write "-" where there is none.
  return "CARD " + std::to_string(r) + " " + std::to_string(uid.size()) + " " + std::to_string(vcard.size()) + " " +
         std::to_string(file.size()) + " " + Hash(local) + " " + Hash(remote) + "\n" + snapshot + "\n" + seen +
         "\n" + uid + "\n" + vcard + "\n" + file + "\n";
}

// Holds what the card made for Ann lacks: mixed case, an e-mail address and a birthday. Finding
// those in the store proves that they came from the vCard. Its city is Boston, so a later edit of
// the card shows.
const std::string kAnn =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Adams\r\nN:Adams;Ann;;;\r\nEMAIL:ann@acme.example\r\n"
    "ADR:;;1 Main St;Boston;MA;02110;\r\nBDAY:1970-01-02\r\nUID:ann-1\r\nEND:VCARD\r\n";

// Ann is record 1 and Bob record 2, the numbers the entries below refer to.
class TakeOver : public testing::Test {
 protected:
  TakeOver() {
    ann_ = Card{.last = "ADAMS", .first = "ANN", .addr1 = "1 MAIN ST", .city = "BOSTON", .state = "MA", .zip = "02110"};
    bob_ = Card{.last = "BAKER", .first = "BOB", .city = "SALEM"};
    test::WriteCardFile(".", {ann_, bob_});
  }

  // Opens the card file with its keeper, runs `work`, closes everything.
  template <typename F>
  Status Open(F&& work) {
    // Built anew on every call, so a second call sees only what the first left in the files.
    CardFile cards(nullptr, 7);
    ContactStore store("");
    ContactKeeper keeper(cards, store);
    // The take-over happens in this call. If it fails, `work` does not run, but everything is
    // still closed, the keeper before the card file, and the status goes back to the test.
    const Status opened = keeper.Open();
    if (opened.ok()) work(cards, store);
    keeper.Close();
    cards.FlushAll();
    cards.CloseAll();
    return opened;
  }

  TempDir dir_;
  CardRecord ann_, bob_;
};

// Three situations in one file: a card edited since its import, a card unchanged and without a
// stored vCard, and an entry whose record is 0, which has no card.
TEST_F(TakeOver, EveryEntryBecomesAContactWithItsUidAndVdirState) {
  CardRecord ann_now = ann_;
  ann_now.City = "SALEM";  // edited after the import
  {
    CardFile cards(nullptr, 7);
    // The edit is made and the file closed before the keeper first opens it, so the take-over
    // meets a card already changed.
    cards.ReplaceCard(1, ann_, ann_now);
    cards.FlushAll();
    cards.CloseAll();
  }
  // Ann's entry carries both the card as imported and the card as it stands now; the difference
  // between them is her edit. The closing line gives the number of entries.
  const std::string side = "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR /some/where\n" +
                           Entry(1, "ann-1", Hex(ann_), Hex(ann_now), kAnn, "ann-1.vcf", 5, 6) +
                           Entry(2, "bob-2", "-", "-", "", "bob-2.vcf", 7, 8) +
                           Entry(0, "gone", "-", "-", "", "gone.vcf", 9, 10) + "END 3\n";
  test::WriteBytes("vcard.side", side);
  ASSERT_TRUE(Open([&](CardFile&, ContactStore& store) {
                EXPECT_EQ(store.Vdir(), "/some/where");
                // Two, although three contacts can be found by UID: the one with record 0 is not
                // in this count.
                EXPECT_EQ(store.Count(), 2);
                const auto ann = store.ForUid("ann-1");
                ASSERT_TRUE(ann.has_value());
                EXPECT_EQ(ann->record, 1);
                EXPECT_EQ(ann->contact.PreferredEmail(), "ann@acme.example");
                EXPECT_EQ(ann->contact.birthday, "1970-01-02");
                // Still in mixed case from the vCard, as the edit touched only the city.
                EXPECT_EQ(ann->contact.given_name, "Ann");
                ASSERT_EQ(ann->contact.addresses.size(), 1u);
                EXPECT_EQ(ann->contact.addresses[0].locality, "SALEM");  // the edit taken in
                // Changed since its last sync: still counts as changed here.
                EXPECT_EQ(ann->vdir, (VdirState{"ann-1.vcf", 5, 6}));
                // Bob's local hash was 7 in the file and is replaced by the hash of his vCard as
                // written now, while the remote 8 stays. Had 7 been kept, he would look changed at
                // the next sync.
                const auto bob = store.ForUid("bob-2");
                ASSERT_TRUE(bob.has_value());
                EXPECT_EQ(bob->record, 2);
                // Not changed since: its vCard as written now is the one synced.
                EXPECT_EQ(bob->vdir,
                          (VdirState{"bob-2.vcf", ContentHash(VdirText(bob->contact, bob_)), 8}));
                const auto gone = store.ForUid("gone");
                ASSERT_TRUE(gone.has_value());
                EXPECT_EQ(gone->record, 0);
                EXPECT_EQ(gone->vdir.file, "gone.vcf");
              }).ok());
  EXPECT_FALSE(fs::exists("vcard.side"));
  EXPECT_EQ(test::FileBytes("vcard.side.bak"), side);
  // Taken over once: the next opening finds everything as it was left.
  ASSERT_TRUE(Open([&](CardFile&, ContactStore& store) {
                EXPECT_EQ(store.Count(), 2);
                EXPECT_EQ(store.ForUid("ann-1")->record, 1);
              }).ok());
}

TEST_F(TakeOver, ADamagedFileIsReportedAndLeftAsItIs) {
  // The header announces a UID of three bytes, but the text ends at "ab", before the entry's lines
  // are complete.
  const std::string side =
      "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD 1 3 0 0 0000000000000000 0000000000000000\n-\nab";
  test::WriteBytes("vcard.side", side);
  const Status opened = Open([](CardFile&, ContactStore&) {});
  EXPECT_EQ(opened.kind(), Status::Kind::kBadData);
  EXPECT_EQ(opened.message(), "vcard.side is damaged (cut short); it is left as it is (move it away to start afresh)");
  // Compared byte for byte, since a failed take-over must neither rewrite nor rename the file.
  EXPECT_EQ(test::FileBytes("vcard.side"), side);
  EXPECT_FALSE(fs::exists("vcard.side.bak"));
}

// With no vcard.side there is nothing to take over, so no backup appears, yet each card gets a
// contact with a new UID. The card is stored beside the contact and agrees with the one in the
// file.
TEST_F(TakeOver, CardsWithoutAnEntryGetContactsOfTheirOwn) {
  ASSERT_TRUE(Open([&](CardFile&, ContactStore& store) {
                EXPECT_EQ(store.Count(), 2);
                const auto ann = store.ForRecord(1);
                ASSERT_TRUE(ann.has_value());
                EXPECT_EQ(ann->contact.uid.size(), 36u);
                EXPECT_EQ(MembersKey(*ann->card), MembersKey(ann_));
              }).ok());
  EXPECT_FALSE(fs::exists("vcard.side.bak"));
}

}  // namespace
}  // namespace qb
