#include "formats/vcard_exchange.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "cards/card_indexes.h"
#include "formats/card_members.h"
#include "formats/contact_card.h"
#include "formats/vcard_card.h"
#include "platform/atomic_file.h"

namespace qb {

namespace fs = std::filesystem;

namespace {

// The tag counts as a member here, so two cards that differ only in their tag are not the same.
bool SameMembers(const CardRecord& a, const CardRecord& b) {
  return a.FirstName.view() == b.FirstName.view() && a.LastName.view() == b.LastName.view() &&
         a.Company.view() == b.Company.view() && a.Address1.view() == b.Address1.view() &&
         a.Address2.view() == b.Address2.view() && a.City.view() == b.City.view() &&
         a.State.view() == b.State.view() && a.ZipCode.view() == b.ZipCode.view() &&
         a.Phone.view() == b.Phone.view() && a.Note1.view() == b.Note1.view() && a.Note2.view() == b.Note2.view() &&
         a.Note3.view() == b.Note3.view() && a.Code.view() == b.Code.view() && a.TagMark == b.TagMark;
}

// The tag is left out on purpose of the test's use in Store: a vCard that yields nothing but a tag
// is skipped as empty.
bool EmptyCard(const CardRecord& c) {
  return c.FirstName.empty() && c.LastName.empty() && c.Company.empty() && c.Address1.empty() &&
         c.Address2.empty() && c.City.empty() && c.State.empty() && c.ZipCode.empty() && c.Phone.empty() &&
         c.Note1.empty() && c.Note2.empty() && c.Note3.empty() && c.Code.empty();
}

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file still counts as read: inserting nothing sets the fail state of `buffer`, not of
  // `in`. Binary mode matters because the bytes are hashed and compared exactly.
  buffer << in.rdbuf();
  out = buffer.str();
  return !in.bad();
}

// The card file beside the contact store: a vCard file new to a vdir takes its permission bits.
fs::path CardDataOf(const ContactStore& store) { return fs::path(store.path()).replace_filename(kCardDataFile); }

// Writes `bytes` to `path` whole; a new file takes the permission bits of `bits_like`.
Status WriteWhole(const fs::path& path, std::string_view bytes, const fs::path& bits_like) {
  AtomicFile out;
  if (!out.Open(path.string(), bits_like.string()) || !out.Write(bytes) || !out.Flush())
    return {Status::Kind::kWriteFailed, path.string() + ": cannot be written", out.error()};
  if (!out.Commit())
    return {Status::Kind::kWriteFailed, path.string() + ": " + std::strerror(out.error()), out.error()};
  return {};
}

// The name shown for a contact in report lines: its formatted name, else the card's.
std::string NameOf(const Contact& c, const CardRecord& card) {
  if (!c.formatted_name.empty()) return c.formatted_name;
  std::string n = MemberToUtf8(card, CardMember::FirstName);
  const std::string last = MemberToUtf8(card, CardMember::LastName);
  if (!last.empty()) n += (n.empty() ? "" : " ") + last;
  return n.empty() ? MemberToUtf8(card, CardMember::Company) : n;
}

// Of a vdir's file, what a sync keeps: its name, the hash of its bytes and its vCard's UID.
struct VdirFile {
  std::string name;
  std::uint64_t hash = 0;
  std::string uid;
};

// The first vCard of a file's bytes, its problems said with the file's name; false when none.
bool VCardOfFile(const std::string& name, const std::string& bytes, const RecordLimits& limits, VCard& out,
                 VCardReport* report) {
  VCardReadResult r = ReadVCards(bytes, limits);
  if (report) {
    for (const auto& p : r.problems) report->lines.Add(name + " line " + std::to_string(p.line) + ": " + p.text);
  }
  if (r.cards.empty()) {
    if (report) {
      report->lines.Add(name + ": no vCard in it, skipped");
      ++report->skipped;
    }
    return false;
  }
  if (report && r.cards.size() > 1) report->lines.Add(name + ": more than one vCard, only the first read");
  out = std::move(r.cards[0]);
  return true;
}

// The UID a vdir file's vCard is known by: its UID, else the file's name without ".vcf".
std::string UidOfFile(const VCard& v, const std::string& name) {
  if (const VCardProperty* p = v.Find("UID")) {
    const std::string uid = UnescapeText(p->value);
    if (!uid.empty()) return uid;
  }
  return name.substr(0, name.size() - 4);
}

// The names of the *.vcf files of `dir`, in name order.
Status VdirNames(const std::string& dir, std::vector<std::string>& names) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {Status::Kind::kOpenFailed, dir + ": not a folder", ec.value()};
  for (const auto& item : fs::directory_iterator(dir, ec)) {
    const std::string name = item.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vcf") == 0 && name[0] != '.' &&
        item.is_regular_file(ec)) {
      names.push_back(name);
    }
  }
  if (ec) return {Status::Kind::kReadFailed, dir + ": " + ec.message(), ec.value()};
  std::sort(names.begin(), names.end());
  return {};
}

