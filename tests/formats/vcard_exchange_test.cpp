// vCard import, export and sync on real card files: the contact store kept in step through the
// card-file layer, lossless round trips, vdir files written only when they change, and the
// sync rule for changes on either or both sides.
#include "formats/vcard_exchange.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

namespace fs = std::filesystem;

std::string V3(const std::string& body) { return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n"; }

// A card file in a folder of its own, with its contact store kept by the card-file layer.
class Folder {
 public:
  explicit Folder(const std::string& name) : home_(fs::current_path()), dir_(fs::absolute(name)) {
    fs::create_directories(dir_);
    Enter();
    cards_ = std::make_unique<CardFile>(nullptr, 7);
    cards_->CreateMissingFiles();
    store_ = std::make_unique<ContactStore>(dir_.string());
    keeper_ = std::make_unique<ContactKeeper>(*cards_, *store_);
    keeper_->set_now("2026-12-20T12:00:00Z");
    EXPECT_TRUE(keeper_->Open().ok());
    exchange_ = std::make_unique<VCardExchange>(*keeper_);
    Leave();
  }
  ~Folder() { Close(); }

  void Close() {
    if (!cards_) return;
    Enter();
    EXPECT_TRUE(store_->TakeError().ok());
    exchange_.reset();
    keeper_->Close();
    keeper_.reset();
    cards_->FlushAll();
    cards_->CloseAll();
    cards_.reset();
    store_.reset();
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
    return work(*exchange_, *cards_, *store_);
  }

  // Every card as its members, by last name.
  std::vector<std::string> Cards() {
    return In([](VCardExchange&, CardFile& cards, ContactStore&) {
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
    return In([](VCardExchange& x, CardFile& cards, ContactStore&) {
      std::string out;
      CardList all = cards.NewList();
      cards.ListInOrder(CardIndex::LName, all);
      for (RecordNumber r : all) out += x.ExportCard(r, cards.GetCard(r));
      return out;
    });
  }

  RecordNumber RecordOf(const std::string& last) {
    return In([&](VCardExchange&, CardFile& cards, ContactStore&) {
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
  std::unique_ptr<ContactStore> store_;
  std::unique_ptr<ContactKeeper> keeper_;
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
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) { x.ImportText(kMixed, "mixed.vcf", report); });
  EXPECT_EQ(report.added, 3);
  // Names in the PC set's capitals (ë has none: E); the postcodes of Paris and Köln are no zip
  // codes.
  EXPECT_EQ(a.Cards(), (std::vector<std::string>{
                           // A postcode of another country is no zip: the contact keeps it.
                           "REN\x90" "E DUPR\x90|CAF\x90, BAR ; GRILL|12 RUE DE LA PAIX|PARIS|||2125550102",
                           "J\x9A" "RGEN M\x9ALLER||STRASSE 12|K\x99LN|NW||2125550101",
                           "ZOE ZHANG||5 ELM ST|CAMBRIDGE|MA|02139|6175550104"}));
}

TEST(VCardImport, EmptyAndBrokenInputsAreClear) {
  TempDir tmp;
  Folder a("a");
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) {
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

// The photo line is 227 characters long, well past the point where the writer folds. Exported text
// is therefore compared with a folded copy of this one.
const std::string kRich = V3(
    "FN:Ann Adams\r\nN:Adams;Ann;;;\r\nORG:Acme\r\nEMAIL;TYPE=INTERNET:ann@acme.example\r\n"
    "TEL;TYPE=work:+1 212 555 0100\r\nTEL;TYPE=cell:+1 917 555 0101\r\nADR;TYPE=work:;;1 Main St;Boston;MA;02110;USA\r\n"
    "BDAY:1970-01-02\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + std::string(200, 'A') +
    "\r\nURL:http://acme.example/\r\nX-FOO;X-BAR=baz:qux\r\nUID:ann-1\r\nREV:2020-01-01T00:00:00Z\r\n");

// The content lines of a vCard text, unfolded, in order of their text: what it holds,
// whatever order the writer puts its properties in. EMAIL's default type is left out.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  for (const VCard& v : ReadVCards(text).cards) {
    out.push_back("VERSION:" + v.version);
    for (const VCardProperty& p : v.properties) {
      std::string line = ContentLine(p);
      if (line.starts_with("EMAIL;TYPE=INTERNET:")) line = "EMAIL:" + line.substr(20);
      out.push_back(line);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(VCardRoundTrip, ImportedAndExportedAgainIsTheSame) {
  TempDir tmp;
  Folder a("a");
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) { x.ImportText(kRich, "rich.vcf", report); });
  EXPECT_EQ(Lines(a.Exported()), Lines(kRich));
}

TEST(VCardRoundTrip, KeptAcrossRunsAndDiffersOnlyInTheEdit) {
  TempDir tmp;
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile&, ContactStore&) { x.ImportText(kRich, "rich.vcf", report); });
  }
  Folder a("a");
  const RecordNumber r = a.RecordOf("ADAMS");
  ASSERT_NE(r, 0);
  a.In([&](VCardExchange&, CardFile& cards, ContactStore&) {
    const CardRecord before = cards.GetCard(r);
    CardRecord after = before;
    after.Phone = "2125550199";
    cards.ReplaceCard(r, before, after);
  });
  const std::string out = a.Exported();
  std::string expected = kRich;
  const auto swap = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  };
  swap("TEL;TYPE=work:+1 212 555 0100", "TEL;TYPE=work:(212)555-0199");
  swap("REV:2020-01-01T00:00:00Z", "REV:2026-12-20T12:00:00Z");
  EXPECT_EQ(Lines(out), Lines(expected));
}

