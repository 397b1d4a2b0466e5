/*
 * Keeps one text file beside the card data that ties each card to a UID, two hashes, a vCard text,
 * a vdir file name and up to two copies of the card. The entries live in one vector, and two maps
 * find their positions by record number and by UID, so whatever moves entries must renew the maps.
 * Load fills the vector and Save writes it back in the same layout; Reconcile then matches entries
 * to the cards really present. SideStoreKeeper takes each added, replaced or deleted card, applies
 * it to the store and decides when to save.
 */
#include "formats/vcard_side_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <unordered_set>

#include "cards/card_indexes.h"
#include "platform/atomic_file.h"

namespace qb {

namespace {

constexpr std::string_view kMagic = "QUILLONDERBROOK VCARD SIDE STORE 1";

// Pads to 16 digits, so 255 gives "00000000000000ff"; the 17th byte of the buffer holds the
// terminator.
std::string Hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Takes 1 to 16 lowercase digits, as Save writes them, so the value cannot overflow 64 bits: "1f"
// gives 1 * 16 + 15 = 31. After a false return v may hold a partial value.
bool ParseHex(std::string_view s, std::uint64_t& v) {
  if (s.empty() || s.size() > 16) return false;
  v = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return true;
}

bool ParseNumber(std::string_view s, std::uint64_t& v) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop needs no overflow check.
  if (s.empty() || s.size() > 18) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}


// Milliseconds of a clock that never goes back; its zero point is arbitrary, so only differences
// between two calls measure time.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads the file from `data` at `pos`: one line, or `n` octets and the "\n" after them.
struct Cursor {
  std::string_view data;
  std::size_t pos = 0;
  bool Line(std::string_view& out) {
    const std::size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) return false;
    out = data.substr(pos, end - pos);
    pos = end + 1;
    return true;
  }
  bool Octets(std::size_t n, std::string& out) {
    // pos never passes the end, so the subtraction cannot wrap, and comparing this way round
    // avoids the overflow that pos + n could have with a huge n from the file.
    if (n > data.size() - pos || data.size() - pos - n < 1 || data[pos + n] != '\n') return false;
    out.assign(data.substr(pos, n));
    pos += n + 1;
    return true;
  }
};

// Splits at every single space, so two spaces in a row or one at the end give an empty word. A
// CARD line with a stray space thus has too many words and is refused by Load.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start <= line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // Without the cast, a char above 0x7F could be sign-extended where char is signed and change
    // the upper bits of the hash.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h == 0 ? 1 : h;
}

std::string NewUid() {
  // One generator per thread, seeded at that thread's first call, so no lock is needed.
  static thread_local std::mt19937_64 rng = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), static_cast<unsigned>(NowMs())};
    return std::mt19937_64(seq);
  }();
  const std::uint64_t a = rng(), b = rng();
  std::string h = Hex16(a) + Hex16(b);
  h[12] = '4';                                                // version 4
  h[16] = "89ab"[static_cast<unsigned char>(h[16]) % 4];      // the variant bits
  // Groups of 8, 4, 4, 4 and 12 digits: 36 characters with the hyphens.
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

VCardSideStore::VCardSideStore(std::string folder) : folder_(std::move(folder)) {
  path_ = folder_.empty() ? std::string(kSideStoreFile) : folder_ + "/" + std::string(kSideStoreFile);
}

// The maps hold positions in entries_, so they must be rebuilt whenever an entry is erased.
// Entries with record 0 or below, whose card is gone, are found by UID only.
void VCardSideStore::Reindex() {
  by_record_.clear();
  by_uid_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].record > 0) by_record_[entries_[i].record] = i;
    by_uid_[entries_[i].uid] = i;
  }
}

