#include "formats/contact_keeper.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/contact_card.h"
#include "formats/contact_vcard.h"
#include "formats/side_store_file.h"
#include "formats/vcard.h"
#include "formats/vcard_exchange.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

std::string Hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

bool SameMembers(const CardRecord& a, const CardRecord& b) { return MembersKey(a) == MembersKey(b); }

// A card that shares a name or the company with another is taken for the same card changed;
// one that shares none is another card.
bool SameCardChanged(const CardRecord& now, const CardRecord& was) {
  const auto shared = [](std::string_view a, std::string_view b) { return !a.empty() && a == b; };
  return shared(now.FirstName.view(), was.FirstName.view()) || shared(now.LastName.view(), was.LastName.view()) ||
         shared(now.Company.view(), was.Company.view());
}

}  // namespace

std::string NewUid() {
  static thread_local std::mt19937_64 rng = [] {
    std::random_device rd;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seq{rd(), rd(), rd(), rd(), static_cast<unsigned>(now)};
    return std::mt19937_64(seq);
  }();
  const std::uint64_t a = rng(), b = rng();
  std::string h = Hex16(a) + Hex16(b);
  h[12] = '4';                                            // version 4
  h[16] = "89ab"[static_cast<unsigned char>(h[16]) % 4];  // the variant bits
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string MembersKey(const CardRecord& c) {
  std::string key;
  for (std::string_view v : {c.FirstName.view(), c.LastName.view(), c.Company.view(), c.Address1.view(),
                             c.Address2.view(), c.City.view(), c.State.view(), c.ZipCode.view(), c.Phone.view(),
                             c.Note1.view(), c.Note2.view(), c.Note3.view(), c.Code.view()}) {
    key += v;
    key += '\0';
  }
  return key;
}

ContactKeeper::ContactKeeper(CardFile& cards, ContactStore& store) : cards_(cards), store_(store) {}

ContactKeeper::~ContactKeeper() {
  if (keeping_) cards_.SetObserver(nullptr);
}

std::string ContactKeeper::Now() const {
  if (!now_.empty()) return now_;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

Status ContactKeeper::Open() {
  if (Status opened = store_.Open(cards_); !opened.ok()) return opened;
  if (Status taken = TakeOverSideStore(); !taken.ok()) {
    store_.Close();
    return taken;
  }
  CatchUp();
  if (Status failed = store_.TakeError(); !failed.ok()) {
    store_.Close();
    return failed;
  }
  cards_.SetObserver(this);
  keeping_ = true;
  return {};
}

Status ContactKeeper::OpenForReading() { return store_.OpenForReading(); }

void ContactKeeper::Close() {
  if (keeping_) cards_.SetObserver(nullptr);
  keeping_ = false;
  expected_.reset();
  store_.Close();
}

void ContactKeeper::Expect(Contact contact) { expected_ = std::move(contact); }

std::string ContactKeeper::UidFor(RecordNumber r, const std::string& wanted) {
  if (wanted.empty()) return NewUid();
  const std::optional<StoredContact> holder = store_.ForUid(wanted);
  if (holder && holder->record > 0 && holder->record != r) return NewUid();
  return wanted;
}

Contact ContactKeeper::ContactFor(RecordNumber r, const CardRecord& card, bool keep) {
  if (std::optional<StoredContact> stored = store_.ForRecord(r)) return std::move(stored->contact);
  Contact c = ContactOfCard(card);
  c.uid = NewUid();
  if (keep && keeping_) store_.Put({r, c, card, {}});
  return c;
}

void ContactKeeper::SetContact(RecordNumber r, const CardRecord& card, Contact contact,
                               std::optional<VdirState> vdir) {
  const std::optional<StoredContact> stored = store_.ForRecord(r);
  if (contact.uid.empty() && stored) contact.uid = stored->contact.uid;
  contact.uid = UidFor(r, contact.uid);
  StoredContact sc{r, std::move(contact), card, {}};
  if (vdir) sc.vdir = *vdir;
  else if (stored && stored->contact.uid == sc.contact.uid) sc.vdir = stored->vdir;
  store_.Put(sc);
}

void ContactKeeper::CardAdded(RecordNumber r, const CardRecord& card) {
  Contact c;
  if (expected_) {
    c = std::move(*expected_);
    expected_.reset();
    c.uid = UidFor(r, c.uid);
  } else {
    c = ContactOfCard(card);
    c.uid = NewUid();
    c.revision = Now();
  }
  store_.Put({r, std::move(c), card, {}});
}

void ContactKeeper::CardReplaced(RecordNumber r, const CardRecord& before, const CardRecord& after) {
  std::optional<StoredContact> stored = store_.ForRecord(r);
  if (expected_) {
    Contact c = std::move(*expected_);
    expected_.reset();
    if (c.uid.empty() && stored) c.uid = stored->contact.uid;
    c.uid = UidFor(r, c.uid);
    StoredContact sc{r, std::move(c), after, {}};
    if (stored && stored->contact.uid == sc.contact.uid) sc.vdir = stored->vdir;
    store_.Put(sc);
    return;
  }
  if (!stored) {
    Contact c = ContactOfCard(after);
    c.uid = NewUid();
    c.revision = Now();
    store_.Put({r, std::move(c), after, {}});
    return;
  }
  // The members changed since the store last saw the card (normally just this edit).
  const CardRecord& was = stored->card ? *stored->card : before;
  const Contact old = stored->contact;
  ApplyCardChange(stored->contact, was, after);
  if (!(stored->contact == old)) stored->contact.revision = Now();
  stored->card = after;
  store_.Put(*stored);
}

void ContactKeeper::CardDeleted(RecordNumber r, const CardRecord&) { store_.RemoveRecord(r); }

bool ContactKeeper::CatchUp() {
  // The cards in use, ascending, and which of them hold the card their contact last saw.
  std::vector<RecordNumber> records;
  {
    CardList all = cards_.NewList();
    cards_.ListRecords(all);
    records = all.Numbers();
  }
  std::vector<bool> known(records.size(), false);
  // A contact whose record is free or holds another card than it last saw: the card moved (a
  // repair packs the cards anew), was changed, or was deleted without the store.
  struct Astray {
    std::string uid;
    std::string key;          // MembersKey of the card it last saw
    RecordNumber record = 0;  // its record, when in use
  };
  std::vector<Astray> astray;
  std::vector<RecordNumber> unseen;  // contacts that never saw their card
  CardRecord card;
  static_cast<void>(store_.ForEach([&](const StoredContact& sc) {
    const auto at = std::lower_bound(records.begin(), records.end(), sc.record);
    const bool in_use = at != records.end() && *at == sc.record;
    if (in_use) cards_.PeekCard(sc.record, card);
    if (in_use && (!sc.card || MembersKey(*sc.card) == MembersKey(card))) {
      known[static_cast<std::size_t>(at - records.begin())] = true;
      if (!sc.card) unseen.push_back(sc.record);
      return true;
    }
    astray.push_back({sc.contact.uid, sc.card ? MembersKey(*sc.card) : std::string(), in_use ? sc.record : 0});
    return true;
  }));
  if (astray.empty() && unseen.empty() && std::find(known.begin(), known.end(), false) == known.end()) return false;

  // The writes a batch of cards at a time, as one transaction each.
  CardFile::Batches batches(cards_);
  const auto put = [&](const StoredContact& sc) {
    store_.Put(sc);
    batches.Step();
  };
  for (RecordNumber r : unseen) {
    if (std::optional<StoredContact> sc = store_.ForRecord(r)) {
      sc->card = cards_.GetCard(r);
      put(*sc);
    }
  }
  // Those astray let go of their records first, then each finds its card again: the card it
  // saw, member for member, among those without a contact; else the card now at its record
  // when that shares a name or the company with it (changed); else none (deleted).
  std::vector<StoredContact> loose;
  for (const Astray& a : astray) {
    std::optional<StoredContact> sc = store_.ForUid(a.uid);
    if (!sc) continue;
    sc->record = 0;
    put(*sc);
  }
  std::multimap<std::string, RecordNumber> free_by_key;  // cards without a contact, by members
  std::set<RecordNumber> taken;
  if (!astray.empty()) {
    for (std::size_t i = 0; i < records.size(); ++i)
      if (!known[i]) free_by_key.emplace(MembersKey(cards_.GetCard(records[i])), records[i]);
  }
  std::vector<const Astray*> unmatched;
  for (const Astray& a : astray) {
    const auto match = a.key.empty() ? free_by_key.end() : free_by_key.find(a.key);
    if (match == free_by_key.end()) {
      unmatched.push_back(&a);
      continue;
    }
    if (std::optional<StoredContact> sc = store_.ForUid(a.uid)) {
      sc->record = match->second;
      sc->card = cards_.GetCard(match->second);
      put(*sc);
      taken.insert(match->second);
    }
    free_by_key.erase(match);
  }
  for (const Astray* a : unmatched) {
    std::optional<StoredContact> sc = store_.ForUid(a->uid);
    if (!sc) continue;
    if (a->record > 0 && !taken.count(a->record) && sc->card) {
      const CardRecord now = cards_.GetCard(a->record);
      if (SameCardChanged(now, *sc->card)) {
        ApplyCardChange(sc->contact, *sc->card, now);
        sc->contact.revision = Now();
        sc->record = a->record;
        sc->card = now;
        put(*sc);
        taken.insert(a->record);
        continue;
      }
    }
    // Deleted: kept as deleted while a vdir has its file.
    if (sc->vdir.file.empty()) {
      store_.RemoveUid(a->uid);
      batches.Step();
    }
  }
  // Every card still without a contact gets one.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const RecordNumber r = records[i];
    if (known[i] || taken.count(r)) continue;
    const CardRecord now = cards_.GetCard(r);
    Contact c = ContactOfCard(now);
    c.uid = NewUid();
    c.revision = Now();
    put({r, std::move(c), now, {}});
  }
  batches.Finish();
  return true;
}

Status ContactKeeper::TakeOverSideStore() {
  const fs::path db(store_.path());
  const std::string side = (db.has_parent_path() ? db.parent_path() / kSideStoreFile : fs::path(kSideStoreFile)).string();
  std::error_code ec;
  if (!fs::exists(side, ec)) return {};
  // The whole file is read through first: a damaged one is left as it is, and nothing taken.
  std::string vdir;
  if (Status checked = ReadSideStoreFile(side, vdir, nullptr); !checked.ok())
    return checked.WithMessage(checked.message() + "; it is left as it is (move it away to start afresh)");
  std::vector<RecordNumber> records;
  {
    CardList all = cards_.NewList();
    cards_.ListRecords(all);
    records = all.Numbers();
  }
  CardTextConverter text;
  CardFile::Batches batches(cards_);
  const Status read = ReadSideStoreFile(side, vdir, [&](SideEntry& e) {
    std::optional<CardRecord> now;
    if (e.record > 0 && std::binary_search(records.begin(), records.end(), e.record)) now = cards_.GetCard(e.record);
    Contact contact;
    std::optional<CardRecord> base;  // the card the contact's texts go with
    if (!e.vcard.empty()) {
      VCardReadResult parsed = ReadVCards(e.vcard);
      if (!parsed.cards.empty()) {
        contact = ContactOfVCard(parsed.cards[0]);
        // The originals of the members the card could not hold as the vCard had them.
        static_cast<void>(CardOfContact(contact, text));
        base = e.snapshot ? e.snapshot : now;
      }
    }
    if (!base && now) {
      contact = ContactOfCard(*now);
      base = now;
    }
    contact.uid = e.uid;
    if (now && base && !SameMembers(*base, *now)) ApplyCardChange(contact, *base, *now);
    StoredContact sc{now ? e.record : 0, std::move(contact), now ? now : e.snapshot, {}};
    sc.vdir = {e.file, e.local_hash, e.remote_hash};
    // A card not changed since its last sync is as the vdir has it: its vCard as written now
    // counts as the one synced, so that the next sync does not take it for changed here.
    if (now && !e.seen && e.local_hash != 0) sc.vdir.local_hash = ContentHash(VdirText(sc.contact, *now));
    if (sc.record == 0 && sc.vdir.file.empty()) return;  // deleted, and in no vdir
    store_.Put(sc);
    batches.Step();
  });
  store_.SetVdir(vdir);
  batches.Finish();
  if (!read.ok()) return read;
  if (Status failed = store_.TakeError(); !failed.ok()) return failed;
  fs::rename(side, fs::path(side).parent_path() / kSideStoreBackup, ec);
  if (ec) {
    return {Status::Kind::kWriteFailed,
            side + ": cannot be renamed to " + std::string(kSideStoreBackup) + ": " + ec.message(), ec.value()};
  }
  return {};
}

}  // namespace qb
