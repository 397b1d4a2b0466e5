// vCard import, export and sync on real card files: the side store kept in step through the
// card-file layer, lossless round trips, vdir files written only when they change, and the
// sync rule for changes on either or both sides.
#include "formats/vcard_exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/vcard_card.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

std::string V3(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n"; }

// A card file in a folder of its own, with its side store kept by the card-file layer.
class Folder {
 public:
  explicit Folder(const std::string& name) : home_(fs::current_path()), dir_(fs::absolute(name)) {
    fs::create_directories(dir_);
    Enter();
    cards_ = std::make_unique<CardFile>(nullptr, 7);
    cards_->CreateMissingFiles();
    side_ = std::make_unique<VCardSideStore>(dir_.string());
    EXPECT_TRUE(side_->Load().ok());
    side_->Reconcile(*cards_);
    keeper_ = std::make_unique<SideStoreKeeper>(*side_);
    keeper_->set_write_through(true);
    cards_->SetObserver(keeper_.get());
    exchange_ = std::make_unique<VCardExchange>(*cards_, *side_);
    exchange_->set_now("2026-12-20T12:00:00Z");
    Leave();
  }
  ~Folder() { Close(); }

  void Close() {
    if (!cards_) return;
    Enter();
    EXPECT_TRUE(side_->Save().ok());
    cards_->SetObserver(nullptr);
    keeper_.reset();
    cards_->FlushAll();
    cards_->CloseAll();
    exchange_.reset();
    cards_.reset();
    side_.reset();
    Leave();
  }

  // Runs `work` with the card file's folder as the current one, as the program does.
  template <typename F>
  auto In(F&& work) {
    Enter();
    struct Back {
      Folder* f;
      ~Back() { f->Leave(); }
    } back{this};
    return work(*exchange_, *cards_, *side_);
  }

  // Every card as its members, by last name.
  std::vector<std::string> Cards() {
    return In([](VCardExchange&, CardFile& cards, VCardSideStore&) {
      std::vector<std::string> out;
      CardList all = cards.NewList();
      cards.ListInOrder(CardIndex::LName, all);
      for (RecordNumber r : all) {
        const CardRecord c = cards.GetCard(r);
        out.push_back(c.FirstName.str() + " " + c.LastName.str() + "|" + c.Company.str() + "|" + c.Address1.str() +
                      "|" + c.City.str() + "|" + c.State.str() + "|" + c.ZipCode.str() + "|" + c.Phone.str());
      }
      return out;
    });
  }

  // Every card in last-name order as the export job writes a vCard file (WriteVCards): each
  // card's vCard as VCardExchange::ExportCard gives it, one after another.
  std::string Exported() {
    return In([](VCardExchange& x, CardFile& cards, VCardSideStore&) {
      std::string out;
      CardList all = cards.NewList();
      cards.ListInOrder(CardIndex::LName, all);
      for (RecordNumber r : all) out += x.ExportCard(r, cards.GetCard(r));
      return out;
    });
  }

  RecordNumber RecordOf(const std::string& last) {
    return In([&](VCardExchange&, CardFile& cards, VCardSideStore&) {
      CardList all = cards.NewList();
      cards.ListInOrder(CardIndex::LName, all);
      for (RecordNumber r : all) {
        if (cards.GetCard(r).LastName.str() == last) return r;
      }
      return RecordNumber{0};
    });
  }

  const fs::path& dir() const { return dir_; }

 private:
  void Enter() { fs::current_path(dir_); }
  void Leave() { fs::current_path(home_); }

  fs::path home_, dir_;
  std::unique_ptr<CardFile> cards_;
  std::unique_ptr<VCardSideStore> side_;
  std::unique_ptr<SideStoreKeeper> keeper_;
  std::unique_ptr<VCardExchange> exchange_;
};

// 2.1 quoted-printable with accents, 3.0 folded and escaped, 4.0 with a tel: URI.
const std::string kMixed =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
    "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Stra=DFe 1=\r\n2;K=F6ln;NW;50667;Germany\r\n"
    "TEL;HOME;VOICE:+1 (212) 555-0101\r\nEMAIL;INTERNET:juergen@example.de\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dupr\xC3\xA9;Ren\xC3\xA9\r\n e;;;\r\nFN:Ren\xC3\xA9\xC3\r\n \xA9 Dupr\xC3\xA9\r\n"
    "ORG:Caf\xC3\xA9\\, Bar \\; Grill\r\nADR;TYPE=work:;;12 Rue de la Paix\\nB\xC3\xA2timent 2;Paris;;75002;France\r\n"
    "TEL;TYPE=work:212.555.0102\r\nNOTE:first line\\nsecond line\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Zo\xC3\xAB Zhang\r\nN:Zhang;Zo\xC3\xAB;;;\r\n"
    "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=2:tel:+1-617-555-0103\r\nTEL;VALUE=uri;PREF=1:tel:+1-617-555-0104\r\n"
    "ADR;TYPE=home:;;5 Elm St;Cambridge;MA;02139;USA\r\nEMAIL:zoe@example.com\r\nUID:urn:uuid:zoe-1\r\nEND:VCARD\r\n";

TEST(VCardImport, MixedVersionsGiveEveryNameAddressAndPhone) {
  TempDir tmp;
  Folder a("a");
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) { x.ImportText(kMixed, "mixed.vcf", report); });
  EXPECT_EQ(report.added, 3);
  // Names in the PC set's capitals (ë has none: E); the postcodes of Paris and Köln are no zip
  // codes.
  EXPECT_EQ(a.Cards(), (std::vector<std::string>{
                           "REN\x90" "E DUPR\x90|CAF\x90, BAR ; GRILL|12 RUE DE LA PAIX|PARIS|||2125550102",
                           "J\x9A" "RGEN M\x9ALLER||STRASSE 12|K\x99LN|NW||2125550101",
                           "ZOE ZHANG||5 ELM ST|CAMBRIDGE|MA|02139|6175550104"}));
}