Status VCardSideStore::Load() {
  entries_.clear();
  vdir_.clear();
  Reindex();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    const int error = errno;
    // No file yet is a valid empty store, not an error.
    if (error == ENOENT) return {};
    return {Status::Kind::kOpenFailed, path_ + ": " + std::strerror(error), error};
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  const std::string data = buffer.str();
  // Empties the store before reporting, so a damaged file never leaves half of its entries behind.
  const auto damaged = [&](const std::string& what) {
    entries_.clear();
    vdir_.clear();
    Reindex();
    return Status(Status::Kind::kBadData, path_ + " is damaged (" + what + ")");
  };
  Cursor cur{data};
  std::string_view line;
  if (!cur.Line(line) || line != kMagic) return damaged("no header");
  if (!cur.Line(line) || line.substr(0, 5) != "VDIR ") return damaged("no VDIR line");
  vdir_ = std::string(line.substr(5));
  for (;;) {
    if (!cur.Line(line)) return damaged("no END line");
    if (line.substr(0, 4) == "END ") {
      std::uint64_t n = 0;
      // The count shows that no entry was lost: three entries read before "END 2" are refused.
      if (!ParseNumber(line.substr(4), n) || n != entries_.size()) return damaged("wrong entry count");
      break;
    }
    const auto w = Words(line);
    std::uint64_t r = 0, u = 0, v = 0, f = 0;
    SideEntry e;
    // The word count is tested first because the later tests index w[1] to w[6]. Record 0 is
    // accepted, as it marks an entry whose card was deleted.
    if (w.size() != 7 || w[0] != "CARD" || !ParseNumber(w[1], r) || r > 0x7FFFFFFF || !ParseNumber(w[2], u) ||
        !ParseNumber(w[3], v) || !ParseNumber(w[4], f) || !ParseHex(w[5], e.local_hash) || !ParseHex(w[6], e.remote_hash)) {
      return damaged("bad CARD line " + std::to_string(entries_.size() + 1));
    }
    e.record = static_cast<RecordNumber>(r);
    for (std::optional<CardRecord>* card : {&e.snapshot, &e.seen}) {
      std::string_view hex;
      if (!cur.Line(hex)) return damaged("cut short");
      if (hex == "-") continue;
      if (hex.size() != 2 * kCardRecordSize) return damaged("bad card bytes");
      std::uint8_t bytes[kCardRecordSize];
      for (std::size_t i = 0; i < kCardRecordSize; ++i) {
        std::uint64_t b = 0;
        if (!ParseHex(hex.substr(2 * i, 2), b)) return damaged("bad card bytes");
        bytes[i] = static_cast<std::uint8_t>(b);
      }
      *card = CardRecord::FromBytes(bytes);
    }
    // The lengths from the CARD line delimit these texts, so a vCard may contain line breaks or
    // even a line that looks like "END 1".
    if (!cur.Octets(u, e.uid) || !cur.Octets(v, e.vcard) || !cur.Octets(f, e.file)) return damaged("cut short");
    if (e.uid.empty()) return damaged("empty UID");
    entries_.push_back(std::move(e));
  }
  Reindex();
  // by_uid_ holds one position per UID, so it is smaller than entries_ exactly when a UID repeats.
  if (by_uid_.size() != entries_.size()) return damaged("a UID twice");
  return {};
}

// For card 5 with a 36-octet UID, a 210-octet vCard and a 40-octet file name, the entry starts
// "CARD 5 36 210 40", then the two hashes. The order here must match what Load reads.
Status VCardSideStore::Save() const {
  std::string out;
  out += kMagic;
  out += "\nVDIR " + vdir_ + "\n";
  for (const auto& e : entries_) {
    out += "CARD " + std::to_string(e.record) + " " + std::to_string(e.uid.size()) + " " +
           std::to_string(e.vcard.size()) + " " + std::to_string(e.file.size()) + " " + Hex16(e.local_hash) + " " +
           Hex16(e.remote_hash) + "\n";
    for (const std::optional<CardRecord>* card : {&e.snapshot, &e.seen}) {
      if (*card) {
        static constexpr char kDigits[] = "0123456789abcdef";
        for (std::uint8_t b : (*card)->ToBytes()) {
          out += kDigits[b >> 4];
          out += kDigits[b & 15];
        }
        out += '\n';
      } else {
        out += "-\n";
      }
    }
    out += e.uid + "\n" + e.vcard + "\n" + e.file + "\n";
  }
  out += "END " + std::to_string(entries_.size()) + "\n";

  AtomicFile file(recorder_);
  // The side store is as private as the card file: it takes card.dat's bits, whatever it had.
  const std::string card_data = (folder_.empty() ? "" : folder_ + "/") + std::string(kCardDataFile);
  struct stat model {};
  const bool opened = ::stat(card_data.c_str(), &model) == 0 && S_ISREG(model.st_mode)
                          ? file.OpenWithBits(path_, model.st_mode & 0777)
                          : file.Open(path_);
  if (!opened || !file.Write(out) || !file.Commit())
    return {Status::Kind::kWriteFailed, path_ + ": " + std::strerror(file.error()), file.error()};
  return {};
}

