#include "formats/vcard_exchange.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "cards/card_indexes.h"
#include "formats/vcard_card.h"
#include "platform/atomic_file.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

bool SameMembers(const CardRecord& a, const CardRecord& b) {
  return a.FirstName.view() == b.FirstName.view() && a.LastName.view() == b.LastName.view() &&
         a.Company.view() == b.Company.view() && a.Address1.view() == b.Address1.view() &&
         a.Address2.view() == b.Address2.view() && a.City.view() == b.City.view() &&
         a.State.view() == b.State.view() && a.ZipCode.view() == b.ZipCode.view() &&
         a.Phone.view() == b.Phone.view() && a.Note1.view() == b.Note1.view() && a.Note2.view() == b.Note2.view() &&
         a.Note3.view() == b.Note3.view() && a.Code.view() == b.Code.view() && a.TagMark == b.TagMark;
}

bool EmptyCard(const CardRecord& c) {
  return c.FirstName.empty() && c.LastName.empty() && c.Company.empty() && c.Address1.empty() &&
         c.Address2.empty() && c.City.empty() && c.State.empty() && c.ZipCode.empty() && c.Phone.empty() &&
         c.Note1.empty() && c.Note2.empty() && c.Note3.empty() && c.Code.empty();
}

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

// The card file beside the side store: a vCard file new to a vdir takes its permission bits.
fs::path CardDataOf(const VCardSideStore& side) { return fs::path(side.path()).replace_filename(kCardDataFile); }

// Writes `bytes` to `path` whole; a new file takes the permission bits of `bits_like`.
Status WriteWhole(const fs::path& path, std::string_view bytes, const fs::path& bits_like) {
  AtomicFile out;
  if (!out.Open(path.string(), bits_like.string()) || !out.Write(bytes) || !out.Flush())
    return {Status::Kind::kWriteFailed, path.string() + ": cannot be written", out.error()};
  if (!out.Commit())
    return {Status::Kind::kWriteFailed, path.string() + ": " + std::strerror(out.error()), out.error()};
  return {};
}

// The name shown for a vCard in report lines.
std::string NameOf(const VCard& v, const CardRecord& card) {
  if (const VCardProperty* fn = v.Find("FN")) {
    const std::string n = UnescapeText(fn->value);
    if (!n.empty()) return n;
  }
  std::string n = Utf8OfCardText(card.FirstName.view());
  if (!card.LastName.empty()) n += (n.empty() ? "" : " ") + Utf8OfCardText(card.LastName.view());
  return n.empty() ? Utf8OfCardText(card.Company.view()) : n;
}

// The vCard as kept in the side store: version 3.0, with the UID it is stored under.
std::string KeptText(VCard v, const std::string& uid) {
  v.version = "3.0";
  if (UidOf(v) != uid) {
    bool set = false;
    for (auto& p : v.properties) {
      if (p.name == "UID") {
        p.value = EscapeText(uid);
        set = true;
        break;
      }
    }
    if (!set) v.properties.push_back({"", "UID", {}, EscapeText(uid)});
  }
  return WriteVCard(v);
}

struct VdirFile {
  std::string name;
  std::uint64_t hash = 0;
  VCard vcard;
  std::string uid;
};

// The *.vcf files of `dir`, in name order; a file longer than limits.longest is skipped.
Status ReadVdir(const std::string& dir, std::vector<VdirFile>& files, VCardReport& report, const RecordLimits& limits) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {Status::Kind::kOpenFailed, dir + ": not a folder", ec.value()};
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir, ec)) {
    const std::string name = item.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vcf") == 0 && name[0] != '.' &&
        item.is_regular_file(ec)) {
      names.push_back(name);
    }
  }
  if (ec) return {Status::Kind::kReadFailed, dir + ": " + ec.message(), ec.value()};
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    VdirFile f;
    f.name = name;
    const std::uintmax_t size = fs::file_size(fs::path(dir) / name, ec);
    if (!ec && size > limits.longest) {
      report.lines.Add(name + ": longer than " + SizeText(limits.longest) + ", skipped");
      ++report.skipped;
      continue;
    }
    // Of each file only its hash and the vCard read are kept.
    std::string bytes;
    if (!ReadWhole(fs::path(dir) / name, bytes)) {
      report.lines.Add(name + ": cannot be read, skipped");
      ++report.skipped;
      continue;
    }
    f.hash = ContentHash(bytes);
    VCardReadResult r = ReadVCards(bytes, limits);
    for (const auto& p : r.problems) report.lines.Add(name + " line " + std::to_string(p.line) + ": " + p.text);
    if (r.cards.empty()) {
      report.lines.Add(name + ": no vCard in it, skipped");
      ++report.skipped;
      continue;
    }
    if (r.cards.size() > 1) report.lines.Add(name + ": more than one vCard, only the first read");
    f.vcard = std::move(r.cards[0]);
    f.uid = UidOf(f.vcard);
    if (f.uid.empty()) f.uid = name.substr(0, name.size() - 4);
    files.push_back(std::move(f));
  }
  return {};
}


}  // namespace

