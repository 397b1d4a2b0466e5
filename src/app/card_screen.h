// CardScreen: the main screen on which one card is shown at a time, the card form (form
// table 1) bound to the members of CurrentCard, the tag mark, the mode title and the
// title-bar clock.
#pragma once

#include <string_view>

#include "cards/card_list.h"

namespace qb {

class Application;

class CardScreen {
 public:
  explicit CardScreen(Application& app) : app_(app) {}

  // Clear, shaded background, title bar, card window, banner, menu bar box and image, the
  // labels and the help line. The card window stays open for the whole run.
  void DrawMainScreen();
  // Form tables (two) and the card form in table 1.
  void DefineForms();
  // The field options, colours (by screen type) and Esc of the program's data-entry forms, for
  // the current table: the card form's, which the note pad shares.
  void ApplyFormSettings();
  void ReleaseForms();
  // "* Tagged *" at column 11 of line 20 when CurrentCard is tagged, else those columns blank.
  void ShowTagMark();
  // The clock at column 68 of line 1 in title colours, drawn while keys are awaited.
  void PlaceClock();
  // Reads card r into CurrentCard (r = 0 reads nothing), shows its tag mark and its fields.
  void ShowCard(RecordNumber r);
  // CurrentCard all zero bytes, its tag mark cleared.
  void ClearCard();
  // Line 6, columns 10-70 cleared and the title centred, in error colours (or listing
  // colours for browse mode's own title).
  void ModeTitle(std::string_view title, bool listing_colours = false);
  // Centres a prompt on line 6 in title colours.
  void Prompt(std::string_view text);

 private:
  Application& app_;
};

}  // namespace qb