// Null for a record of 0 or below, or one without an entry. The pointer holds only until an entry
// is added or removed.
SideEntry* VCardSideStore::ForRecord(RecordNumber r) {
  if (r <= 0) return nullptr;
  const auto it = by_record_.find(r);
  return it == by_record_.end() ? nullptr : &entries_[it->second];
}

SideEntry* VCardSideStore::ForUid(std::string_view uid) {
  const auto it = by_uid_.find(std::string(uid));
  return it == by_uid_.end() ? nullptr : &entries_[it->second];
}

// Uses the given UID only if it is not empty and not taken, else draws new ones until one is free.
// The returned reference is valid until the next add or removal.
SideEntry& VCardSideStore::Add(RecordNumber r, std::string uid) {
  if (uid.empty() || by_uid_.count(uid)) {
    do uid = NewUid();
    while (by_uid_.count(uid));
  }
  SideEntry e;
  e.record = r;
  e.uid = std::move(uid);
  entries_.push_back(std::move(e));
  if (r > 0) by_record_[r] = entries_.size() - 1;
  by_uid_[entries_.back().uid] = entries_.size() - 1;
  return entries_.back();
}

void VCardSideStore::RemoveRecord(RecordNumber r) {
  SideEntry* e = ForRecord(r);
  if (!e) return;
  if (!e->file.empty()) {
    // The vdir still has its file: the entry stays, as deleted, until an export or sync
    // removes the file.
    by_record_.erase(r);
    e->record = 0;
    return;
  }
  RemoveUid(e->uid);
}

void VCardSideStore::RemoveUid(std::string_view uid) {
  const auto it = by_uid_.find(std::string(uid));
  if (it == by_uid_.end()) return;
  // Every later entry moves down one place, which makes the stored positions wrong until Reindex.
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
  Reindex();
}

// False when r has no entry or another live card holds the UID. An entry of a deleted card with
// that UID gives way to this one.
bool VCardSideStore::ChangeUid(RecordNumber r, const std::string& uid) {
  SideEntry* e = ForRecord(r);
  if (!e) return false;
  if (e->uid == uid) return true;
  if (const SideEntry* other = ForUid(uid)) {
    if (other->record > 0) return false;
    RemoveUid(uid);
    // The removal may have moved this entry, say from position 5 to 4, so the old pointer must not
    // be used.
    e = ForRecord(r);
  }
  by_uid_.erase(e->uid);
  e->uid = uid;
  by_uid_[uid] = static_cast<std::size_t>(e - entries_.data());
  return true;
}

