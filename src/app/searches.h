// Searches: the eleven searches of the Search menu. Each reads its search texts over the empty
// card form, scans the member's index, asks whether to keep only the tagged cards, puts the
// result in SearchList (last-name order; first-name order for the name search) and lets the
// user page through it in search mode; browse mode then continues at the card last shown.
// Nothing found, or Esc at a question, leaves CurrentRecord as it was. Every work list and
// SearchList are destroyed before a search returns.
#pragma once

#include "cards/card_indexes.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "app/search_mode.h"
#include "platform/counted_string.h"
#include "cards/card_list.h"

namespace qb {

class Application;

class Searches {
 public:
  explicit Searches(Application& app) : app_(app), mode_(app) {}

  void SearchByName();
  void SearchByCompany();
  void SearchByCity();
  void SearchByState();
  void SearchByZip();
  void SearchByCode();
  void SearchByNote();
  void SearchByAreaCode();
  void SearchByAddress();
  void ListTaggedCards();
  void SearchByCodeAndNote();

 private:
  struct Box {
    int x1, y1, x2, y2;
  };
  // A search of one text over one index (menu lines 2 to 9).
  struct TextSearch {
    std::string_view prompt;
    int x, y, length;            // where the text is read, and its most characters
    CardIndex index;
    std::uint8_t kind;           // prefix, or contains (anywhere)
    bool empty_is_not_found;
    std::string_view listing;    // the count line after the count
    bool listing_shows_text;     // the text follows the listing
    Box not_found;
    std::string_view before, after;  // the not-found message around the text
  };

  void RunTextSearch(const TextSearch& search);
  // Step 1 of every search: CurrentRecord kept aside, Last_Key cleared, SearchList empty.
  void Begin();
  // The empty card form with the prompt centred on line 6.
  void PromptOverForm(std::string_view prompt);
  // Reads text upper case at (x, y); false when the user left with Esc or the right button.
  template <std::size_t N>
  bool ReadText(int x, int y, int length, CountedString<N>& text);
  // The tagged-only question; false when the user left with Esc or the right button.
  bool AskTaggedOnly(bool& tagged_only);
  // SearchList := the matches (kept only when tagged, if asked) in last-name order.
  void ListInLastNameOrder(const CardList& matches, bool tagged_only);
  // SearchList holds the result: shows the not-found window (when the list is empty or
  // `missing_text`) and restores CurrentRecord, or shows the count line and runs search mode.
  void Present(bool missing_text, const Box& box, const std::string& message, const std::string& listing);

  Application& app_;
  SearchMode mode_;
};

}  // namespace qb