// Reads a vdir file whole, unless it is longer than the limit; false (said) when skipped.
bool ReadVdirFile(const std::string& dir, const std::string& name, const RecordLimits& limits, std::string& bytes,
                  VCardReport& report) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(fs::path(dir) / name, ec);
  if (!ec && size > limits.longest) {
    report.lines.Add(name + ": longer than " + SizeText(limits.longest) + ", skipped");
    ++report.skipped;
    return false;
  }
  if (!ReadWhole(fs::path(dir) / name, bytes)) {
    report.lines.Add(name + ": cannot be read, skipped");
    ++report.skipped;
    return false;
  }
  return true;
}

// The temporaries a killed write of this program left in a vdir (".UID.vcf.PID.part",
// platform/atomic_file.h) removed, those of a process still running left alone.
void RemoveLeftoverParts(const std::string& dir) {
  std::error_code ec;
  for (const auto& item : fs::directory_iterator(dir, ec)) {
    const std::string name = item.path().filename().string();
    if (name.size() < 12 || name[0] != '.' || !name.ends_with(".part")) continue;
    const std::size_t vcf = name.rfind(".vcf.");
    if (vcf == std::string::npos) continue;
    const std::string pid = name.substr(vcf + 5, name.size() - 5 - (vcf + 5));
    const std::size_t digits = pid.find_first_not_of("0123456789");
    const std::string number = pid.substr(0, digits);
    if (number.empty() || (digits != std::string::npos && pid[digits] != '-')) continue;
    const long id = std::strtol(number.c_str(), nullptr, 10);
    if (id <= 0 || (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH)) fs::remove(item.path(), ec);
  }
}

// The files of `dir` as a sync keeps them (read through once, whole).
Status ReadVdir(const std::string& dir, std::vector<VdirFile>& files, VCardReport& report) {
  std::vector<std::string> names;
  if (Status listed = VdirNames(dir, names); !listed.ok()) return listed;
  const RecordLimits none = RecordLimits::None();
  for (const auto& name : names) {
    std::string bytes;
    if (!ReadVdirFile(dir, name, none, bytes, report)) continue;
    VCard v;
    if (!VCardOfFile(name, bytes, none, v, &report)) continue;
    files.push_back({name, ContentHash(bytes), UidOfFile(v, name)});
  }
  return {};
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h == 0 ? 1 : h;
}

std::string VdirText(const Contact& contact, const CardRecord& card) {
  return WriteVCard(VCardOfContact(contact, card, VCardVersion::k30), VCardVersion::k30);
}

std::string VdirFileName(std::string_view uid) {
  // A UID serves as the file name only with 1 to 200 letters, digits or "-_.@". A slash would
  // change the path, and ReadVdir passes over names with a leading dot.
  bool safe = !uid.empty() && uid.size() <= 200 && uid[0] != '.';
  for (char c : uid) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
          c == '.' || c == '@')) {
      safe = false;
    }
  }
  if (safe) return std::string(uid) + ".vcf";
  // Other UIDs, such as "urn:uuid:..." with its colons, get 16 hex digits of their hash; the 17th
  // byte is for the terminator. The same UID gives the same name each time.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(ContentHash(uid)));
  return std::string(buf) + ".vcf";
}