std::string VdirFileName(std::string_view uid) {
  bool safe = !uid.empty() && uid.size() <= 200 && uid[0] != '.';
  for (char c : uid) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.' || c == '@')) {
      safe = false;
    }
  }
  if (safe) return std::string(uid) + ".vcf";
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(ContentHash(uid)));
  return std::string(buf) + ".vcf";
}

RecordNumber VCardExchange::SameCard(const CardRecord& card) {
  if (by_members_.empty()) {
    CardList all = cards_.NewList();
    cards_.ListRecords(all);
    for (RecordNumber r : all) {
      by_members_.emplace(MembersKey(cards_.GetCard(r)), r);
    }
    if (by_members_.empty()) by_members_.emplace(std::string(), 0);  // looked: none
  }
  const auto it = by_members_.find(MembersKey(card));
  return it == by_members_.end() ? 0 : it->second;
}

void VCardExchange::UseVdir(const std::string& where) {
  if (side_.vdir() == where) return;
  // The sync states refer to another folder: they mean nothing for this one.
  std::vector<std::string> gone;
  for (auto& e : side_.entries()) {
    if (e.record == 0) gone.push_back(e.uid);
    e.file.clear();
    e.local_hash = e.remote_hash = 0;
  }
  for (const auto& uid : gone) side_.RemoveUid(uid);
  side_.set_vdir(where);
}

VCardExchange::Written VCardExchange::Render(RecordNumber, const CardRecord& card, SideEntry& entry) {
  VCard previous;
  bool has_previous = false;
  if (!entry.vcard.empty()) {
    VCardReadResult r = ReadVCards(entry.vcard);
    if (!r.cards.empty()) {
      previous = std::move(r.cards[0]);
      has_previous = true;
    }
  }
  const CardRecord* snapshot = entry.snapshot ? &*entry.snapshot : nullptr;
  Written w;
  w.vcard = VCardOfCard(card, entry.uid, has_previous ? &previous : nullptr, has_previous ? snapshot : nullptr,
                        now_.empty() ? RevisionNow() : now_);
  w.text = WriteVCard(w.vcard);
  return w;
}

void VCardExchange::Exported(SideEntry& entry, const CardRecord& card, const std::string& text) {
  entry.snapshot = card;
  entry.seen.reset();
  entry.vcard = text;
}

VCard VCardExchange::CurrentVCard(RecordNumber r) {
  const CardRecord card = cards_.GetCard(r);
  SideEntry* e = side_.ForRecord(r);
  SideEntry scratch;
  if (!e) {
    scratch.record = r;
    scratch.uid = NewUid();
    e = &scratch;
  }
  return Render(r, card, *e).vcard;
}

std::string VCardExchange::ExportCard(RecordNumber r, const CardRecord& card) {
  SideEntry* e = side_.ForRecord(r);
  if (!e) e = &side_.Add(r);
  const Written w = Render(r, card, *e);
  Exported(*e, card, w.text);
  return w.text;
}

