// Tagging: sets and clears the TagMark of cards — the card on display, or every card of a
// list — keeping exactly one key per card in tag.ndx equal to its TagMark.
#pragma once

#include <cstdint>

#include "cards/card_list.h"

namespace qb {

class Application;

class Tagging {
 public:
  explicit Tagging(Application& app) : app_(app) {}

  // Sets the tag of CurrentCard (record CurrentRecord) to v, replacing its tag.ndx key.
  void SetTag(std::uint8_t v);
  // Ctrl+T in browse mode: toggles the card on display (nothing without a current card).
  void ToggleOnDisplay();
  // Ctrl+Home (v = 1) and Ctrl+End (v = 0) in browse mode: every card of BrowseList.
  void TagAllBrowse(std::uint8_t v);
  // Walks list setting every card's tag to v, as one change; CurrentCard holds the last card
  // walked, CurrentRecord ends at 0.
  void TagList(CardList& list, std::uint8_t v);

 private:
  Application& app_;
};

}  // namespace qb