RecordNumber VCardExchange::SameCard(const CardRecord& card) {
  if (by_members_.empty()) {
    CardList all = cards_.NewList();
    cards_.ListRecords(all);
    CardRecord c;
    for (RecordNumber r : all) {
      cards_.PeekCard(r, c);
      by_members_.emplace(MembersKey(c), r);
    }
    if (by_members_.empty()) by_members_.emplace(std::string(), 0);  // looked: none
  }
  const auto it = by_members_.find(MembersKey(card));
  return it == by_members_.end() ? 0 : it->second;
}

void VCardExchange::UseVdir(const std::string& where) {
  if (store_.Vdir() == where) return;
  // The sync states refer to another folder: they mean nothing for this one.
  std::vector<std::string> uids;
  static_cast<void>(store_.ForEach(
      [&](const StoredContact& sc) {
        if (sc.record == 0 || !(sc.vdir == VdirState{})) uids.push_back(sc.contact.uid);
        return true;
      },
      true));
  CardFile::Batches batches(cards_);
  for (const auto& uid : uids) {
    std::optional<StoredContact> sc = store_.ForUid(uid);
    if (!sc) continue;
    if (sc->record == 0) {
      store_.RemoveUid(uid);
    } else {
      sc->vdir = {};
      store_.Put(*sc);
    }
    batches.Step();
  }
  store_.SetVdir(where);
  batches.Finish();
}

VCard VCardExchange::CurrentVCard(RecordNumber r) {
  const CardRecord card = cards_.GetCard(r);
  return VCardOfContact(keeper_.ContactFor(r, card, false), card, VCardVersion::k30);
}

std::string VCardExchange::ExportCard(RecordNumber r, const CardRecord& card) {
  return WriteVCard(VCardOfContact(keeper_.ContactFor(r, card, true), card, version_), version_);
}

Status VCardExchange::ExportVdir(const std::string& dir, VCardReport& report) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return {Status::Kind::kCreateFailed, dir + ": cannot be made a folder", ec.value()};
  RemoveLeftoverParts(dir);
  UseVdir(fs::canonical(dir, ec).string());
  // The vdir states are saved a batch of cards at a time; a card's file name comes from its
  // UID, which the store holds from the moment the card was made: an export cut short and run
  // again writes the same files.
  CardFile::Batches batches(cards_);
  CardList all = cards_.NewList();
  cards_.ListRecords(all);
  CardRecord card;
  for (RecordNumber r : all) {
    cards_.PeekCard(r, card);
    std::optional<StoredContact> sc = store_.ForRecord(r);
    if (!sc) {
      keeper_.ContactFor(r, card, true);
      sc = store_.ForRecord(r);
      if (!sc) sc = StoredContact{r, keeper_.ContactFor(r, card, false), card, {}};
    }
    const std::string text = VdirText(sc->contact, card);
    VdirState state = sc->vdir;
    if (state.file.empty()) state.file = VdirFileName(sc->contact.uid);
    const fs::path path = fs::path(dir) / state.file;
    std::string existing;
    if (ReadWhole(path, existing) && existing == text) {
      ++report.unchanged;
    } else {
      if (Status written = WriteWhole(path, text, CardDataOf(store_)); !written.ok()) {
        batches.Finish();
        return written;
      }
      ++report.written;
    }
    state.local_hash = state.remote_hash = ContentHash(text);
    if (!(state == sc->vdir)) {
      sc->vdir = state;
      store_.Put(*sc);
      batches.Step();
    }
  }
  // The files of the cards deleted since.
  std::vector<std::pair<std::string, std::string>> gone;  // UID, file
  static_cast<void>(store_.ForEach(
      [&](const StoredContact& sc) {
        if (sc.record == 0) gone.emplace_back(sc.contact.uid, sc.vdir.file);
        return true;
      },
      true));
  for (const auto& [uid, file] : gone) {
    if (!file.empty() && fs::remove(fs::path(dir) / file, ec)) ++report.removed;
    store_.RemoveUid(uid);
    batches.Step();
  }
  batches.Finish();
  return {};
}

