/*
 * Runs a framed pick list as one blocking loop. PickFromTexts takes the texts, has the box placed
 * and drawn, then reads keys, works out the new current entry and window top, and redraws the
 * visible rows until an ending key arrives. Entry numbers count from 1, and before each redraw the
 * loop brings the current entry back inside the window. Drawing and moving rely on the geometry
 * that was settled before the loop began.
 */
#include "ui/pick_list.h"

#include <string>

#include "screen/key_codes.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

// Position of the first capital letter, or -1.
int HotLetter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') return static_cast<int>(i);
  return -1;
}

void PutChar(ScreenKit& kit, int x, int y, int fg, int bg, std::uint8_t ch) {
  char c = static_cast<char>(ch);
  kit.PutText(x, y, fg, bg, std::string_view(&c, 1));
}

// Splits a stored attribute into the colours PutText takes: the low four bits are the text colour,
// bits 4 to 6 the background, and the top bit becomes 0x10 in the text colour. So 0x9E gives text
// 30 on background 1.
void PutCell(ScreenKit& kit, int x, int y, const Cell& cell) {
  PutChar(kit, x, y, (cell.attr & 0x0F) | ((cell.attr & 0x80) ? 0x10 : 0), (cell.attr >> 4) & 0x07, cell.ch);
}

}  // namespace

// The members start with the colour-screen values. On a monochrome screen the highlight shares the
// entries' background 0, so only the brighter text (15 against 7) and the markers set it apart.
PickList::PickList(ScreenKit& kit) : kit_(kit) {
  if (kit.IsColourScreen()) return;
  FrameText = 15;
  FrameBack = 0;
  EntryText = 7;
  EntryBack = 0;
  HotColour = 15;
  HighlightText = 15;
  HighlightBack = 0;
}

void PickList::Draw(int first, int current) {
  const int count = static_cast<int>(texts_.size());
  for (int i = first; i < first + rows_ && i <= count; ++i) {
    std::string_view text = texts_[static_cast<std::size_t>(i - 1)];
    std::string padded(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(width_))));
    padded.resize(static_cast<std::size_t>(width_), ' ');
    int y = top_ + i - first + 1;
    if (i == current) {
      std::string s;
      s += static_cast<char>(LeftMarker);
      s += "  " + padded;
      s += static_cast<char>(RightMarker);
      kit_.PutText(left_ + 1, y, HighlightText, HighlightBack, s);
      continue;
    }
    kit_.PutText(left_ + 1, y, EntryText, EntryBack, "   " + padded + " ");
    int h = HotLetter(text);
    if (h >= 0 && h < width_)
      PutChar(kit_, left_ + 4 + h, y, HotColour, EntryBack, static_cast<std::uint8_t>(text[static_cast<std::size_t>(h)]));
  }
  if (!scrolls_) return;
  // Arrows on the right side tell of entries hidden above and below.
  int up_y = top_ + 1, down_y = top_ + rows_;
  if (first > 1) PutChar(kit_, right_, up_y, FrameText, FrameBack, 24);
  else PutCell(kit_, right_, up_y, frame_top_);
  if (first + rows_ - 1 < count) PutChar(kit_, right_, down_y, FrameText, FrameBack, 25);
  else if (down_y != up_y || first <= 1) PutCell(kit_, right_, down_y, frame_bottom_);  // one row: keep its up arrow
}

void PickList::Place(int count) {
  width_ = EntryWidth;
  if (width_ == 0) {
    for (std::string_view t : texts_) width_ = std::max(width_, static_cast<int>(t.size()));
    ++width_;
  }
  // Six columns go beside the text: two of frame, three before it (marker and two blanks) and one
  // after. With width_ 20 the box is 26 wide and, centred on 80 columns, spans 27 to 52.
  const int box = width_ + 6;
  rows_ = std::min(VisibleRows == 0 ? 10 : static_cast<int>(VisibleRows), count);
  if (Column == 0) left_ = (kScreenCols - box) / 2;
  else if (ColumnIsLeft) left_ = Column;
  else left_ = Column - box + 1;
  right_ = left_ + box - 1;
  top_ = TopLine == 0 ? 7 : TopLine;
  bottom_ = top_ + rows_ + 1;
  if (bottom_ > kScreenLines) {
    bottom_ = kScreenLines;
    rows_ = bottom_ - top_ - 1;
  }
  if (rows_ < 1) {
    // A top line too low for even one entry: the box moves up until one fits.
    rows_ = 1;
    top_ = kScreenLines - 2;
  }
  scrolls_ = rows_ < count;
}