TEST(VCardImport, EmptyAndBrokenInputsAreClear) {
  TempDir tmp;
  Folder a("a");
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) {
    x.ImportText("", "empty.vcf", report);
    x.ImportText("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut Short\r\nno colon here\r\n", "cut.vcf", report);
    x.ImportText(V3("URL:https://example.com/\r\n"), "bare.vcf", report);
    // An e-mail address alone names its card.
    x.ImportText(V3("EMAIL:only@example.com\r\n"), "mail.vcf", report);
  });
  EXPECT_EQ(report.added, 2);
  EXPECT_EQ(report.skipped, 1);
  EXPECT_EQ(report.lines.Lines(), (std::vector<std::string>{
                              "cut.vcf line 4: no colon: line skipped",
                              "cut.vcf line 4: END:VCARD missing for the card begun on line 1: card kept",
                              "bare.vcf line 1: a vCard: nothing a card can hold, skipped"}));
  EXPECT_EQ(a.Cards(), (std::vector<std::string>{" ONLY||||||", "CUT SHORT||||||"}));
}

const std::string kRich = V3(
    "FN:Ann Adams\r\nN:Adams;Ann;;;\r\nORG:Acme\r\nEMAIL;TYPE=INTERNET:ann@acme.example\r\n"
    "TEL;TYPE=work:+1 212 555 0100\r\nTEL;TYPE=cell:+1 917 555 0101\r\nADR;TYPE=work:;;1 Main St;Boston;MA;02110;USA\r\n"
    "BDAY:1970-01-02\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + std::string(200, 'A') +
    "\r\nURL:http://acme.example/\r\nX-FOO;X-BAR=baz:qux\r\nUID:ann-1\r\nREV:2020-01-01T00:00:00Z\r\n");

// Folds a text of unfolded lines as the writer does.
std::string Folded(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    out += FoldContentLine(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

TEST(VCardRoundTrip, ImportedAndExportedAgainIsTheSame) {
  TempDir tmp;
  Folder a("a");
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) { x.ImportText(kRich, "rich.vcf", report); });
  EXPECT_EQ(a.Exported(), Folded(kRich));
}

TEST(VCardRoundTrip, KeptAcrossRunsAndDiffersOnlyInTheEdit) {
  TempDir tmp;
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) { x.ImportText(kRich, "rich.vcf", report); });
  }
  Folder a("a");
  const RecordNumber r = a.RecordOf("ADAMS");
  ASSERT_NE(r, 0);
  a.In([&](VCardExchange&, CardFile& cards, VCardSideStore&) {
    const CardRecord before = cards.GetCard(r);
    CardRecord after = before;
    after.Phone = "2125550199";
    cards.ReplaceCard(r, before, after);
  });
  const std::string out = a.Exported();
  std::string expected = Folded(kRich);
  const auto swap = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  swap("TEL;TYPE=work:+1 212 555 0100", "TEL;TYPE=work:(212)555-0199");
  swap("REV:2020-01-01T00:00:00Z", "REV:2026-12-20T12:00:00Z");
  EXPECT_EQ(out, expected);
}

