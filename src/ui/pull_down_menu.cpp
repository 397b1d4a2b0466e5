/*
 * Shows a bar of titles with pull-down boxes and runs one menu session per call. PullDownMenu
 * parses the definition into titles with their lines, copies the screen, draws the bar and then
 * feeds the keys to a Walk, which holds the current title and line and calls back into the engine
 * to draw, open and close boxes. Positions are worked out afresh from the settings and the parsed
 * titles, so both must stay unchanged during a call. Closing a box paints back cells from the
 * screen copy, which therefore has to be taken before the bar is drawn.
 */
#include "ui/pull_down_menu.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/program_end.h"
#include "screen/key_codes.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

struct MenuFrame {
  std::uint8_t horiz, vert, top_left, top_right, bottom_left, bottom_right;
  std::uint8_t t_down, t_up, t_left;
};

// PC character-set lines and joints: no frame, single lines, double lines.
constexpr MenuFrame kMenuFrames[3] = {
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {196, 179, 218, 191, 192, 217, 194, 193, 180},
    {205, 186, 201, 187, 200, 188, 203, 202, 185},
};

// Indexed by the number passed to Fail, so the order here and the numbers there must stay
// together.
const char* const kMessages[9] = {
    "",
    "Menu definiton must start with a Main (\"\\\") description",
    "Main menu definition must be at least 1 character",
    "Too many main menu picks.",
    "Too many sub-menu picks.",
    "No end of menu indicator found",
    "Must be at least two main menu picks",
    "Main menu will not fit in 80 characters",
    "No memory to save screen",
};

// Position of the first capital letter, or -1.
int HotLetter(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] >= 'A' && text[i] <= 'Z') return static_cast<int>(i);
  return -1;
}

// The hot letter itself, or 0 when the text has none.
std::uint8_t HotKey(const std::string& text) {
  int h = HotLetter(text);
  return h < 0 ? 0 : static_cast<std::uint8_t>(text[static_cast<std::size_t>(h)]);
}

std::uint8_t UpperLetter(std::uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<std::uint8_t>(key - 32) : key;
}

void PutChar(ScreenKit& kit, int x, int y, int fg, int bg, std::uint8_t ch) {
  char c = static_cast<char>(ch);
  kit.PutText(x, y, fg, bg, std::string_view(&c, 1));
}

// Writes one saved cell back with its own character and attribute.
void PutCell(ScreenKit& kit, int x, int y, const Cell& c) {
  PutChar(kit, x, y, (c.attr & 0x0F) | ((c.attr & 0x80) ? 0x10 : 0), (c.attr >> 4) & 0x07, c.ch);
}

// The rectangle is clipped to the screen, and one whose left edge lies past its right draws
// nothing. ClosePullDown counts on that when the bar touches the screen's edge, as with bar_end 80
// and x1 81.
void RestoreArea(ScreenKit& kit, const CellBuffer& saved, int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, kScreenCols);
  y2 = std::min(y2, kScreenLines);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) PutCell(kit, x, y, saved.at(x, y));
}

}  // namespace

MenuEngine::MenuEngine(ScreenKit& kit) : kit_(kit) {
  bool colour = kit.IsColourScreen();
  TextColour = colour ? 14 : 7;
  BackColour = colour ? 1 : 0;
  HotColour = colour ? 11 : 15;
  BarHighlightBack = colour ? 4 : 7;
  HighlightText = colour ? 14 : 0;
  PullHighlightBack = colour ? 4 : 7;
  FrameColour = colour ? 3 : 7;
}

// Refresh comes before the throw so that the message is out by the time the exception unwinds.
// Code after a Fail can rely on its check having passed.
void MenuEngine::Fail(int number) {
  std::string message = kMessages[number];
  kit_.WriteLine("");
  kit_.WriteLine(message);
  kit_.Refresh();
  throw ProgramAbort{kExitCode, message};
}