Status VCardExchange::ExportVdir(const std::string& dir, VCardReport& report) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return {Status::Kind::kCreateFailed, dir + ": cannot be made a folder", ec.value()};
  UseVdir(fs::canonical(dir, ec).string());
  CardList all = cards_.NewList();
  cards_.ListInOrder(CardIndex::LName, all);
  for (RecordNumber r : all) {
    const CardRecord card = cards_.GetCard(r);
    SideEntry* e = side_.ForRecord(r);
    if (!e) e = &side_.Add(r);
    const Written w = Render(r, card, *e);
    if (e->file.empty()) e->file = VdirFileName(e->uid);
    const fs::path path = fs::path(dir) / e->file;
    std::string existing;
    if (ReadWhole(path, existing) && existing == w.text) {
      ++report.unchanged;
    } else {
      if (Status written = WriteWhole(path, w.text, CardDataOf(side_)); !written.ok()) return written;
      ++report.written;
    }
    Exported(*e, card, w.text);
    e->local_hash = e->remote_hash = ContentHash(w.text);
  }
  std::vector<std::string> gone;
  for (const auto& e : side_.entries()) {
    if (e.record == 0) gone.push_back(e.uid);
  }
  for (const auto& uid : gone) {
    const SideEntry* e = side_.ForUid(uid);
    if (!e->file.empty() && fs::remove(fs::path(dir) / e->file, ec)) ++report.removed;
    side_.RemoveUid(uid);
  }
  return {};
}

RecordNumber VCardExchange::Store(const VCard& vcard, std::string_view where, VCardReport& report, std::string uid) {
  CardFromVCard cv = CardOfVCard(vcard, text_);
  const std::string name = NameOf(vcard, cv.card);
  if (EmptyCard(cv.card)) {
    report.lines.Add(std::string(where) + ": " + (name.empty() ? "a vCard" : name) +
                     ": nothing a card can hold, skipped");
    ++report.skipped;
    return 0;
  }
  for (const auto& c : cv.changes) report.lines.Add(std::string(where) + ": " + name + ": " + c);
  if (uid.empty()) uid = UidOf(vcard);
  SideEntry* e = uid.empty() ? nullptr : side_.ForUid(uid);
  if (uid.empty()) {
    // No UID to know it by: a card the card file holds already, member for member, is the
    // same card (a file read twice), not a new one.
    if (const RecordNumber same = SameCard(cv.card)) e = side_.ForRecord(same);
  }
  RecordNumber r = 0;
  if (e && e->record > 0) {
    r = e->record;
    const CardRecord before = cards_.GetCard(r);
    CardRecord after = cv.card;
    if (!SameMembers(before, after)) {
      const std::uint8_t mark = after.TagMark;
      after.TagMark = before.TagMark;
      cards_.ReplaceCard(r, before, after);
      if (mark != before.TagMark) cards_.SetTag(r, after, mark);
      if (!by_members_.empty()) by_members_[MembersKey(after)] = r;
    }
    ++report.updated;
  } else {
    r = cards_.AddCard(cv.card);
    if (!by_members_.empty()) by_members_.emplace(MembersKey(cv.card), r);
    if (!side_.ForRecord(r)) side_.Add(r, uid);
    if (!uid.empty() && !side_.ChangeUid(r, uid)) uid.clear();
    ++report.added;
  }
  e = side_.ForRecord(r);
  e->snapshot = cards_.GetCard(r);
  e->seen.reset();
  e->vcard = KeptText(vcard, e->uid);
  return r;
}

void VCardExchange::ImportText(std::string_view bytes, std::string_view source, VCardReport& report) {
  std::istringstream in{std::string(bytes)};
  ImportText(in, source, report);
}

void VCardExchange::ImportText(std::istream& in, std::string_view source, VCardReport& report) {
  // The problems of the whole file come first, then what storing the cards had to say.
  VCardReader reader(in, limits_, [&](const VCardProblem& p) {
    report.lines.Add(std::string(source) + " line " + std::to_string(p.line) + ": " + p.text);
  });
  VCardReport stored;
  // The cards of the file are committed a batch at a time.
  CardFile::Batches batches(cards_);
  VCard v;
  while (reader.Next(v))
    if (Store(v, std::string(source) + " line " + std::to_string(v.line), stored) != 0) batches.Step();
  report.added += stored.added;
  report.updated += stored.updated;
  report.skipped += stored.skipped + reader.skipped();
  stored.lines.ForEach([&](const std::string& line) { report.lines.Add(line); });
  batches.Finish();
  report.batches = batches.committed();
}

Status VCardExchange::ImportVdir(const std::string& dir, VCardReport& report) {
  std::vector<VdirFile> files;
  if (Status read = ReadVdir(dir, files, report, limits_); !read.ok()) return read;
  std::error_code ec;
  UseVdir(fs::canonical(dir, ec).string());
  // The cards of the vdir are committed a batch at a time.
  CardFile::Batches batches(cards_);
  for (const auto& f : files) {
    const RecordNumber r = Store(f.vcard, f.name, report, f.uid);
    if (r == 0) continue;
    batches.Step();
    SideEntry* e = side_.ForRecord(r);
    e->file = f.name;
    e->remote_hash = f.hash;
    e->local_hash = ContentHash(Render(r, cards_.GetCard(r), *e).text);
  }
  batches.Finish();
  report.batches = batches.committed();
  return {};
}