TEST(VCardSideStore, KeptInStepByTheCardFile) {
  TempDir tmp;
  Folder a("a");
  std::string uid_before;
  a.In([&](VCardExchange&, CardFile& cards, VCardSideStore& side) {
    CardRecord c;
    c.LastName = "ONE";
    const RecordNumber r1 = cards.AddCard(c);
    c.LastName = "TWO";
    const RecordNumber r2 = cards.AddCard(c);
    ASSERT_NE(side.ForRecord(r1), nullptr);
    ASSERT_NE(side.ForRecord(r2), nullptr);
    uid_before = side.ForRecord(r1)->uid;
    EXPECT_EQ(uid_before.size(), 36u);
    EXPECT_NE(uid_before, side.ForRecord(r2)->uid);
    CardRecord edited = cards.GetCard(r1);
    edited.City = "SALEM";
    cards.ReplaceCard(r1, cards.GetCard(r1), edited);
    EXPECT_EQ(side.ForRecord(r1)->uid, uid_before);
    cards.DeleteCard(r2, cards.GetCard(r2));
    EXPECT_EQ(side.ForRecord(r2), nullptr);
    EXPECT_EQ(side.entries().size(), 1u);
  });
  // An edit of every name keeps the UID too, across runs.
  a.In([&](VCardExchange&, CardFile& cards, VCardSideStore& side) {
    const RecordNumber r = side.ForUid(uid_before)->record;
    CardRecord c = cards.GetCard(r), renamed = c;
    renamed.LastName = "OTHER";
    renamed.FirstName = "SOMEONE";
    cards.ReplaceCard(r, c, renamed);
  });
  {
    VCardSideStore side(a.dir().string());
    ASSERT_TRUE(side.Load().ok());
    a.In([&](VCardExchange&, CardFile& cards, VCardSideStore&) { side.Reconcile(cards); });
    ASSERT_NE(side.ForUid(uid_before), nullptr);
    EXPECT_GT(side.ForUid(uid_before)->record, 0);
  }
  // Written at once, and read back the same.
  VCardSideStore again(a.dir().string());
  ASSERT_TRUE(again.Load().ok());
  ASSERT_EQ(again.entries().size(), 1u);
  EXPECT_EQ(again.entries()[0].uid, uid_before);
}

TEST(VCardSideStore, CardsMovedOrDeletedBehindItsBackAreFoundAgain) {
  TempDir tmp;
  std::map<std::string, std::string> uid_of;  // last name -> UID
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile& cards, VCardSideStore& side) {
      x.ImportText(kMixed, "mixed.vcf", report);
      for (const auto& e : side.entries()) uid_of[cards.GetCard(e.record).LastName.str()] = e.uid;
      // As a repair does: card.dat made anew, the cards added again in another order, one left
      // out, and the store not told.
      cards.SetObserver(nullptr);
      std::vector<CardRecord> kept;
      for (const auto& e : side.entries()) kept.push_back(cards.GetCard(e.record));
      for (const auto& e : std::vector<SideEntry>(side.entries())) cards.DeleteCard(e.record, cards.GetCard(e.record));
      cards.AddCard(kept[2]);
      cards.AddCard(kept[0]);
    });
  }
  Folder a("a");  // reconciles as every command does
  a.In([&](VCardExchange&, CardFile& cards, VCardSideStore& side) {
    ASSERT_EQ(side.entries().size(), 2u);
    for (const auto& e : side.entries()) {
      ASSERT_GT(e.record, 0);
      EXPECT_EQ(uid_of[cards.GetCard(e.record).LastName.str()], e.uid) << cards.GetCard(e.record).LastName.str();
    }
  });
}

TEST(VCardSideStore, DamageIsReportedAndNothingIsOverwritten) {
  TempDir tmp;
  test::WriteBytes("vcard.side",
                   "QUILLONDERBROOK VCARD SIDE STORE 1\nVDIR \nCARD 1 3 0 0 0000000000000000 0000000000000000\n-\nab");
  VCardSideStore side("");
  const Status loaded = side.Load();
  EXPECT_EQ(loaded.kind(), Status::Kind::kBadData);
  EXPECT_EQ(loaded.message(), "vcard.side is damaged (cut short)");
  EXPECT_TRUE(side.entries().empty());
}