// Returns whether entries changed; saving is left to the caller. Example: A was at 5 and B at 7,
// then A was deleted and B packed into 5. Both entries are lost, B's matches the card now at 5 and
// gets record 5, and A's becomes a deleted entry or goes.
bool VCardSideStore::Reconcile(CardFile& cards) {
  bool changed = false;
  std::map<RecordNumber, CardRecord> in_use;  // every card, by record number
  {
    CardList all = cards.NewList();
    cards.ListRecords(all);
    for (RecordNumber r : all) {
      in_use.emplace(r, cards.GetCard(r));
    }
  }
  // An entry whose record is free, or holds a card that shares no name and no company with
  // the entry's card, has lost its card: the card was deleted, or moved to another record (a
  // repair packs the cards anew), without the store being told.
  std::vector<std::size_t> lost;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const SideEntry& e = entries_[i];
    if (e.record <= 0) continue;
    const auto it = in_use.find(e.record);
    if (it == in_use.end()) {
      lost.push_back(i);
    } else if (e.seen || e.snapshot) {
      const CardRecord& now = it->second;
      const CardRecord& was = e.seen ? *e.seen : *e.snapshot;
      // Two empty fields do not count as shared. A card with no name and no company is therefore
      // put among the lost and gets its entry back only by the full member comparison below.
      const auto shared = [](std::string_view a, std::string_view b) { return !a.empty() && a == b; };
      if (!shared(now.FirstName.view(), was.FirstName.view()) && !shared(now.LastName.view(), was.LastName.view()) &&
          !shared(now.Company.view(), was.Company.view())) {
        lost.push_back(i);
      }
    }
  }
  if (!lost.empty()) {
    changed = true;
    // A card that is member for member the card of a lost entry gets that entry back.
    std::multimap<std::string, std::size_t> by_card;
    for (std::size_t i : lost) {
      SideEntry& e = entries_[i];
      // -1 marks an entry as lost in this run, apart from 0, which marks cards known to be deleted
      // earlier.
      e.record = -1;
      if (e.seen || e.snapshot) by_card.emplace(MembersKey(e.seen ? *e.seen : *e.snapshot), i);
    }
    Reindex();
    for (const auto& [r, card] : in_use) {
      if (ForRecord(r)) continue;
      const auto match = by_card.find(MembersKey(card));
      if (match == by_card.end()) continue;
      entries_[match->second].record = r;
      // Taken out so that a second identical card cannot claim the same entry.
      by_card.erase(match);
    }
    // The rest were deleted: kept as deleted while the vdir has their file.
    std::vector<std::string> gone;
    for (auto& e : entries_) {
      if (e.record != -1) continue;
      e.record = 0;
      if (e.file.empty()) gone.push_back(e.uid);
    }
    Reindex();
    for (const auto& uid : gone) RemoveUid(uid);
  }
  // Cards still without an entry, such as ones added without the store being told, get a new UID.
  for (const auto& [r, card] : in_use) {
    if (!ForRecord(r)) {
      Add(r);
      changed = true;
    }
  }
  return changed;
}

SideStoreKeeper::~SideStoreKeeper() {
  // The last chance to write; a failure has nobody left to be told.
  static_cast<void>(Flush());
}

void SideStoreKeeper::Changed() {
  dirty_ = true;
  // Writes at most about once a second unless write_through_ is set; changes in between wait in
  // memory for a later change, a Flush or the destructor.
  const std::int64_t now = NowMs();
  // A write that fails leaves the store marked changed: the next Flush tries again and says why.
  if (write_through_ || now - last_write_ms_ >= 1000) static_cast<void>(Flush());
}

void SideStoreKeeper::CardAdded(RecordNumber r, const CardRecord& card) {
  // A record number reused by a version that did not keep the store: that card's entry goes.
  if (store_.ForRecord(r)) store_.RemoveRecord(r);
  store_.Add(r).seen = card;
  Changed();
}

void SideStoreKeeper::CardReplaced(RecordNumber r, const CardRecord&, const CardRecord& after) {
  // The UID stays; the snapshot stays too, so that the next export sees the change.
  SideEntry* e = store_.ForRecord(r);
  if (!e) e = &store_.Add(r);
  e->seen = after;
  Changed();
}

void SideStoreKeeper::CardDeleted(RecordNumber r, const CardRecord&) {
  store_.RemoveRecord(r);
  Changed();
}

Status SideStoreKeeper::Flush() {
  if (!dirty_) return {};
  // On failure dirty_ and last_write_ms_ stay as they were, so a later call tries again.
  if (Status saved = store_.Save(); !saved.ok()) return saved;
  dirty_ = false;
  last_write_ms_ = NowMs();
  return {};
}

// The zero byte after each member keeps the boundaries apart: "ab" and "c" give a different key
// from "a" and "bc". Adding or dropping a member here changes which cards count as the same in
// Reconcile.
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

}  // namespace qb
