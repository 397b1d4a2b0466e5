// ContactKeeper: keeps the contact store (contacts/contact_store.h) in step with every change
// made through a CardFile, inside that change: a card typed in gets a contact of its own with a
// new UID (ContactOfCard), an edit of a card changes just the fields of its contact that the
// changed members hold (ApplyCardChange), a deleted card's contact goes (kept as deleted while
// a vdir still has its file). An import or a sync says beforehand which contact the card it
// stores belongs to (Expect), and the contact is stored with the card as it is.
//
// Open brings the store level with the card file first: an existing vcard.side (the side store
// of earlier versions) is taken over once, its entries' vCards read into contacts with their
// UIDs and vdir states, and the file renamed to vcard.side.bak and kept; then the catch-up with
// changes made without the store (an older version of the program, a repair that packed the
// cards anew): a card changed since the store last saw it gets the change, a contact whose card
// is gone or holds another card finds it again by its members when it moved, else counts as
// deleted, and every card still without a contact gets one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cards/card_file.h"
#include "cards/card_record.h"
#include "contacts/contact.h"
#include "contacts/contact_store.h"
#include "formats/member_text.h"
#include "platform/status.h"

namespace qb {

inline constexpr std::string_view kSideStoreFile = "vcard.side";
inline constexpr std::string_view kSideStoreBackup = "vcard.side.bak";

// A new random UID (RFC 4122 version 4, lower case).
std::string NewUid();

// The text members of a card as one key, to find a card again by what it holds (the tag mark
// left out: it is not what a card is).
std::string MembersKey(const CardRecord& card);

class ContactKeeper : public CardFileObserver {
 public:
  // Keeps `store` in step with `cards`; both must outlive the keeper.
  ContactKeeper(CardFile& cards, ContactStore& store);
  ~ContactKeeper() override;
  ContactKeeper(const ContactKeeper&) = delete;
  ContactKeeper& operator=(const ContactKeeper&) = delete;

  // The store opened for changes with the card file (after CardFile::BeginRun and the card
  // file's recovery), vcard.side taken over when the folder has one, the catch-up made, and the
  // keeper made the card file's observer. kOpenFailed / kBadData when the store cannot be used
  // (ContactStore::Open), kBadData when vcard.side is damaged (it is left as it is).
  Status Open();
  // The store opened for reading only (a command that changes nothing): no take-over, no
  // catch-up, nothing observed.
  Status OpenForReading();
  // No longer the card file's observer; the store closed.
  void Close();
  bool is_open() const { return store_.is_open(); }
  bool keeping() const { return keeping_; }

  ContactStore& store() { return store_; }
  CardFile& cards() { return cards_; }

  // The REV given to a contact its card changed (default: the time now).
  void set_now(std::string now) { now_ = std::move(now); }
  std::string Now() const;

  // The contact the next card added or replaced through the card file belongs to: stored with
  // that card as it is (a new UID given when it has none, or when another card's contact has
  // its UID). Taken by that change; Forget drops it unused.
  void Expect(Contact contact);
  void Forget() { expected_.reset(); }

  // The contact of card r, which holds `card`: the stored one, or, when the store has none, one
  // made from the card (with a new UID, stored when `keep` and the store is open for changes).
  Contact ContactFor(RecordNumber r, const CardRecord& card, bool keep);
  // Stores `contact` as card r's (holding `card`), its vdir state kept unless `vdir` is given.
  void SetContact(RecordNumber r, const CardRecord& card, Contact contact, std::optional<VdirState> vdir = {});

  // The catch-up of Open on its own (for a card file whose store was open while it changed
  // without it). True when anything changed.
  bool CatchUp();

  void CardAdded(RecordNumber r, const CardRecord& card) override;
  void CardReplaced(RecordNumber r, const CardRecord& before, const CardRecord& after) override;
  void CardDeleted(RecordNumber r, const CardRecord& card) override;

 private:
  // vcard.side, when there is one, into the store, then renamed to vcard.side.bak.
  Status TakeOverSideStore();
  // A UID for a new contact of record r: `wanted` unless empty or held by another card.
  std::string UidFor(RecordNumber r, const std::string& wanted);

  CardFile& cards_;
  ContactStore& store_;
  std::string folder_;
  std::string now_;
  std::optional<Contact> expected_;
  bool keeping_ = false;
};

}  // namespace qb