TEST(ContactsOfCards, KeptInStepByTheCardFile) {
  TempDir tmp;
  Folder a("a");
  std::string uid_before;
  a.In([&](VCardExchange&, CardFile& cards, ContactStore& store) {
    CardRecord c;
    c.LastName = "ONE";
    const RecordNumber r1 = cards.AddCard(c);
    c.LastName = "TWO";
    const RecordNumber r2 = cards.AddCard(c);
    ASSERT_TRUE(store.ForRecord(r1).has_value());
    ASSERT_TRUE(store.ForRecord(r2).has_value());
    uid_before = store.ForRecord(r1)->contact.uid;
    EXPECT_EQ(uid_before.size(), 36u);
    EXPECT_NE(uid_before, store.ForRecord(r2)->contact.uid);
    CardRecord edited = cards.GetCard(r1);
    edited.City = "SALEM";
    cards.ReplaceCard(r1, cards.GetCard(r1), edited);
    EXPECT_EQ(store.ForRecord(r1)->contact.uid, uid_before);
    EXPECT_EQ(store.ForRecord(r1)->card->City.str(), "SALEM");
    cards.DeleteCard(r2, cards.GetCard(r2));
    EXPECT_FALSE(store.ForRecord(r2).has_value());
    EXPECT_EQ(store.Count(), 1);
  });
  // An edit of every name keeps the UID too, across runs.
  a.In([&](VCardExchange&, CardFile& cards, ContactStore& store) {
    const RecordNumber r = store.ForUid(uid_before)->record;
    CardRecord c = cards.GetCard(r), renamed = c;
    renamed.LastName = "OTHER";
    renamed.FirstName = "SOMEONE";
    cards.ReplaceCard(r, c, renamed);
  });
  a.Close();
  ContactStore again(a.dir().string());
  ASSERT_TRUE(again.OpenForReading().ok());
  ASSERT_EQ(again.Count(), 1);
  ASSERT_TRUE(again.ForUid(uid_before).has_value());
  EXPECT_GT(again.ForUid(uid_before)->record, 0);
  EXPECT_EQ(again.ForUid(uid_before)->contact.family_name, "OTHER");
}