void PickList::DrawBox() {
  kit_.DrawFrame(left_, top_, right_, bottom_, FrameText, FrameBack, FrameStyle);
  kit_.ClearArea(left_ + 1, top_ + 1, right_ - 1, bottom_ - 1, EntryText, EntryBack);
  auto frame_cell = [&](int y) { return CellBuffer::Inside(right_, y) ? kit_.CellAt(right_, y) : Cell{}; };
  frame_top_ = frame_cell(top_ + 1);
  frame_bottom_ = frame_cell(top_ + rows_);
}

void PickList::JumpToLetter(std::uint8_t letter, int& current, int& first) {
  const int count = static_cast<int>(texts_.size());
  const int last_first = count - rows_ + 1;  // the window's top when it shows the last entry
  // The search starts after the current entry and wraps, stopping short of the current one: with 5
  // entries and current 4 it tries 5, 1, 2, 3. Repeating a letter thus walks through the entries
  // that share it.
  for (int step = 1; step < count; ++step) {
    int k = (current - 1 + step) % count + 1;
    std::string_view t = texts_[static_cast<std::size_t>(k - 1)];
    int h = HotLetter(t);
    if (h >= 0 && static_cast<std::uint8_t>(t[static_cast<std::size_t>(h)]) == letter) {
      current = k;
      if (k < first || k >= first + rows_) first = std::min(k, last_first);
      return;
    }
  }
}

bool PickList::Move(std::uint8_t key, int& current, int& first) {
  using namespace keys;
  const int count = static_cast<int>(texts_.size());
  const int last_first = count - rows_ + 1;
  switch (key) {
    case kUp:
    case kMouseUp:
      // Only the keyboard arrow wraps, and only when the whole list is visible; the mouse stops at
      // the ends.
      if (current > 1) --current;
      else if (key == kUp && !scrolls_) current = count;
      return true;
    case kDown:
    case kMouseDown:
      if (current < count) ++current;
      else if (key == kDown && !scrolls_) current = 1;
      return true;
    case kHome:
      current = first = 1;
      return true;
    case kEnd:
      current = count;
      first = last_first;
      return true;
    case kPgUp:
      if (scrolls_) {
        current = std::max(1, current - rows_);
        first = std::max(1, first - rows_);
      } else {
        current = 1;
      }
      return true;
    case kPgDn:
      if (scrolls_) {
        // Entry and window top move by a full window and are clipped separately: 25 entries in 10
        // rows go from current 3, top 1 to 13 and 11, then to 23 and 16.
        current = std::min(count, current + rows_);
        first = std::min(last_first, first + rows_);
      } else {
        current = count;
      }
      return true;
    default:
      return false;
  }
}

void PickList::PickFromTexts(const std::vector<std::string_view>& entries) {
  // texts_ holds views, not copies, so the caller's strings must last until the call returns.
  texts_.assign(entries.begin(), entries.begin() + std::min<std::ptrdiff_t>(
                                                       static_cast<std::ptrdiff_t>(entries.size()), kMaxEntries));
  const int count = static_cast<int>(texts_.size());
  PickChoice = 0;
  if (count == 0) {
    PickLastKey = keys::kEsc;
    return;
  }
  Place(count);
  DrawBox();

  int current = 1, first = 1;
  Draw(first, current);
  for (;;) {
    std::uint8_t key = kit_.ReadKeyCode();
    // Terminators are compared with the raw key, before letters are made capital and before
    // EscAllowed is looked at.
    if (std::find(PickTerminators.begin(), PickTerminators.end(), key) != PickTerminators.end()) {
      PickLastKey = key;
      break;
    }
    if (key >= 'a' && key <= 'z') key = static_cast<std::uint8_t>(key - 32);
    if (key == keys::kEsc || key == keys::kRightButton) {
      if (!EscAllowed) continue;
      PickLastKey = key;
      break;
    }
    if (key >= 'A' && key <= 'Z') JumpToLetter(key, current, first);
    else if (!Move(key, current, first)) continue;
    // Keep the current entry in the window, scrolling by as little as needed.
    if (current < first) first = current;
    if (current >= first + rows_) first = current - rows_ + 1;
    Draw(first, current);
  }
  // Set after a cancel too, so a caller must look at PickLastKey to tell a choice from Esc.
  PickChoice = current;
}

}  // namespace qb