// Walks the entries once, opening a new pick at each title and adding lines to the latest one;
// entries after the end mark are not looked at. Starting from an empty mains_ also drops what a
// failed parse left behind.
void MenuEngine::Parse(const MenuDefinition& definition) {
  mains_.clear();
  auto entry = [&](int i) {
    std::string_view v = definition[static_cast<std::size_t>(i)].view();
    return std::string(v.substr(0, std::min<std::size_t>(v.size(), kEntryChars)));
  };
  std::string first = entry(0);
  // The very first entry must be a title, because a line met before any title would find
  // mains_.back() with nothing to return.
  if (first.empty() || first[0] != '\\') Fail(1);
  bool ended = false;
  for (int i = 0; i < kMenuEntries && !ended; ++i) {
    std::string text = entry(i);
    if (text.empty()) continue;
    if (text[0] == '\\') {
      if (text.size() < 2) Fail(2);
      if (text == "\\\\") {
        ended = true;
        continue;
      }
      if (static_cast<int>(mains_.size()) == kMaxMainPicks) Fail(3);
      MainPick m;
      m.title = text.substr(1);
      mains_.push_back(std::move(m));
    } else {
      // Entry 1 is a title, so a line always has a main pick to belong to.
      MainPick& m = mains_.back();
      if (static_cast<int>(m.subs.size()) == kMaxSubPicks) Fail(4);
      m.width = std::max(m.width, static_cast<int>(text.size()));
      m.subs.push_back(std::move(text));
    }
  }
  if (!ended) Fail(5);
  if (mains_.size() < 2) Fail(6);
}

// Each earlier title takes its length plus Gap. With BarColumn 1, Gap 2 and titles of 4
// characters, the first starts at 1 + 2 + 1 = 4 and the second at 4 + 4 + 2 = 10.
int MenuEngine::TitleColumn(int pick) const {
  int x = BarColumn + Gap + 1;
  for (int j = 1; j < pick; ++j) x += static_cast<int>(mains_[static_cast<std::size_t>(j - 1)].title.size()) + Gap;
  return x;
}

MenuEngine::Box MenuEngine::PullDownBox(int pick) const {
  const MainPick& m = mains_[static_cast<std::size_t>(pick - 1)];
  Box b;
  // Three columns left of the title's first character; the first one just inside the bar.
  b.left = pick == 1 ? BarColumn + 1 : TitleColumn(pick) - 3;
  // Frame, marker, text, marker, frame: width 6 from column 7 ends at 16. A box that would pass
  // the last column is shifted left as a whole and keeps its width.
  b.right = b.left + m.width + 3;
  if (b.right > kScreenCols) {
    b.left -= b.right - kScreenCols;
    b.right = kScreenCols;
  }
  b.top = BarLine + 1 + framed_;
  b.bottom = b.top + static_cast<int>(m.subs.size()) + 1;
  return b;
}

void MenuEngine::DrawTitle(int pick, bool current) {
  const std::string& title = mains_[static_cast<std::size_t>(pick - 1)].title;
  int x = TitleColumn(pick), y = BarLine + framed_;
  if (current) {
    kit_.PutText(x, y, HighlightText, BarHighlightBack, title);
    kit_.PlaceCursor(x, y);
    return;
  }
  kit_.PutText(x, y, TextColour, BackColour, title);
  int h = HotLetter(title);
  if (h >= 0) kit_.PutText(x + h, y, HotColour, BackColour, title.substr(static_cast<std::size_t>(h), 1));
}

void MenuEngine::DrawBar() {
  int x = BarColumn, y = BarLine;
  if (framed_) kit_.DrawFrame(x, y, x + bar_width_, y + 2, FrameColour, BackColour, FrameStyle == 1 ? 1 : 2);
  else kit_.ClearArea(x, y, x + bar_width_, y, FrameColour, BackColour);
}

void MenuEngine::DrawLine(int pick, int line, bool current) {
  const std::string& text = mains_[static_cast<std::size_t>(pick - 1)].subs[static_cast<std::size_t>(line - 1)];
  Box b = PullDownBox(pick);
  int x = b.left + 1, y = b.top + line;
  if (current) {
    std::string s;
    s += static_cast<char>(LeftMarker);
    s += text;
    s += static_cast<char>(RightMarker);
    kit_.PutText(x, y, HighlightText, PullHighlightBack, s);
    kit_.PlaceCursor(x, y);
    return;
  }
  // The blanks lie where the markers go, so redrawing a line as not current wipes its markers.
  kit_.PutText(x, y, TextColour, BackColour, " " + text + " ");
  int h = HotLetter(text);
  if (h >= 0) kit_.PutText(x + 1 + h, y, HotColour, BackColour, text.substr(static_cast<std::size_t>(h), 1));
}