TEST(ContactsOfCards, CardsMovedOrDeletedBehindItsBackAreFoundAgain) {
  TempDir tmp;
  std::map<std::string, std::string> uid_of;  // last name -> UID
  std::vector<std::string> mails_of_kept;
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile& cards, ContactStore& store) {
      x.ImportText(kMixed, "mixed.vcf", report);
      std::vector<RecordNumber> records;
      ASSERT_TRUE(store
                      .ForEach([&](const StoredContact& sc) {
                        uid_of[cards.GetCard(sc.record).LastName.str()] = sc.contact.uid;
                        records.push_back(sc.record);
                        return true;
                      })
                      .ok());
      ASSERT_EQ(records.size(), 3u);
      // As a repair or an older version does: the cards deleted, some added again in another
      // order, and the store not told.
      cards.SetObserver(nullptr);
      std::vector<CardRecord> kept;
      for (RecordNumber r : records) kept.push_back(cards.GetCard(r));
      for (RecordNumber r : records) cards.DeleteCard(r, cards.GetCard(r));
      cards.AddCard(kept[2]);
      cards.AddCard(kept[0]);
    });
  }
  Folder a("a");  // catches up as every opening does
  a.In([&](VCardExchange&, CardFile& cards, ContactStore& store) {
    EXPECT_EQ(store.Count(), 2);
    ASSERT_TRUE(store
                    .ForEach([&](const StoredContact& sc) {
                      EXPECT_GT(sc.record, 0);
                      const std::string last = cards.GetCard(sc.record).LastName.str();
                      EXPECT_EQ(uid_of[last], sc.contact.uid) << last;
                      if (last == "M\x9ALLER") {
                        EXPECT_EQ(sc.contact.PreferredEmail(), "juergen@example.de");
                      }
                      return true;
                    })
                    .ok());
  });
}

// A repair packs the cards anew in another order: cards that share a name each find their own
// contact again, never a neighbour's.
TEST(ContactsOfCards, CardsSharingANameFindTheirOwnContactsAfterARepair) {
  TempDir tmp;
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile& cards, ContactStore&) {
      x.ImportText(V3("N:Smith;Ann;;;\r\nEMAIL:ann@example.com\r\n") + V3("N:Smith;Bob;;;\r\nEMAIL:bob@example.com\r\n") +
                       V3("N:Smith;Cy;;;\r\nEMAIL:cy@example.com\r\n"),
                   "smiths.vcf", report);
      cards.SetObserver(nullptr);
      std::vector<CardRecord> kept;
      for (RecordNumber r : {1, 2, 3}) kept.push_back(cards.GetCard(r));
      for (RecordNumber r : {1, 2, 3}) cards.DeleteCard(r, kept[static_cast<std::size_t>(r - 1)]);
      for (auto it = kept.rbegin(); it != kept.rend(); ++it) cards.AddCard(*it);
    });
  }
  Folder a("a");
  a.In([&](VCardExchange&, CardFile& cards, ContactStore& store) {
    EXPECT_EQ(store.Count(), 3);
    for (RecordNumber r : {1, 2, 3}) {
      const std::string first = cards.GetCard(r).FirstName.str();
      const auto sc = store.ForRecord(r);
      ASSERT_TRUE(sc.has_value()) << r;
      std::string lower = first;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(sc->contact.PreferredEmail(), lower + "@example.com") << first;
    }
  });
}

TEST(ContactsOfCards, ACardChangedWithoutTheStoreKeepsItsEmail) {
  TempDir tmp;
  {
    Folder a("a");
    VCardReport report;
    a.In([&](VCardExchange& x, CardFile& cards, ContactStore&) {
      x.ImportText(kRich, "rich.vcf", report);
      cards.SetObserver(nullptr);  // an older version of the program
      const RecordNumber r = 1;
      CardRecord c = cards.GetCard(r), e = c;
      e.City = "SALEM";
      cards.ReplaceCard(r, c, e);
    });
  }
  Folder a("a");
  const std::string text = a.Exported();
  EXPECT_NE(text.find("EMAIL:ann@acme.example"), std::string::npos) << text;
  EXPECT_NE(text.find("SALEM"), std::string::npos) << text;
  EXPECT_NE(text.find("UID:ann-1"), std::string::npos) << text;
}

