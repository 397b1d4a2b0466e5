// DetailsWindow: the window F6 opens over a card, listing what its contact holds beyond the
// card (app/details_lines.h) and letting the user add, change and delete lines and mark the
// preferred e-mail or phone. F10 keeps the changes, Esc leaves the contact as it was; either
// way the screen is left as the window found it.
#pragma once

#include <string>
#include <vector>

#include "app/details_lines.h"
#include "contacts/contact.h"
#include "formats/member_text.h"
#include "ui/dialogue.h"
#include "ui/pick_list.h"

namespace qb {

class DetailsWindow {
 public:
  // The window's place: its frame, and the lines inside it that list the details.
  static constexpr int kLeft = 3, kTop = 4, kRight = 78, kBottom = 21;
  static constexpr int kFirstRow = 5, kRows = 15;  // rows 5..19; row 20 holds the key line
  static constexpr int kLabelColumn = 5, kMarkColumn = 25, kTextColumn = 27;
  static constexpr int kTextWidth = kRight - 1 - kTextColumn;

  DetailsWindow(Dialogue& dialogue, PickList& pick) : d_(dialogue), pick_(pick) {}

  // Runs the window over `contact`, titled `title` (PC text, e.g. "LEE, ANN"), the contact of
  // `card` (null: none yet), whose originals it lists where the card shows them otherwise. True
  // when F10 ended it with changes made (they are in `contact`); false, `contact` as it was,
  // otherwise.
  bool Run(Contact& contact, std::string_view title, const CardRecord* card = nullptr);

 private:
  void Draw(std::string_view title);
  void Help();
  bool Add(Contact& contact);
  bool Change(Contact& contact);
  bool Delete(Contact& contact);
  // Reads a text (PC characters) after `prompt` below the window; false when cancelled.
  bool ReadText(std::string_view prompt, std::string& utf8);
  std::string Shown(std::string_view utf8, std::size_t width);

  Dialogue& d_;
  PickList& pick_;
  CardTextConverter text_;
  CardTextConverter imported_{TextSource::kImported};
  std::vector<DetailLine> lines_;
  const CardRecord* card_ = nullptr;
  int current_ = 0;  // the highlighted line
  int first_ = 0;    // the line on the first row
};

}  // namespace qb