void MenuEngine::OpenPullDown(int pick, int line) {
  const MainPick& m = mains_[static_cast<std::size_t>(pick - 1)];
  if (m.subs.empty()) return;
  Box b = PullDownBox(pick);
  kit_.DrawFrame(b.left, b.top, b.right, b.bottom, FrameColour, BackColour,
                 framed_ ? (FrameStyle == 1 ? 1 : 2) : 0);
  if (framed_) {
    // Join the pull-down's top line to the bar's bottom line.
    const MenuFrame& f = kMenuFrames[FrameStyle == 1 ? 1 : 2];
    auto joint = [&](int x, std::uint8_t ch) { PutChar(kit_, x, b.top, FrameColour, BackColour, ch); };
    int bar_end = BarColumn + bar_width_;
    // The joint depends on where the box's right side meets the bar, whose last column is bar_end.
    // With bar_end 16, a box ending at 13 hangs from the bar's line, one ending at 16 turns the
    // bar's corner into a joint, and one ending at 20 gets a corner of its own while the bar's
    // side joins the line from above.
    joint(b.left, f.t_down);
    if (b.right < bar_end) {
      joint(b.right, f.t_down);
    } else if (b.right == bar_end) {
      joint(b.right, f.t_left);
    } else {
      joint(b.right, f.top_right);
      joint(bar_end, f.t_up);
    }
  }
  for (int k = 1; k <= static_cast<int>(m.subs.size()); ++k)
    if (k != line) DrawLine(pick, k, false);
  DrawLine(pick, line, true);
}

void MenuEngine::ClosePullDown(int pick, int line) {
  MainPick& m = mains_[static_cast<std::size_t>(pick - 1)];
  if (m.subs.empty()) return;
  m.remembered = line;
  const Box b = PullDownBox(pick);
  const CellBuffer& saved = *saved_;
  const int bar_bottom = BarLine + 2;
  const int bar_end = BarColumn + bar_width_;
  // The box's lines below the bar; a box shifted left past the bar's left end there too.
  RestoreArea(kit_, saved, std::min<int>(BarColumn, b.left), BarLine + 1 + 2 * framed_, kScreenCols, kScreenLines);
  if (!framed_) return;
  // The bar's bottom line: its joints become plain line again, its corners come back, and
  // whatever lay beside the bar reappears.
  const MenuFrame& f = kMenuFrames[FrameStyle == 1 ? 1 : 2];
  // Plain line goes in first at both ends; where an end lies at or past the bar's own, the steps
  // below replace it with saved cells or the corner.
  PutChar(kit_, b.left, bar_bottom, FrameColour, BackColour, f.horiz);
  PutChar(kit_, b.right, bar_bottom, FrameColour, BackColour, f.horiz);
  if (b.right >= bar_end) {
    RestoreArea(kit_, saved, bar_end + 1, bar_bottom, kScreenCols, bar_bottom);
    PutChar(kit_, bar_end, bar_bottom, FrameColour, BackColour, f.bottom_right);
  }
  if (b.left <= BarColumn) {
    RestoreArea(kit_, saved, b.left, bar_bottom, BarColumn - 1, bar_bottom);
    PutChar(kit_, BarColumn, bar_bottom, FrameColour, BackColour, f.bottom_left);
  }
}

// The place in the menu during one PullDownMenu call, and the moves the keys make.
struct MenuEngine::Walk {
  MenuEngine& menu;
  int count;         // titles
  int cur;           // the current title, 1-based
  int sub;           // the line the call returns
  bool pulled = false;
  int line = 0;      // the current line of the open pull-down
  bool done = false, cancelled = false;

  int Lines(int pick) const { return static_cast<int>(menu.mains_[static_cast<std::size_t>(pick - 1)].subs.size()); }
  int Lines() const { return Lines(cur); }

  // Opens the current title's pull-down on its remembered line.
  void Open() {
    const int n = Lines();
    const int r = menu.mains_[static_cast<std::size_t>(cur - 1)].remembered;
    line = n == 0 ? 0 : (r >= 1 && r <= n ? r : 1);
    sub = line;
    pulled = true;
    menu.OpenPullDown(cur, line);
  }
  void MoveTo(int pick) {
    if (pick == cur) return;
    // The old box is closed while cur still names its title, because the box's place is worked out
    // from it; the new one opens only after cur has changed.
    if (pulled) menu.ClosePullDown(cur, line);
    menu.DrawTitle(cur, false);
    cur = pick;
    menu.DrawTitle(cur, true);
    if (pulled) Open();
  }
  void SetLine(int k) {
    if (k == line) return;
    menu.DrawLine(cur, line, false);
    line = k;
    sub = k;
    menu.DrawLine(cur, line, true);
  }