// One sync with a vdir, in its steps: the vdir's files by UID, then each card the side store
// knows, then the vdir's cards it did not know. Each file is handled once: a file whose UID an
// earlier file has is skipped, and a UID the side store knows is never taken as new.
class VCardExchange::VdirSync {
 public:
  VdirSync(VCardExchange& x, const std::string& dir, const std::vector<VdirFile>& files, VCardReport& report);
  // Each card the side store knows, by the sync rule; an error when a file cannot be written.
  Status SyncKnown();
  // The vdir's cards of UIDs the side store did not know, taken.
  void TakeNew();
  // The last batch of the card file's changes committed; the report told the batches.
  void Finish();

 private:
  // One UID the side store knows (its entry e).
  Status SyncEntry(const std::string& uid, SideEntry& e);
  // A card deleted here: gone from the vdir too, or the vdir's version kept when it changed.
  void DeletedHere(const std::string& uid, const VdirFile* f, bool remote_changed);
  // A card whose file is gone from the vdir: deleted here too, unless it changed here.
  Status GoneFromVdir(const std::string& uid, SideEntry& e, RecordNumber r, const CardRecord& card, bool synced,
                      bool local_changed);
  // A card changed on both sides: ours keeps the UID, theirs becomes a card of its own.
  Status ChangedOnBothSides(const std::string& uid, SideEntry& e, RecordNumber r, const CardRecord& card,
                            const VdirFile& f);
  // Writes card r's vCard into the vdir and records it as synced.
  Status Write(RecordNumber r, SideEntry& e, const std::string& name);
  // Takes the vdir's version of a card: the card replaced (or added), the states recorded.
  void Take(const VdirFile& f, const std::string& uid);

  VCardExchange& x_;
  const std::string& dir_;
  const std::vector<VdirFile>& files_;
  VCardReport& report_;
  std::map<std::string, const VdirFile*> remote_;  // by UID, the first file of each
  std::set<std::string> handled_;                  // the UIDs SyncKnown went through
  CardFile::Batches batches_;                      // the changes of the card file, a batch at a time
};

VCardExchange::VdirSync::VdirSync(VCardExchange& x, const std::string& dir, const std::vector<VdirFile>& files,
                                  VCardReport& report)
    : x_(x), dir_(dir), files_(files), report_(report), batches_(x.cards_) {
  for (const auto& f : files_) {
    if (!remote_.emplace(f.uid, &f).second) {
      report_.lines.Add(f.name + ": UID " + f.uid + " also in " + remote_[f.uid]->name + ", skipped");
      ++report_.skipped;
    }
  }
}

Status VCardExchange::VdirSync::SyncKnown() {
  // The UIDs first: syncing adds and removes entries of the side store.
  std::vector<std::string> uids;
  for (const auto& e : x_.side_.entries()) uids.push_back(e.uid);
  for (const auto& uid : uids) {
    SideEntry* e = x_.side_.ForUid(uid);
    if (!e) continue;
    handled_.insert(uid);
    if (Status synced = SyncEntry(uid, *e); !synced.ok()) return synced;
  }
  return {};
}

void VCardExchange::VdirSync::TakeNew() {
  for (const auto& f : files_) {
    if (handled_.count(f.uid) || remote_[f.uid] != &f) continue;
    Take(f, f.uid);
  }
}

void VCardExchange::VdirSync::Finish() {
  batches_.Finish();
  report_.batches = batches_.committed();
}

Status VCardExchange::VdirSync::SyncEntry(const std::string& uid, SideEntry& e) {
  const auto it = remote_.find(uid);
  const VdirFile* f = it == remote_.end() ? nullptr : it->second;
  const bool synced = e.remote_hash != 0;
  const bool remote_changed = f && (!synced || f->hash != e.remote_hash);
  if (e.record == 0) {
    DeletedHere(uid, f, remote_changed);
    return {};
  }
  const RecordNumber r = e.record;
  const CardRecord card = x_.cards_.GetCard(r);
  const bool local_changed = !synced || ContentHash(x_.Render(r, card, e).text) != e.local_hash;
  if (!f) return GoneFromVdir(uid, e, r, card, synced, local_changed);
  if (!local_changed && !remote_changed) {
    ++report_.unchanged;
    return {};
  }
  if (local_changed && !remote_changed) return Write(r, e, f->name);
  if (!local_changed || SameMembers(CardOfVCard(f->vcard, x_.text_).card, card)) {
    Take(*f, uid);
    return {};
  }
  return ChangedOnBothSides(uid, e, r, card, *f);
}