TEST(VCardVdir, OnlyChangedCardsAreRewrittenAndDeletedOnesRemoved) {
  TempDir tmp;
  Folder a("a");
  const fs::path vdir = fs::absolute("vdir");
  VCardReport first;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) {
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
  a.In([&](VCardExchange& x, CardFile& cards, ContactStore& store) {
    const std::string dupre_file = store.ForRecord(dupre)->vdir.file;
    CardRecord c = cards.GetCard(zhang);
    CardRecord edited = c;
    edited.Note1 = "MOVED";
    cards.ReplaceCard(zhang, c, edited);
    cards.DeleteCard(dupre, cards.GetCard(dupre));
    EXPECT_TRUE(x.ExportVdir(vdir.string(), second).ok());
    EXPECT_FALSE(fs::exists(vdir / dupre_file));
    const std::string file = test::FileBytes(vdir / store.ForRecord(zhang)->vdir.file);
    const VCardReadResult read = ReadVCards(file);
    const VCardProperty* uid = read.cards.at(0).Find("UID");
    ASSERT_NE(uid, nullptr);
    EXPECT_EQ(store.ForUid(uid->value)->record, zhang);
    EXPECT_NE(file.find("NOTE:MOVED\r\n"), std::string::npos);
  });
  EXPECT_EQ(second.written, 1);
  EXPECT_EQ(second.unchanged, 1);
  EXPECT_EQ(second.removed, 1);
}

// A card's UID is in the store from the moment the card is made: an export into a vdir that
// stops part way and runs again writes each card under the one name, never a second copy.
TEST(VCardVdir, AnExportCutShortAndRunAgainWritesEachCardOnce) {
  TempDir tmp;
  Folder a("a");
  const fs::path vdir = fs::absolute("vdir");
  std::set<std::string> names;
  a.In([&](VCardExchange& x, CardFile& cards, ContactStore& store) {
    for (const char* last : {"ONE", "TWO", "THREE"}) {
      CardRecord c;
      c.LastName = last;
      const RecordNumber r = cards.AddCard(c);
      names.insert(VdirFileName(store.ForRecord(r)->contact.uid));
    }
    // The second card's file cannot be written: the export stops there.
    const std::string blocked = VdirFileName(store.ForRecord(2)->contact.uid);
    fs::create_directories(vdir / blocked / "in the way");
    VCardReport cut;
    EXPECT_FALSE(x.ExportVdir(vdir.string(), cut).ok());
    EXPECT_EQ(cut.written, 1);
    fs::remove_all(vdir / blocked);
    // What a write killed half way leaves (platform/atomic_file.h) goes; a running one's stays.
    test::WriteBytes(vdir / ("." + blocked + ".999999999.part"), "BEGIN:VCARD\r\n");
    const std::string running = "." + blocked + "." + std::to_string(::getpid()) + "-1.part";
    test::WriteBytes(vdir / running, "BEGIN:VCARD\r\n");
    VCardReport again;
    ASSERT_TRUE(x.ExportVdir(vdir.string(), again).ok());
    EXPECT_EQ(again.written, 2);
    EXPECT_EQ(again.unchanged, 1);
  });
  std::set<std::string> in_vdir;
  for (const auto& f : fs::directory_iterator(vdir)) {
    const std::string name = f.path().filename().string();
    if (name.ends_with(".part")) {
      EXPECT_NE(name.find("." + std::to_string(::getpid()) + "-1.part"), std::string::npos) << name;
      fs::remove(f.path());
    } else {
      in_vdir.insert(name);
    }
  }
  EXPECT_EQ(in_vdir, names);
  VCardReport sync;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) { EXPECT_TRUE(x.SyncVdir(vdir.string(), sync).ok()); });
  EXPECT_EQ(sync.unchanged, 3);
  EXPECT_EQ(sync.added + sync.written, 0);
}