CardOfContactResult VCardExchange::CardOf(const VCard& vcard, Contact& contact) {
  CardOfContactResult made = CardOfContact(contact, text_);
  // The card's own members, which are no contact's: its code and tag mark.
  if (const VCardProperty* code = vcard.Find(kCodeProperty)) {
    std::vector<TextChange> changes;
    made.card.Code = text_.ToMember(CardMember::Code, UnescapeText(code->value), changes);
  }
  if (const VCardProperty* tag = vcard.Find(kTagProperty)) made.card.TagMark = tag->value == "1" ? 1 : 0;
  return made;
}

RecordNumber VCardExchange::Store(const VCard& vcard, std::string_view where, VCardReport& report, std::string uid) {
  Contact contact = ContactOfVCard(vcard);
  CardOfContactResult made = CardOf(vcard, contact);
  const std::string name = NameOf(contact, made.card);
  if (EmptyCard(made.card)) {
    report.lines.Add(std::string(where) + ": " + (name.empty() ? "a vCard" : name) +
                     ": nothing a card can hold, skipped");
    ++report.skipped;
    return 0;
  }
  for (const auto& c : made.changes) report.lines.Add(std::string(where) + ": " + name + ": " + c);
  if (uid.empty()) uid = contact.uid;
  contact.uid = uid;
  std::optional<StoredContact> known;
  if (!uid.empty()) {
    known = store_.ForUid(uid);
  } else if (const RecordNumber same = SameCard(made.card)) {
    // No UID to know it by: a card the card file holds already, member for member, is the
    // same card (a file read twice), not a new one.
    known = store_.ForRecord(same);
    if (known) contact.uid = known->contact.uid;
  }
  RecordNumber r = 0;
  if (known && known->record > 0) {
    r = known->record;
    const CardRecord before = cards_.GetCard(r);
    CardRecord after = made.card;
    if (!SameMembers(before, after)) {
      const std::uint8_t mark = after.TagMark;
      after.TagMark = before.TagMark;
      keeper_.Expect(std::move(contact));
      cards_.ReplaceCard(r, before, after);
      keeper_.Forget();
      if (mark != before.TagMark) cards_.SetTag(r, after, mark);
      if (!by_members_.empty()) by_members_[MembersKey(after)] = r;
    } else {
      keeper_.SetContact(r, before, std::move(contact));
    }
    ++report.updated;
  } else {
    keeper_.Expect(std::move(contact));
    r = cards_.AddCard(made.card);
    keeper_.Forget();
    if (!by_members_.empty()) by_members_.emplace(MembersKey(made.card), r);
    ++report.added;
  }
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
  std::vector<std::string> names;
  if (Status listed = VdirNames(dir, names); !listed.ok()) return listed;
  std::error_code ec;
  UseVdir(fs::canonical(dir, ec).string());
  // The files are read and their cards stored one at a time, committed a batch at a time; what
  // reading the files had to say comes first, then what storing the cards had.
  CardFile::Batches batches(cards_);
  VCardReport stored;
  for (const auto& name : names) {
    std::string bytes;
    if (!ReadVdirFile(dir, name, limits_, bytes, report)) continue;
    VCard v;
    if (!VCardOfFile(name, bytes, limits_, v, &report)) continue;
    const RecordNumber r = Store(v, name, stored, UidOfFile(v, name));
    if (r == 0) continue;
    batches.Step();
    if (std::optional<StoredContact> sc = store_.ForRecord(r)) {
      sc->vdir = {name, ContentHash(VdirText(sc->contact, cards_.GetCard(r))), ContentHash(bytes)};
      store_.Put(*sc);
    }
  }
  report.added += stored.added;
  report.updated += stored.updated;
  report.skipped += stored.skipped;
  stored.lines.ForEach([&](const std::string& line) { report.lines.Add(line); });
  batches.Finish();
  report.batches = batches.committed();
  return {};
}

// One sync with a vdir, in its steps: the vdir's files by UID, then each contact the store
// knows, then the vdir's cards it did not know. Each file is handled once: a file whose UID an
// earlier file has is skipped, and a UID the store knows is never taken as new.
class VCardExchange::VdirSync {
 public:
  VdirSync(VCardExchange& x, const std::string& dir, const std::vector<VdirFile>& files, VCardReport& report);
  // Each contact the store knows, by the sync rule; an error when a file cannot be written.
  Status SyncKnown();
  // The vdir's cards of UIDs the store did not know, taken.
  void TakeNew();
  // The last batch of the card file's changes committed; the report told the batches.
  void Finish();