void VCardExchange::VdirSync::DeletedHere(const std::string& uid, const VdirFile* f, bool remote_changed) {
  if (!f) {
    x_.side_.RemoveUid(uid);
  } else if (!remote_changed) {
    std::error_code ec;
    fs::remove(fs::path(dir_) / f->name, ec);
    ++report_.removed;
    x_.side_.RemoveUid(uid);
  } else {
    report_.lines.Add(f->name + ": deleted here but changed in the vdir: the vdir's version kept");
    x_.side_.RemoveUid(uid);
    Take(*f, uid);
  }
}

Status VCardExchange::VdirSync::GoneFromVdir(const std::string& uid, SideEntry& e, RecordNumber r,
                                             const CardRecord& card, bool synced, bool local_changed) {
  if (synced && !local_changed) {
    x_.cards_.DeleteCard(r, card);
    batches_.Step();
    x_.side_.RemoveUid(uid);  // its file is gone already
    ++report_.deleted;
    return {};
  }
  if (synced)
    report_.lines.Add(NameOf(VCard{}, card) + ": deleted in the vdir but changed here: kept and written again");
  return Write(r, e, e.file.empty() ? VdirFileName(uid) : e.file);
}

Status VCardExchange::VdirSync::ChangedOnBothSides(const std::string& uid, SideEntry& e, RecordNumber r,
                                                   const CardRecord& card, const VdirFile& f) {
  ++report_.conflicts;
  const std::string other = NewUid();
  VCard theirs = f.vcard;
  const std::string name = NameOf(theirs, card);
  if (Status written = Write(r, e, f.name); !written.ok()) return written;
  const RecordNumber added = x_.Store(theirs, f.name, report_, other);
  if (added != 0) {
    batches_.Step();
    SideEntry* n = x_.side_.ForRecord(added);
    if (Status written = Write(added, *n, VdirFileName(n->uid)); !written.ok()) return written;
  }
  report_.lines.Add(f.name + ": " + name + ": changed on both sides: this card file's version kept as " + uid +
                    ", the vdir's added as " + (added ? x_.side_.ForRecord(added)->uid : std::string("nothing")));
  return {};
}

Status VCardExchange::VdirSync::Write(RecordNumber r, SideEntry& e, const std::string& name) {
  const CardRecord card = x_.cards_.GetCard(r);
  const Written w = x_.Render(r, card, e);
  e.file = name;
  if (Status written = WriteWhole(fs::path(dir_) / name, w.text, CardDataOf(x_.side_)); !written.ok()) return written;
  x_.Exported(e, card, w.text);
  e.local_hash = e.remote_hash = ContentHash(w.text);
  ++report_.written;
  return {};
}

void VCardExchange::VdirSync::Take(const VdirFile& f, const std::string& uid) {
  const RecordNumber r = x_.Store(f.vcard, f.name, report_, uid);
  if (r == 0) return;
  batches_.Step();
  SideEntry* e = x_.side_.ForRecord(r);
  e->file = f.name;
  e->remote_hash = f.hash;
  e->local_hash = ContentHash(x_.Render(r, x_.cards_.GetCard(r), *e).text);
}

Status VCardExchange::SyncVdir(const std::string& dir, VCardReport& report) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A sync reads the vdir whole: a file it skipped would read as a card deleted there.
  std::vector<VdirFile> files;
  if (Status read = ReadVdir(dir, files, report, RecordLimits::None()); !read.ok()) return read;
  UseVdir(fs::canonical(dir, ec).string());
  // What the sync changes in the card file is committed a batch of cards at a time; a sync that
  // stops part way leaves what its last batch changed pending, for the next commit.
  VdirSync sync(*this, dir, files, report);
  if (Status synced = sync.SyncKnown(); !synced.ok()) return synced;
  sync.TakeNew();
  sync.Finish();
  return {};
}

}  // namespace qb