// Two card files sharing one vdir, as two machines behind a CardDAV server would.
TEST(VCardSync, ChangesTravelBothWaysAndAConflictKeepsBoth) {
  TempDir tmp;
  Folder a("a"), b("b");
  const std::string vdir = fs::absolute("vdir").string();
  const auto sync = [&](Folder& f) {
    VCardReport report;
    f.In([&](VCardExchange& x, CardFile&, ContactStore&) {
      EXPECT_TRUE(x.SyncVdir(vdir, report).ok());
    });
    return report;
  };
  const auto edit = [&](Folder& f, const std::string& last, auto change) {
    const RecordNumber r = f.RecordOf(last);
    ASSERT_NE(r, 0) << last;
    f.In([&](VCardExchange&, CardFile& cards, ContactStore&) {
      const CardRecord before = cards.GetCard(r);
      CardRecord after = before;
      change(after);
      cards.ReplaceCard(r, before, after);
    });
  };
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) {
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
  b.In([&](VCardExchange&, CardFile& cards, ContactStore&) { cards.DeleteCard(dupre, cards.GetCard(dupre)); });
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

// A vdir the sync states do not refer to (a copy, the folder moved): its files are just what
// this card file writes, and none is taken for a card changed on both sides.
TEST(VCardSync, AVdirCopiedElsewhereHoldsTheSameCards) {
  TempDir tmp;
  Folder a("a");
  const fs::path vdir = fs::absolute("vdir"), copy = fs::absolute("copy");
  a.In([&](VCardExchange& x, CardFile& cards, ContactStore&) {
    CardRecord c;
    c.LastName = "CODED";
    c.Code = "A";
    c.TagMark = 1;
    c.Phone = "5551234567";  // as typed; read in from a vCard, no North American number
    cards.AddCard(c);
    VCardReport first;
    ASSERT_TRUE(x.SyncVdir(vdir.string(), first).ok());
    EXPECT_EQ(first.written, 1);
  });
  fs::copy(vdir, copy);
  VCardReport report;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) { ASSERT_TRUE(x.SyncVdir(copy.string(), report).ok()); });
  EXPECT_EQ(report.conflicts, 0);
  EXPECT_EQ(report.added, 0);
  EXPECT_EQ(report.unchanged, 1);
  EXPECT_EQ(a.Cards().size(), 1u);
}

TEST(VCardSync, DeletedHereButChangedThereKeepsTheChange) {
  TempDir tmp;
  Folder a("a"), b("b");
  const std::string vdir = fs::absolute("vdir").string();
  VCardReport r;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) {
    x.ImportText(kRich, "rich.vcf", r);
    EXPECT_TRUE(x.SyncVdir(vdir, r).ok());
  });
  b.In([&](VCardExchange& x, CardFile&, ContactStore&) { EXPECT_TRUE(x.SyncVdir(vdir, r).ok()); });
  const RecordNumber ra = a.RecordOf("ADAMS"), rb = b.RecordOf("ADAMS");
  a.In([&](VCardExchange&, CardFile& cards, ContactStore&) { cards.DeleteCard(ra, cards.GetCard(ra)); });
  b.In([&](VCardExchange& x, CardFile& cards, ContactStore&) {
    CardRecord c = cards.GetCard(rb), e = c;
    e.Note1 = "STILL HERE";
    cards.ReplaceCard(rb, c, e);
    EXPECT_TRUE(x.SyncVdir(vdir, r).ok());
  });
  VCardReport last;
  a.In([&](VCardExchange& x, CardFile&, ContactStore&) { EXPECT_TRUE(x.SyncVdir(vdir, last).ok()); });
  EXPECT_EQ(last.added, 1);
  ASSERT_EQ(a.Cards().size(), 1u);
  // The e-mail and the rest came along.
  const std::string text = a.Exported();
  EXPECT_NE(text.find("EMAIL:ann@acme.example"), std::string::npos);
  EXPECT_NE(text.find("NOTE:STILL HERE"), std::string::npos);
}

}  // namespace
}  // namespace qb
