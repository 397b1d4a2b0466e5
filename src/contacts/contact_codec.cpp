/*
 * Turns an undo record into a compact byte string and back, and hashes a card's bytes. Writer and
 * Reader mirror each other step by step: the bytes carry no field names, so a field added, dropped
 * or moved in one must change in the other too. Lists and texts are preceded by their length.
 * Reader remembers the first damage and gives empty values from then on, so DecodeUndo can read
 * straight through and judge the outcome at its end.
 */
#include "contacts/contact_codec.h"

#include <cstdint>
#include <cstring>

namespace qb {
namespace {

// Written first and compared first; it must change whenever the layout of the bytes does, or old
// bytes would be read by the new order.
constexpr std::uint8_t kVersion = 1;

class Writer {
 public:
  // Seven bits to a byte, lowest first, with the high bit set while more follow: 300 becomes AC
  // 02. The loop runs at least once, so 0 still takes one byte.
  void Number(std::uint64_t n) {
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n != 0) b |= 0x80;
      out_.push_back(static_cast<char>(b));
    } while (n != 0);
  }
  void Text(std::string_view s) {
    Number(s.size());
    out_.append(s);
  }
  // A flag byte, then the record's bytes with no length before them, since Reader takes exactly
  // kCardRecordSize.
  void Card(const std::optional<CardRecord>& card) {
    out_.push_back(card ? 1 : 0);
    if (!card) return;
    const CardRecord::Bytes bytes = card->ToBytes();
    out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The flag keeps a missing hash apart from a hash that is 0.
  void Hash(const std::optional<std::uint64_t>& hash) {
    out_.push_back(hash ? 1 : 0);
    if (hash) Number(*hash);
  }
  void Texts(const std::vector<std::string>& list) {
    Number(list.size());
    for (const std::string& s : list) Text(s);
  }
  void Contact(const StoredContact& stored) {
    const qb::Contact& c = stored.contact;
    Number(static_cast<std::uint32_t>(stored.record));
    // The order is the only thing that tells these strings apart. Swapping two here but not in
    // Reader::Contact would put each into the other's field without any error.
    for (const std::string* s : {&c.uid, &c.revision, &c.kind, &c.formatted_name, &c.given_name, &c.family_name,
                                 &c.additional_names, &c.honorific_prefix, &c.honorific_suffix, &c.nickname,
                                 &c.organization, &c.department, &c.title, &c.birthday, &c.anniversary, &c.notes})
      Text(*s);
    Number(c.emails.size());
    for (const ContactEmail& e : c.emails) {
      Text(e.address);
      Text(e.type);
      // Narrowed to 32 bits first: -1 then takes five bytes, where widened straight to 64 bits it
      // would take ten. Reader::Int casts it back to -1.
      Number(static_cast<std::uint32_t>(e.pref));
    }
    Number(c.phones.size());
    for (const ContactPhone& p : c.phones) {
      Text(p.text);
      Text(p.international);
      Text(p.type);
      Number(static_cast<std::uint32_t>(p.pref));
    }
    Number(c.addresses.size());
    for (const ContactAddress& a : c.addresses) {
      Text(a.type);
      Number(static_cast<std::uint32_t>(a.pref));
      for (const std::string* s : {&a.po_box, &a.extended, &a.street, &a.locality, &a.region, &a.postcode,
                                   &a.country, &a.label})
        Text(*s);
    }
    Texts(c.urls);
    Texts(c.categories);
    Texts(c.members);
    Texts(c.extra);
    Number(c.originals.size());
    for (const auto& [member, text] : c.originals) {
      Text(member);
      Text(text);
    }
    Card(stored.card);
    Text(stored.vdir.file);
    Number(stored.vdir.local_hash);
    Number(stored.vdir.remote_hash);
  }
  // Moves the buffer out, so the Writer is spent afterwards.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool done() const { return at_ == in_.size(); }
  std::uint64_t Number() {
    std::uint64_t n = 0;
    // Allows ten bytes, enough for 64 bits; a tenth byte that still asks for more is damage.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= in_.size()) return Bad();
      const auto b = static_cast<std::uint8_t>(in_[at_++]);
      n |= std::uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return n;
    }
    return Bad();
  }
  // A count of entries, each at least one byte: more than the bytes left is damage.
  std::size_t Count() {
    const std::uint64_t n = Number();
    if (n > in_.size() - at_) return static_cast<std::size_t>(Bad());
    return static_cast<std::size_t>(n);
  }
  std::string Text() {
    const std::size_t n = Count();
    // Count gives 0 when it fails, which alone would look like a valid empty text; `ok_` tells the
    // two apart.
    if (!ok_ || n > in_.size() - at_) return Bad(), std::string();
    std::string s(in_.substr(at_, n));
    at_ += n;
    return s;
  }
  int Int() { return static_cast<int>(static_cast<std::uint32_t>(Number())); }
  std::optional<CardRecord> Card() {
    if (at_ >= in_.size()) return Bad(), std::nullopt;
    if (in_[at_++] == 0) return std::nullopt;
    // `at_` never passes the end of the input, so this subtraction cannot wrap.
    if (in_.size() - at_ < kCardRecordSize) return Bad(), std::nullopt;
    CardRecord card = CardRecord::FromBytes(reinterpret_cast<const std::uint8_t*>(in_.data() + at_));
    at_ += kCardRecordSize;
    return card;
  }
  std::optional<std::uint64_t> Hash() {
    if (at_ >= in_.size()) return Bad(), std::nullopt;
    if (in_[at_++] == 0) return std::nullopt;
    return Number();
  }
  std::vector<std::string> Texts() {
    // The list is sized before its texts are read, so it relies on Count's limit: a damaged length
    // cannot ask for more entries than there are bytes left.
    std::vector<std::string> list(Count());
    for (std::string& s : list) s = Text();
    return list;
  }
  StoredContact Contact() {
    StoredContact stored;
    qb::Contact& c = stored.contact;
    stored.record = static_cast<RecordNumber>(static_cast<std::uint32_t>(Number()));
    for (std::string* s : {&c.uid, &c.revision, &c.kind, &c.formatted_name, &c.given_name, &c.family_name,
                           &c.additional_names, &c.honorific_prefix, &c.honorific_suffix, &c.nickname,
                           &c.organization, &c.department, &c.title, &c.birthday, &c.anniversary, &c.notes})
      *s = Text();
    c.emails.resize(Count());
    for (ContactEmail& e : c.emails) {
      e.address = Text();
      e.type = Text();
      e.pref = Int();
    }
    c.phones.resize(Count());
    for (ContactPhone& p : c.phones) {
      p.text = Text();
      p.international = Text();
      p.type = Text();
      p.pref = Int();
    }
    c.addresses.resize(Count());
    for (ContactAddress& a : c.addresses) {
      a.type = Text();
      a.pref = Int();
      for (std::string* s : {&a.po_box, &a.extended, &a.street, &a.locality, &a.region, &a.postcode, &a.country,
                             &a.label})
        *s = Text();
    }
    c.urls = Texts();
    c.categories = Texts();
    c.members = Texts();
    c.extra = Texts();
    for (std::size_t n = Count(); ok_ && n > 0; --n) {
      // Read in a statement of its own because an assignment evaluates its right side first: with
      // both calls in one line the text would be read as the member name. A name that occurs twice
      // keeps the later text.
      std::string member = Text();
      c.originals[member] = Text();
    }
    stored.card = Card();
    stored.vdir.file = Text();
    stored.vdir.local_hash = Number();
    stored.vdir.remote_hash = Number();
    return stored;
  }

