// CardDetails: F6 over a card, in browse mode, search mode and the card form. It runs the
// Details window (app/details_window.h) on the contact of the card on display and keeps what
// F10 keeps as one change of the card file and the contact store, on disk before the next key
// is read. From the card form the details wait for the form: kept with the card when the
// form is saved with F10, dropped when it is abandoned.
#pragma once

#include <optional>

#include "cards/card_list.h"
#include "cards/card_record.h"
#include "contacts/contact.h"

namespace qb {

class Application;

class CardDetails {
 public:
  explicit CardDetails(Application& app) : app_(app) {}

  // F6 in browse or search mode: the details of CurrentRecord (nothing on an empty file).
  void OnDisplay();
  // F6 from the card form: the details of the card being added (record 0) or edited.
  void FromForm(RecordNumber editing);
  // Before the card form's card is stored (added, or record `editing` replaced from `before`
  // by `after`): the details edited from the form go with it, in the same change. Without
  // details edited nothing is done.
  void BeforeFormSaved(RecordNumber editing, const CardRecord& before, const CardRecord& after);
  // The card form ended, saved or abandoned: details edited from it and not stored are dropped.
  void FormEnded() { pending_.reset(); }

 private:
  // The contact of record r as the store holds it, or the card's own when it has none yet.
  Contact ContactOf(RecordNumber r, const CardRecord& card);
  // Runs the window; true when the user kept changes.
  bool Edit(Contact& contact, const CardRecord& card);

  Application& app_;
  std::optional<Contact> pending_;  // edited from the form, waiting for it to end
};

}  // namespace qb
