#include "app/card_details.h"

#include "app/application.h"
#include "app/details_window.h"
#include "formats/contact_card.h"
#include "formats/phone_number.h"
#include "formats/vcard_card.h"

namespace qb {

namespace {

// A phone typed in the window gets its international form as an imported one has.
void ReadPhones(Contact& contact) {
  for (ContactPhone& p : contact.phones)
    if (p.international.empty()) p.international = ReadPhone(p.text).international;
}

// The title of the window: "LAST, FIRST", or the company.
std::string TitleOf(const CardRecord& card) {
  std::string last = card.LastName.str(), first = card.FirstName.str();
  if (last.empty() && first.empty()) return card.Company.str();
  if (first.empty()) return last;
  if (last.empty()) return first;
  return last + ", " + first;
}

}  // namespace

Contact CardDetails::ContactOf(RecordNumber r, const CardRecord& card) {
  if (r != 0 && app_.keeper.is_open()) return app_.keeper.ContactFor(r, card, false);
  return ContactOfCard(card);
}

bool CardDetails::Edit(Contact& contact, const CardRecord& card) {
  DetailsWindow window(app_.dialogue, app_.pick);
  if (!window.Run(contact, TitleOf(card), &card)) return false;
  ReadPhones(contact);
  return true;
}

void CardDetails::OnDisplay() {
  AppState& st = app_.state;
  if (st.CurrentRecord == 0) {
    app_.util.Beep();
    return;
  }
  CardRecord card;
  app_.cardfile.GetCard(st.CurrentRecord, card);
  Contact contact = ContactOf(st.CurrentRecord, card);
  if (!Edit(contact, card) || !app_.keeper.keeping()) return;
  contact.revision = app_.keeper.Now();
  CardFile::Change change(app_.cardfile);
  app_.keeper.SetContact(st.CurrentRecord, card, std::move(contact));
  change.Commit();
}

void CardDetails::FromForm(RecordNumber editing) {
  const CardRecord& card = app_.state.CurrentCard;
  if (!pending_) {
    // A card being added has no details yet (its members become its contact when it is
    // saved); a card being edited has those of its contact.
    CardRecord stored;
    if (editing != 0) app_.cardfile.GetCard(editing, stored);
    pending_ = editing != 0 ? ContactOf(editing, stored) : Contact{};
  }
  Contact edited = *pending_;
  if (Edit(edited, card)) pending_ = std::move(edited);
}

void CardDetails::BeforeFormSaved(RecordNumber editing, const CardRecord& before, const CardRecord& after) {
  if (!pending_ || !app_.keeper.keeping()) return;
  Contact contact = std::move(*pending_);
  pending_.reset();
  // The form's changes to the card's members go into the contact as an edit of the card puts
  // them; a new card's contact is the card's own with the details added.
  if (editing != 0) {
    ApplyCardChange(contact, before, after);
  } else {
    Contact own = ContactOfCard(after);
    auto append = [](auto& to, auto& from) { to.insert(to.end(), from.begin(), from.end()); };
    append(own.emails, contact.emails);
    append(own.phones, contact.phones);
    append(own.addresses, contact.addresses);
    append(own.urls, contact.urls);
    append(own.categories, contact.categories);
    if (!contact.birthday.empty()) own.birthday = contact.birthday;
    if (!contact.anniversary.empty()) own.anniversary = contact.anniversary;
    if (!contact.nickname.empty()) own.nickname = contact.nickname;
    contact = std::move(own);
  }
  contact.revision = app_.keeper.Now();
  app_.keeper.Expect(std::move(contact));
}

}  // namespace qb
