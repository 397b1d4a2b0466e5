// CardMaintenance: the operations that change cards — Add mode, editing and deleting the card
// on display, editing or deleting a card found by its names — keeping every index in step:
// one key per card in each of the eleven indexes, under the card's record number.
#pragma once

#include <optional>
#include <string>

#include "cards/card_record.h"
#include "cards/card_list.h"
#include "ui/message_box.h"

namespace qb {

class Application;

class CardMaintenance {
 public:
  explicit CardMaintenance(Application& app) : app_(app) {}

  // The line-input settings of the system.
  void SetInputOptions();
  void AddCards();
  void EditOnDisplay();
  void EditByName();
  void DeleteOnDisplay();
  void DeleteByName();
  // Replaces the ten text keys of record r (old values from old_card, new from CurrentCard)
  // and stores CurrentCard as record r.
  void ReplaceCardKeys(const CardRecord& old_card, RecordNumber r);
  // Removes record r from card.dat and its keys (CurrentCard's values) from every index.
  void DeleteCard(RecordNumber r);

  // True when the user answered Yes to "DELETE THIS CARD ? ".
  bool AskDelete();

 private:
  void OpenEditLine();
  void CloseEditLine();
  // The card form on CurrentCard; `editing` is the record it edits (0: a card being added).
  void RunCardForm(RecordNumber editing);
  bool Abandoned() const;
  // Reads the two names over the card form; false when the user left with Esc.
  bool ReadNames(const std::string& prompt, CountedString<25>& first, CountedString<25>& last);
  // M := the cards whose first and last names begin with the texts, in first-name order.
  void MatchNames(const CountedString<25>& first, const CountedString<25>& last, CardList& f, CardList& l,
                  CardList& m);
  // Asks for the two names under the prompt and gives the first card matching both in
  // first-name order; 0 after the not-found window, -1 when the user left with Esc.
  RecordNumber FindByName(const std::string& prompt);
  void NotFound(const CountedString<25>& first, const CountedString<25>& last);
  // The "Card is being deleted" notice, up until `notice` is let go.
  void DeletingNotice(std::optional<Notice>& notice);

  Application& app_;
};

}  // namespace qb