 private:
  // One UID the store knows (its contact sc).
  Status SyncEntry(const std::string& uid, const StoredContact& sc);
  // A card deleted here: gone from the vdir too, or the vdir's version kept when it changed.
  void DeletedHere(const std::string& uid, const VdirFile* f, bool remote_changed);
  // A card whose file is gone from the vdir: deleted here too, unless it changed here.
  Status GoneFromVdir(const std::string& uid, const StoredContact& sc, const CardRecord& card, bool synced,
                      bool local_changed);
  // A card changed on both sides: ours keeps the UID, theirs becomes a card of its own.
  Status ChangedOnBothSides(const std::string& uid, const StoredContact& sc, const CardRecord& card,
                            const VdirFile& f);
  // Writes card r's vCard into the vdir as `name` and records it as synced.
  Status Write(RecordNumber r, const std::string& name);
  // The vCard of a vdir file, read again; false when it cannot be.
  bool Load(const VdirFile& f, VCard& out);
  // Takes the vdir's version of a card: the card replaced (or added), the states recorded.
  // Returns its record (0 when nothing was stored).
  RecordNumber Take(const VdirFile& f, const std::string& uid);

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
  // The UIDs first: syncing adds and removes contacts.
  std::vector<std::string> uids;
  static_cast<void>(x_.store_.ForEach(
      [&](const StoredContact& sc) {
        uids.push_back(sc.contact.uid);
        return true;
      },
      true));
  for (const auto& uid : uids) {
    const std::optional<StoredContact> sc = x_.store_.ForUid(uid);
    if (!sc) continue;
    handled_.insert(uid);
    if (Status synced = SyncEntry(uid, *sc); !synced.ok()) return synced;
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

bool VCardExchange::VdirSync::Load(const VdirFile& f, VCard& out) {
  std::string bytes;
  if (!ReadWhole(fs::path(dir_) / f.name, bytes)) return false;
  return VCardOfFile(f.name, bytes, RecordLimits::None(), out, nullptr);
}

Status VCardExchange::VdirSync::SyncEntry(const std::string& uid, const StoredContact& sc) {
  const auto it = remote_.find(uid);
  const VdirFile* f = it == remote_.end() ? nullptr : it->second;
  const bool synced = sc.vdir.remote_hash != 0;
  const bool remote_changed = f && (!synced || f->hash != sc.vdir.remote_hash);
  if (sc.record == 0) {
    DeletedHere(uid, f, remote_changed);
    return {};
  }
  const CardRecord card = x_.cards_.GetCard(sc.record);
  const std::uint64_t ours = ContentHash(VdirText(sc.contact, card));
  if (f && f->hash == ours) {
    // The vdir holds just what this card file would write (a sync or export whose states were
    // not saved, a vdir copied elsewhere): level already.
    if (!(sc.vdir == VdirState{f->name, ours, ours})) {
      StoredContact level = sc;
      level.vdir = {f->name, ours, ours};
      x_.store_.Put(level);
      batches_.Step();
    }
    ++report_.unchanged;
    return {};
  }
  const bool local_changed = !synced || ours != sc.vdir.local_hash;
  if (!f) return GoneFromVdir(uid, sc, card, synced, local_changed);
  if (!local_changed && !remote_changed) {
    ++report_.unchanged;
    return {};
  }
  if (local_changed && !remote_changed) return Write(sc.record, f->name);
  if (!local_changed) {
    Take(*f, uid);
    return {};
  }
  VCard theirs;
  if (Load(*f, theirs)) {
    Contact c = ContactOfVCard(theirs);
    if (SameMembers(x_.CardOf(theirs, c).card, card)) {
      Take(*f, uid);
      return {};
    }
  }
  return ChangedOnBothSides(uid, sc, card, *f);
}

void VCardExchange::VdirSync::DeletedHere(const std::string& uid, const VdirFile* f, bool remote_changed) {
  if (!f) {
    x_.store_.RemoveUid(uid);
  } else if (!remote_changed) {
    std::error_code ec;
    fs::remove(fs::path(dir_) / f->name, ec);
    ++report_.removed;
    x_.store_.RemoveUid(uid);
  } else {
    report_.lines.Add(f->name + ": deleted here but changed in the vdir: the vdir's version kept");
    x_.store_.RemoveUid(uid);
    Take(*f, uid);
  }
}

Status VCardExchange::VdirSync::GoneFromVdir(const std::string& uid, const StoredContact& sc, const CardRecord& card,
                                             bool synced, bool local_changed) {
  if (synced && !local_changed) {
    x_.cards_.DeleteCard(sc.record, card);
    batches_.Step();
    x_.store_.RemoveUid(uid);  // its file is gone already
    ++report_.deleted;
    return {};
  }
  if (synced)
    report_.lines.Add(NameOf(sc.contact, card) + ": deleted in the vdir but changed here: kept and written again");
  return Write(sc.record, sc.vdir.file.empty() ? VdirFileName(uid) : sc.vdir.file);
}

Status VCardExchange::VdirSync::ChangedOnBothSides(const std::string& uid, const StoredContact& sc,
                                                   const CardRecord& card, const VdirFile& f) {
  ++report_.conflicts;
  VCard theirs;
  const bool loaded = Load(f, theirs);
  const std::string name = loaded ? NameOf(ContactOfVCard(theirs), card) : NameOf(sc.contact, card);
  if (Status written = Write(sc.record, f.name); !written.ok()) return written;
  RecordNumber added = 0;
  std::string added_uid = "nothing";
  if (loaded) {
    added = x_.Store(theirs, f.name, report_, NewUid());
    if (added != 0) {
      batches_.Step();
      const std::optional<StoredContact> n = x_.store_.ForRecord(added);
      if (n) {
        added_uid = n->contact.uid;
        if (Status written = Write(added, VdirFileName(n->contact.uid)); !written.ok()) return written;
      }
    }
  }
  report_.lines.Add(f.name + ": " + name + ": changed on both sides: this card file's version kept as " + uid +
                    ", the vdir's added as " + added_uid);
  return {};
}

Status VCardExchange::VdirSync::Write(RecordNumber r, const std::string& name) {
  const CardRecord card = x_.cards_.GetCard(r);
  std::optional<StoredContact> sc = x_.store_.ForRecord(r);
  if (!sc) sc = StoredContact{r, x_.keeper_.ContactFor(r, card, true), card, {}};
  const std::string text = VdirText(sc->contact, card);
  if (Status written = WriteWhole(fs::path(dir_) / name, text, CardDataOf(x_.store_)); !written.ok()) return written;
  sc->vdir = {name, ContentHash(text), ContentHash(text)};
  x_.store_.Put(*sc);
  ++report_.written;
  return {};
}

RecordNumber VCardExchange::VdirSync::Take(const VdirFile& f, const std::string& uid) {
  VCard v;
  if (!Load(f, v)) {
    report_.lines.Add(f.name + ": cannot be read, skipped");
    ++report_.skipped;
    return 0;
  }
  const RecordNumber r = x_.Store(v, f.name, report_, uid);
  if (r == 0) return 0;
  batches_.Step();
  if (std::optional<StoredContact> sc = x_.store_.ForRecord(r)) {
    sc->vdir = {f.name, ContentHash(VdirText(sc->contact, x_.cards_.GetCard(r))), f.hash};
    x_.store_.Put(*sc);
  }
  return r;
}

Status VCardExchange::SyncVdir(const std::string& dir, VCardReport& report) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A sync reads the vdir whole: a file it skipped would read as a card deleted there.
  if (fs::is_directory(dir, ec)) RemoveLeftoverParts(dir);
  std::vector<VdirFile> files;
  if (Status read = ReadVdir(dir, files, report); !read.ok()) return read;
  UseVdir(fs::canonical(dir, ec).string());
  // What the sync changes in the card file is committed a batch of cards at a time, the
  // contacts and their vdir states with them; a sync that stops part way leaves what its last
  // batch changed pending, for the next commit.
  VdirSync sync(*this, dir, files, report);
  if (Status synced = sync.SyncKnown(); !synced.ok()) return synced;
  sync.TakeNew();
  sync.Finish();
  return {};
}

}  // namespace qb