  // A letter: the title with that hot key when no pull-down is open, else the line with it,
  // which is then chosen.
  void Letter(std::uint8_t key) {
    if (!pulled) {
      for (int i = 1; i <= count; ++i) {
        // A title without a capital has hot key 0, which no key from A to Z can match.
        if (HotKey(menu.mains_[static_cast<std::size_t>(i - 1)].title) == key) {
          MoveTo(i);
          Open();
          return;
        }
      }
      return;
    }
    const MainPick& m = menu.mains_[static_cast<std::size_t>(cur - 1)];
    for (int k = 1; k <= Lines(); ++k) {
      if (HotKey(m.subs[static_cast<std::size_t>(k - 1)]) == key) {
        SetLine(k);
        done = true;
        return;
      }
    }
  }

  // Every other key: choosing, leaving, and the moves of the arrows, Home, End and the mouse.
  void Key(std::uint8_t key) {
    using namespace keys;
    const int n = Lines();
    switch (key) {
      case kEnter:
      case kLeftButton:
        // A title without lines is a choice in itself; one with lines opens first, and a second
        // Enter chooses.
        if (pulled || n == 0) done = true;
        else Open();
        break;
      case kEsc:
      case kRightButton:
        done = cancelled = true;
        break;
      case kLeft: MoveTo(cur == 1 ? count : cur - 1); break;
      case kRight: MoveTo(cur == count ? 1 : cur + 1); break;
      case kMouseLeft: MoveTo(std::max(1, cur - 1)); break;
      case kMouseRight: MoveTo(std::min(count, cur + 1)); break;
      case kUp:
        if (pulled && n > 0) SetLine(line == 1 ? n : line - 1);
        break;
      case kMouseUp:
        if (pulled && n > 0) SetLine(std::max(1, line - 1));
        break;
      case kDown:
      case kMouseDown:
        if (!pulled) {
          if (n > 0) Open();
        } else if (n > 0) {
          // The keyboard arrow goes from the last line to the first; the mouse stops at the last.
          SetLine(key == kDown ? (line == n ? 1 : line + 1) : std::min(n, line + 1));
        }
        break;
      case kHome:
        if (pulled && n > 0) SetLine(1);
        else MoveTo(1);
        break;
      case kEnd:
        if (pulled && n > 0) SetLine(n);
        else MoveTo(count);
        break;
      default:
        break;
    }
  }
};

void MenuEngine::PullDownMenu(const MenuDefinition& definition, std::uint8_t& main_pick,
                              std::uint8_t& sub_pick) {
  Parse(definition);
  saved_.reset(new (std::nothrow) CellBuffer(kit_.cells()));
  if (!saved_) Fail(8);
  CursorState saved_cursor = kit_.cursor();

  framed_ = FrameStyle == 0 ? 0 : 1;
  // The sum counts a gap before each title and one after the last, plus one column: two titles of
  // 4 with Gap 2 give 3 + 6 + 6 = 15, so from BarColumn 1 the bar runs to column 16.
  bar_width_ = Gap + 1;
  for (const MainPick& m : mains_) bar_width_ += static_cast<int>(m.title.size()) + Gap;
  if (BarColumn + bar_width_ - 1 + framed_ > kScreenCols) Fail(7);

  const int count = static_cast<int>(mains_.size());
  // An unknown title number counts as the first, as 0 does.
  Walk walk{*this, count, (main_pick == 0 || main_pick > count) ? 1 : main_pick, sub_pick};
  for (MainPick& m : mains_) m.remembered = 1;
  // The starting line is handed over through remembered, and Open brings it into range.
  mains_[static_cast<std::size_t>(walk.cur - 1)].remembered = walk.sub;

  DrawBar();
  for (int i = 1; i <= count; ++i) DrawTitle(i, false);
  DrawTitle(walk.cur, true);
  if (walk.sub > 0) walk.Open();

  while (!walk.done) {
    const std::uint8_t key = UpperLetter(kit_.ReadKeyCode());
    if (key >= 'A' && key <= 'Z') walk.Letter(key);
    else walk.Key(key);
    if (walk.Lines() == 0) walk.sub = 0;
  }

  main_pick = static_cast<std::uint8_t>(walk.cancelled ? 0 : walk.cur);
  sub_pick = static_cast<std::uint8_t>(walk.sub);
  if (RestoreScreen) {
    RestoreArea(kit_, *saved_, 1, 1, kScreenCols, kScreenLines);
    kit_.PlaceCursor(saved_cursor.x, saved_cursor.y);
  }
  saved_.reset();
  kit_.Refresh();
}

}  // namespace qb
