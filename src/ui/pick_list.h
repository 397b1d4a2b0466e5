// PickList: a framed, scrolling list from which the user picks one entry with the cursor keys,
// the mouse or an entry's hot letter (its first capital letter A..Z). PickFromList runs the list
// and leaves the number of the current entry in PickChoice and the ending key in PickLastKey;
// 27 or 132 there mean the user cancelled. The list is drawn over the screen and not removed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/counted_string.h"
#include "screen/cell_buffer.h"
#include "screen/key_codes.h"

namespace qb {

class ScreenKit;

class PickList {
 public:
  static constexpr int kMaxEntries = 255;

  // Colours get the defaults of the screen type (colour or monochrome) the kit reports.
  explicit PickList(ScreenKit& kit);
  PickList(const PickList&) = delete;
  PickList& operator=(const PickList&) = delete;

  // Settings, read on every call.
  std::uint8_t Column = 0;       // 0 centres the box on the 80 columns
  bool ColumnIsLeft = true;      // Column is the box's left edge (else its right edge)
  std::uint8_t TopLine = 0;      // line of the top frame; 0 means 7
  std::uint8_t VisibleRows = 0;  // entries shown at once; 0 means 10
  std::uint8_t EntryWidth = 0;   // 0 means the longest entry + 1
  bool EscAllowed = true;        // Esc and the right button end the list
  std::uint8_t FrameStyle = 1;   // as ScreenKit::DrawFrame
  std::uint8_t FrameText = 14, FrameBack = 1;
  std::uint8_t EntryText = 7, EntryBack = 1;
  std::uint8_t HotColour = 15;
  std::uint8_t HighlightText = 15, HighlightBack = 4;
  std::uint8_t LeftMarker = 16, RightMarker = 17;
  std::vector<std::uint8_t> PickTerminators{keys::kEnter, keys::kLeftButton};  // keys that end the list at once

  // Results of the last call.
  int PickChoice = 0;            // the entry current when the list ended, from 1
  std::uint8_t PickLastKey = 0;  // the key that ended it

  // Runs the list over the first count entries (at most 255) with entry 1 current. With no
  // entries there is nothing to pick: it returns at once as if cancelled (PickChoice 0, 27).
  template <std::size_t N>
  void PickFromList(std::span<const CountedString<N>> entries, int count) {
    std::vector<std::string_view> texts;
    int n = std::min<int>(count, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i) texts.push_back(entries[static_cast<std::size_t>(i)].view());
    PickFromTexts(texts);
  }
  template <std::size_t N, std::size_t M>
  void PickFromList(const std::array<CountedString<N>, M>& entries, int count) {
    PickFromList(std::span<const CountedString<N>>(entries), count);
  }
  // The same over plain texts.
  void PickFromTexts(const std::vector<std::string_view>& entries);

 private:
  // The box's place and size for `count` entries, from the settings.
  void Place(int count);
  // The frame and the empty box, keeping the frame's cells under the scroll arrows.
  void DrawBox();
  // The entry after `current` (cyclically) whose hot letter is `letter`, brought into view.
  void JumpToLetter(std::uint8_t letter, int& current, int& first);
  // The moves of the arrows, Home, End, PgUp, PgDn and the mouse; false for any other key.
  bool Move(std::uint8_t key, int& current, int& first);
  void Draw(int first, int current);

  ScreenKit& kit_;
  // Geometry of the running list.
  std::vector<std::string_view> texts_;
  int width_ = 0, rows_ = 0;
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
  bool scrolls_ = false;
  Cell frame_top_, frame_bottom_;  // the frame's own cells under the arrows
};

}  // namespace qb