TEST(VCardSideStore, SaveAndLoadGiveTheSameEntries) {
  TempDir tmp;
  VCardSideStore side("");
  side.set_vdir("/some/where");
  SideEntry& e = side.Add(3, "u-3");
  CardRecord c;
  c.LastName = "X";
  e.snapshot = c;
  e.vcard = "BEGIN:VCARD\r\nNOTE:two\nlines\r\nEND:VCARD\r\n";
  e.file = "u-3.vcf";
  e.local_hash = 5;
  e.remote_hash = 0xffffffffffffffffULL;
  const std::string vcard = e.vcard;
  side.Add(0, "gone");
  ASSERT_TRUE(side.Save().ok());
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator{}), 1);  // nothing beside it
  VCardSideStore again("");
  ASSERT_TRUE(again.Load().ok());
  EXPECT_EQ(again.vdir(), "/some/where");
  ASSERT_EQ(again.entries().size(), 2u);
  const SideEntry& a = again.entries()[0];
  EXPECT_EQ(a.record, 3);
  EXPECT_EQ(a.uid, "u-3");
  ASSERT_TRUE(a.snapshot.has_value());
  EXPECT_EQ(a.snapshot->LastName.str(), "X");
  EXPECT_EQ(a.vcard, vcard);
  EXPECT_EQ(a.file, "u-3.vcf");
  EXPECT_EQ(a.local_hash, 5u);
  EXPECT_EQ(a.remote_hash, 0xffffffffffffffffULL);
  EXPECT_EQ(again.entries()[1].record, 0);
  EXPECT_EQ(again.ForUid("gone"), &again.entries()[1]);
}

TEST(VCardVdir, OnlyChangedCardsAreRewrittenAndDeletedOnesRemoved) {
  TempDir tmp;
  Folder a("a");
  const fs::path vdir = fs::absolute("vdir");
  VCardReport first;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) {
    x.ImportText(kMixed, "mixed.vcf", first);
    EXPECT_TRUE(x.ExportVdir(vdir.string(), first).ok());
  });
  EXPECT_EQ(first.written, 3);
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(vdir)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  // "urn:uuid:zoe-1" is not a safe file name: a hash of it is.
  EXPECT_NE(std::find(names.begin(), names.end(), VdirFileName("urn:uuid:zoe-1")), names.end());
  EXPECT_EQ(VdirFileName("urn:uuid:zoe-1").size(), 20u);

  const RecordNumber zhang = a.RecordOf("ZHANG"), dupre = a.RecordOf("DUPR\x90");
  VCardReport second;
  a.In([&](VCardExchange& x, CardFile& cards, VCardSideStore& side) {
    const std::string dupre_file = side.ForRecord(dupre)->file;
    CardRecord c = cards.GetCard(zhang);
    CardRecord edited = c;
    edited.Note1 = "MOVED";
    cards.ReplaceCard(zhang, c, edited);
    cards.DeleteCard(dupre, cards.GetCard(dupre));
    EXPECT_TRUE(x.ExportVdir(vdir.string(), second).ok());
    EXPECT_FALSE(fs::exists(vdir / dupre_file));
    const std::string file = test::FileBytes(vdir / side.ForRecord(zhang)->file);
    EXPECT_EQ(side.ForUid(UidOf(ReadVCards(file).cards.at(0))), side.ForRecord(zhang));
    EXPECT_NE(file.find("NOTE:MOVED\r\n"), std::string::npos);
  });
  EXPECT_EQ(second.written, 1);
  EXPECT_EQ(second.unchanged, 1);
  EXPECT_EQ(second.removed, 1);
}