 private:
  // Moving to the end makes every later read fail its own bounds check, so callers need not test
  // after each field. The 0 returned also makes a failed count an empty list.
  std::uint64_t Bad() {
    ok_ = false;
    at_ = in_.size();
    return 0;
  }
  std::string_view in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

// 64-bit FNV-1a over the whole stored record: each byte is XORed in before the multiplication,
// which wraps by design. Different cards can share a hash, so equal hashes are strong evidence but
// no proof of equal cards.
std::uint64_t CardHash(const CardRecord& card) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t b : card.ToBytes()) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// Each group is written as a count and its entries, in the order DecodeUndo reads them; the two
// flags go out as 0 or 1.
std::string EncodeUndo(const UndoRecord& undo) {
  Writer w;
  w.Number(kVersion);
  w.Number(undo.uids.size());
  for (const std::string& uid : undo.uids) w.Text(uid);
  w.Number(undo.images.size());
  for (const auto& [r, images] : undo.images) {
    w.Number(static_cast<std::uint32_t>(r));
    w.Hash(images.before);
    w.Hash(images.after);
    w.Number(images.removed ? 1 : 0);
  }
  w.Number(undo.previous.size());
  for (const StoredContact& c : undo.previous) w.Contact(c);
  w.Number(undo.vdir_captured ? 1 : 0);
  w.Text(undo.vdir_before);
  return w.Take();
}

// `undo` is cleared first and filled as the bytes are read, so after false it may hold part of a
// record and must not be used.
bool DecodeUndo(std::string_view bytes, UndoRecord& undo) {
  undo = {};
  Reader r(bytes);
  if (r.Number() != kVersion) return false;
  // Testing ok() ends the loop at the first damage instead of adding empty entries until `n` runs
  // out.
  for (std::size_t n = r.Count(); r.ok() && n > 0; --n) undo.uids.insert(r.Text());
  for (std::size_t n = r.Count(); r.ok() && n > 0; --n) {
    const auto record = static_cast<RecordNumber>(static_cast<std::uint32_t>(r.Number()));
    UndoRecord::Images images;
    images.before = r.Hash();
    images.after = r.Hash();
    images.removed = r.Number() != 0;
    undo.images[record] = std::move(images);
  }
  for (std::size_t n = r.Count(); r.ok() && n > 0; --n) undo.previous.push_back(r.Contact());
  undo.vdir_captured = r.Number() != 0;
  undo.vdir_before = r.Text();
  // Bytes left over count as failure too, since they mean the input does not follow this layout.
  return r.ok() && r.done();
}

}  // namespace qb