// Two card files sharing one vdir, as two machines behind a CardDAV server would.
TEST(VCardSync, ChangesTravelBothWaysAndAConflictKeepsBoth) {
  TempDir tmp;
  Folder a("a"), b("b");
  const std::string vdir = fs::absolute("vdir").string();
  const auto sync = [&](Folder& f) {
    VCardReport report;
    f.In([&](VCardExchange& x, CardFile&, VCardSideStore&) {
      EXPECT_TRUE(x.SyncVdir(vdir, report).ok());
    });
    return report;
  };
  const auto edit = [&](Folder& f, const std::string& last, auto change) {
    const RecordNumber r = f.RecordOf(last);
    ASSERT_NE(r, 0) << last;
    f.In([&](VCardExchange&, CardFile& cards, VCardSideStore&) {
      const CardRecord before = cards.GetCard(r);
      CardRecord after = before;
      change(after);
      cards.ReplaceCard(r, before, after);
    });
  };
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) {
    VCardReport report;
    x.ImportText(kMixed, "mixed.vcf", report);
  });
  EXPECT_EQ(sync(a).written, 3);
  EXPECT_EQ(sync(b).added, 3);
  EXPECT_EQ(b.Cards(), a.Cards());
  EXPECT_EQ(sync(a).unchanged, 3);  // nothing moved

  // An edit and a delete in b reach a.
  edit(b, "ZHANG", [](CardRecord& c) { c.City = "BOSTON"; });
  const RecordNumber dupre = b.RecordOf("DUPR\x90");
  b.In([&](VCardExchange&, CardFile& cards, VCardSideStore&) { cards.DeleteCard(dupre, cards.GetCard(dupre)); });
  const VCardReport from_b = sync(b);
  EXPECT_EQ(from_b.written, 1);
  EXPECT_EQ(from_b.removed, 1);
  const VCardReport to_a = sync(a);
  EXPECT_EQ(to_a.updated, 1);
  EXPECT_EQ(to_a.deleted, 1);
  EXPECT_EQ(a.Cards(), b.Cards());
  EXPECT_EQ(a.Cards().size(), 2u);

  // Both change the same card: neither version is lost.
  edit(a, "ZHANG", [](CardRecord& c) { c.Phone = "6175550000"; });
  edit(b, "ZHANG", [](CardRecord& c) { c.Phone = "6175559999"; });
  EXPECT_EQ(sync(b).written, 1);
  const VCardReport conflict = sync(a);
  EXPECT_EQ(conflict.conflicts, 1);
  const std::vector<std::string> in_a = a.Cards();
  ASSERT_EQ(in_a.size(), 3u);
  EXPECT_NE(std::find(in_a.begin(), in_a.end(), "ZOE ZHANG||5 ELM ST|BOSTON|MA|02139|6175550000"), in_a.end());
  EXPECT_NE(std::find(in_a.begin(), in_a.end(), "ZOE ZHANG||5 ELM ST|BOSTON|MA|02139|6175559999"), in_a.end());
  sync(b);
  EXPECT_EQ(b.Cards(), a.Cards());
  // And then all is quiet.
  EXPECT_EQ(sync(a).written + sync(b).written, 0);
}

TEST(VCardSync, DeletedHereButChangedThereKeepsTheChange) {
  TempDir tmp;
  Folder a("a"), b("b");
  const std::string vdir = fs::absolute("vdir").string();
  VCardReport r;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) {
    x.ImportText(kRich, "rich.vcf", r);
    EXPECT_TRUE(x.SyncVdir(vdir, r).ok());
  });
  b.In([&](VCardExchange& x, CardFile&, VCardSideStore&) { EXPECT_TRUE(x.SyncVdir(vdir, r).ok()); });
  const RecordNumber ra = a.RecordOf("ADAMS"), rb = b.RecordOf("ADAMS");
  a.In([&](VCardExchange&, CardFile& cards, VCardSideStore&) { cards.DeleteCard(ra, cards.GetCard(ra)); });
  b.In([&](VCardExchange& x, CardFile& cards, VCardSideStore&) {
    CardRecord c = cards.GetCard(rb), e = c;
    e.Note1 = "STILL HERE";
    cards.ReplaceCard(rb, c, e);
    EXPECT_TRUE(x.SyncVdir(vdir, r).ok());
  });
  VCardReport last;
  a.In([&](VCardExchange& x, CardFile&, VCardSideStore&) { EXPECT_TRUE(x.SyncVdir(vdir, last).ok()); });
  EXPECT_EQ(last.added, 1);
  ASSERT_EQ(a.Cards().size(), 1u);
  // The e-mail and the rest came along.
  const std::string text = a.Exported();
  EXPECT_NE(text.find("EMAIL;TYPE=INTERNET:ann@acme.example"), std::string::npos);
  EXPECT_NE(text.find("NOTE:STILL HERE"), std::string::npos);
}

}  // namespace
}  // namespace qb
