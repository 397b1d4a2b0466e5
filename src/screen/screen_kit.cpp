/*
 * Drawing calls change cells and cursor in memory, and Refresh hands both to the terminal. Most
 * drawing ends in Put, which drops positions off the screen, so callers may pass rectangles that
 * overlap the edges. Open windows form a stack: the newest one bounds teletype output, and closing
 * it puts back the cells and cursor it saved. The two waiting methods check for signals, run the
 * hooks, present the buffer and poll the terminal; ReadKeyCode then turns events into one-byte
 * codes through Decode. A signal, a closed terminal or one window too many leaves by throwing
 * ProgramAbort.
 */
#include "screen/screen_kit.h"

#include <algorithm>
#include <chrono>
#include <csignal>

#include "platform/program_end.h"
#include "platform/signals.h"

namespace qb {
namespace {

struct FrameChars {
  std::uint8_t tl, tr, bl, br, horiz, vert;
};

// PC character-set frame corners and lines for styles 0..4.
constexpr FrameChars kFrames[5] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {218, 191, 192, 217, 196, 179},
    {201, 187, 200, 188, 205, 186},
    {213, 184, 212, 190, 205, 179},
    {214, 183, 211, 189, 196, 186},
};

constexpr std::uint8_t kShadowAttr = MakeAttr(8, 0);

// Extended scan codes that give 128 + scan code.
bool PlainExtendedScan(int s) {
  return s == 15 || (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||
         (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 || s == 77 || (s >= 79 && s <= 127);
}

}  // namespace

ScreenKit::ScreenKit(Terminal& terminal) : term_(terminal), colour_(terminal.HasColour()) {
  CursorUnderline();
}

void ScreenKit::Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (!CellBuffer::Inside(x, y)) return;
  Cell& c = cells_.at(x, y);
  c.ch = ch;
  c.attr = attr;
}

void ScreenKit::Shadow(int x1, int y1, int x2, int y2) {
  // One column to the left of the window and one line below it.
  for (int y = y1 + 1; y <= y2 + 1; ++y)
    if (CellBuffer::Inside(x1 - 1, y)) cells_.at(x1 - 1, y).attr = kShadowAttr;
  for (int x = x1 - 1; x <= x2 - 1; ++x)
    if (CellBuffer::Inside(x, y2 + 1)) cells_.at(x, y2 + 1).attr = kShadowAttr;
}

// Style 7 gives base 2 with a shadow; a base outside 0..4 falls back to the blank border. The
// inside is filled with blanks too, so whatever was there is lost unless the caller saved it, as
// OpenWindow does.
void ScreenKit::DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  bool shadow = style >= 5;
  int base = shadow ? style - 5 : style;
  if (base < 0 || base > 4) base = 0;
  const FrameChars& f = kFrames[base];
  std::uint8_t a = MakeAttr(fg, bg);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      std::uint8_t ch = ' ';
      bool top = y == y1, bottom = y == y2, left = x == x1, right = x == x2;
      if (top && left) ch = f.tl;
      else if (top && right) ch = f.tr;
      else if (bottom && left) ch = f.bl;
      else if (bottom && right) ch = f.br;
      else if (top || bottom) ch = f.horiz;
      else if (left || right) ch = f.vert;
      Put(x, y, ch, a);
    }
  }
  if (shadow) Shadow(x1, y1, x2, y2);
}

void ScreenKit::OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  if (OpenWindowCount() >= kMaxWindows) {
    WriteLine("Too many windows open");
    throw ProgramAbort{1, "Too many windows open"};
  }
  // The saved rectangle takes in the shadow's column and line for every style, clipped to the
  // screen. Cells and cursor must be copied before DrawFrame and the cursor move below overwrite
  // them.
  SavedWindow w;
  w.x1 = std::max(1, x1 - 1);
  w.y1 = std::max(1, y1);
  w.x2 = std::min(kScreenCols, x2);
  w.y2 = std::min(kScreenLines, y2 + 1);
  w.tx1 = std::clamp(x1 + 1, 1, kScreenCols);
  w.ty1 = std::clamp(y1 + 1, 1, kScreenLines);
  // Using tx1 as the lower bound keeps the teletype area at least one column wide even when the
  // frame has no inside; ty2 does the same for lines.
  w.tx2 = std::clamp(x2 - 1, w.tx1, kScreenCols);
  w.ty2 = std::clamp(y2 - 1, w.ty1, kScreenLines);
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) w.under.push_back(cells_.at(x, y));
  w.cursor = cursor_;
  windows_.push_back(std::move(w));
  DrawFrame(x1, y1, x2, y2, fg, bg, style);
  cursor_.x = std::clamp(x1 + 1, 1, kScreenCols);
  cursor_.y = std::clamp(y1 + 1, 1, kScreenLines);
  Refresh();
}

void ScreenKit::CloseWindow() {
  if (windows_.empty()) return;
  // The loops must visit cells in the order OpenWindow pushed them, since under holds no
  // positions. w refers into windows_, so the cursor is taken from it before pop_back. Nothing is
  // presented here; the change shows at the next Refresh.
  const SavedWindow& w = windows_.back();
  std::size_t i = 0;
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) cells_.at(x, y) = w.under[i++];
  cursor_ = w.cursor;
  windows_.pop_back();
}

void ScreenKit::PutText(int x, int y, int fg, int bg, std::string_view text) {
  if (y < 1 || y > kScreenLines) return;
  std::uint8_t a = MakeAttr(fg, bg);
  // Bytes are stored as characters, line breaks included; only Write interprets those. Text
  // starting left of column 1 loses its leading characters, which still count towards the 80.
  for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
    int cx = x + static_cast<int>(i);
    if (cx > kScreenCols) break;
    Put(cx, y, static_cast<std::uint8_t>(text[i]), a);
  }
}

void ScreenKit::ScrollUp(int x1, int y1, int x2, int y2) {
  x1 = std::max(x1, 1);
  x2 = std::min(x2, kScreenCols);
  y1 = std::max(y1, 1);
  y2 = std::min(y2, kScreenLines);
  // An empty column range would give std::copy an end before its start. Lines are then copied from
  // the top down, so each is read before it is overwritten.
  if (x1 > x2) return;
  for (int y = y1; y < y2; ++y)
    std::copy(&cells_.at(x1, y + 1), &cells_.at(x2, y + 1) + 1, &cells_.at(x1, y));
}

bool ScreenKit::RefreshAtMost20PerSecond() {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  // rated_ is a ring: once it is full, rated_next_ points at the oldest time. With presents at 0,
  // 10, ... 190 ms, a call at 500 is refused and leaves no record, while one at 1000 passes and
  // replaces the 0. Plain Refresh calls are not counted.
  if (rated_count_ == kMaxRatedRefreshes && now - rated_[rated_next_] < 1000) return false;
  rated_[rated_next_] = now;
  rated_next_ = (rated_next_ + 1) % kMaxRatedRefreshes;
  if (rated_count_ < kMaxRatedRefreshes) ++rated_count_;
  Refresh();
  return true;
}

void ScreenKit::PutTextDefault(int x, int y, std::string_view text) {
  PutText(x, y, default_fg_, default_bg_, text);
}

void ScreenKit::PutCentred(int line, int fg, int bg, std::string_view text) {
  PutText(40 - static_cast<int>(text.size()) / 2, line, fg, bg, text);
}

void ScreenKit::PutCentredBetween(int x1, int x2, int line, int fg, int bg, std::string_view text) {
  int width = x2 - x1 + 1;
  int len = static_cast<int>(text.size());
  // Five characters between columns 10 and 19 start at 10 + (10 - 5) / 2 = 12. Text wider than the
  // space starts at x1 and is cut to the width.
  int x = x1 + (width - len) / 2;
  if (x < x1) x = x1;
  PutText(x, line, fg, bg, text.substr(0, static_cast<std::size_t>(std::max(0, std::min(len, width)))));
}

void ScreenKit::ClearArea(int x1, int y1, int x2, int y2, int fg, int bg) {
  FillArea(x1, y1, x2, y2, fg, bg, ' ');
}

void ScreenKit::FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch) {
  std::uint8_t a = MakeAttr(fg, bg);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) Put(x, y, ch, a);
}

void ScreenKit::ClearScreen() {
  ClearArea(1, 1, kScreenCols, kScreenLines, default_fg_, default_bg_);
  cursor_.x = 1;
  cursor_.y = 1;
}

void ScreenKit::ShowMessageGetKey(int x, int y, int fg, int bg, std::string_view text, std::uint8_t& key) {
  std::vector<Cell> saved;
  int n = static_cast<int>(std::min<std::size_t>(text.size(), 80));
  for (int i = 0; i < n; ++i)
    if (CellBuffer::Inside(x + i, y)) saved.push_back(cells_.at(x + i, y));
  PutText(x, y, fg, bg, text);
  key = ReadKeyCode();
  // k advances only for cells on the screen, matching how saved was filled. The restored cells are
  // not presented until the next Refresh.
  for (int i = 0, k = 0; i < n; ++i)
    if (CellBuffer::Inside(x + i, y)) cells_.at(x + i, y) = saved[static_cast<std::size_t>(k++)];
}

void ScreenKit::Write(std::string_view text) {
  int tx1 = 1, ty1 = 1, tx2 = kScreenCols, ty2 = kScreenLines;
  if (!windows_.empty()) {
    const SavedWindow& w = windows_.back();
    tx1 = w.tx1; ty1 = w.ty1; tx2 = w.tx2; ty2 = w.ty2;
  }
  std::uint8_t a = MakeAttr(default_fg_, default_bg_);
  // On the bottom line the area scrolls instead of the cursor moving, and the freed line is
  // blanked in the default colours, not those the window was opened with.
  auto new_line = [&] {
    cursor_.x = tx1;
    if (cursor_.y < ty2) {
      ++cursor_.y;
      return;
    }
    for (int y = ty1; y < ty2; ++y)
      for (int x = tx1; x <= tx2; ++x) cells_.at(x, y) = cells_.at(x, y + 1);
    for (int x = tx1; x <= tx2; ++x) Put(x, ty2, ' ', a);
  };
  cursor_.x = std::clamp(cursor_.x, tx1, tx2);
  cursor_.y = std::clamp(cursor_.y, ty1, ty2);
  for (char c : text) {
    if (c == '\n') {
      new_line();
      continue;
    }
    if (c == '\r') {
      cursor_.x = tx1;
      continue;
    }
    Put(cursor_.x, cursor_.y, static_cast<std::uint8_t>(c), a);
    // The wrap happens as soon as the last column is filled, so a line exactly as wide as the area
    // followed by a line break leaves an empty line.
    if (cursor_.x >= tx2) new_line();
    else ++cursor_.x;
  }
}

void ScreenKit::WriteLine(std::string_view text) {
  Write(text);
  Write("\n");
}

void ScreenKit::PlaceCursor(int x, int y) {
  cursor_.x = std::clamp(x, 1, kScreenCols);
  cursor_.y = std::clamp(y, 1, kScreenLines);
}

void ScreenKit::GetCursor(int& x, int& y, std::uint8_t& start, std::uint8_t& end) const {
  x = cursor_.x;
  y = cursor_.y;
  start = cursor_.start;
  end = cursor_.end;
}

void ScreenKit::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  cursor_.start = start;
  cursor_.end = end;
  cursor_.hidden = false;
}

void ScreenKit::CursorUnderline() { colour_ ? SetCursorShape(6, 7) : SetCursorShape(12, 13); }
void ScreenKit::CursorHalfBlock() { colour_ ? SetCursorShape(4, 7) : SetCursorShape(8, 13); }
void ScreenKit::CursorFullBlock() { colour_ ? SetCursorShape(0, 7) : SetCursorShape(0, 13); }
void ScreenKit::CursorHidden() { cursor_.hidden = true; }

void ScreenKit::CheckSignal() {
  if (int sig = PendingSignal()) throw ProgramAbort{0, "signal " + std::to_string(sig)};
}

void ScreenKit::TerminalGone() { throw ProgramAbort{0, "terminal closed"}; }

bool ScreenKit::Decode(const TermEvent& ev, std::uint8_t& code, bool& extended) {
  switch (ev.kind) {
    case TermEvent::Kind::Key:
      if (!ev.extended) {
        code = ev.value;
        extended = false;
        return true;
      }
      extended = true;
      if (PlainExtendedScan(ev.value)) {
        code = static_cast<std::uint8_t>(128 + ev.value);
        return true;
      }
      if (ev.value >= 128 && ev.value <= 140) {
        code = static_cast<std::uint8_t>(ev.value + 6);
        return true;
      }
      return false;  // an extended key the system does not use
    case TermEvent::Kind::MouseMove: {
      pointer_x_ = ev.x;
      pointer_y_ = ev.y;
      // The first report only sets the anchor, as there is no earlier real position to measure
      // from.
      if (!pointer_known_) {
        pointer_known_ = true;
        anchor_x_ = ev.x;
        anchor_y_ = ev.y;
        return false;
      }
      int dx = ev.x - anchor_x_, dy = ev.y - anchor_y_;
      extended = true;
      // Vertical movement is tested first, so it wins on a diagonal. From an anchor at column 40,
      // column 44 gives nothing and leaves the anchor alone, so small moves add up; column 45
      // gives 131 and becomes the new anchor.
      if (dy < -1) code = 128;
      else if (dy > 1) code = 129;
      else if (dx < -4) code = 130;
      else if (dx > 4) code = 131;
      else return false;
      anchor_x_ = ev.x;
      anchor_y_ = ev.y;
      return true;
    }
    case TermEvent::Kind::MouseLeft:
    case TermEvent::Kind::MouseRight:
      term_.Sleep(200);
      extended = true;
      code = ev.kind == TermEvent::Kind::MouseLeft ? 133 : 132;
      return true;
    case TermEvent::Kind::Quit:
      throw ProgramAbort{0, "ended while the terminal was too small"};
    case TermEvent::Kind::Closed:
      TerminalGone();
    case TermEvent::Kind::None:
      break;
  }
  return false;
}

std::uint8_t ScreenKit::ReadKeyCode() {
  // Park the pointer: movement counts from where it is now.
  anchor_x_ = pointer_x_;
  anchor_y_ = pointer_y_;
  CheckSignal();
  if (before_wait_) before_wait_();
  for (;;) {
    CheckSignal();
    // The idle hook runs before Refresh in each round, so anything it draws is shown in that same
    // round.
    if (idle_) idle_();
    Refresh();
    TermEvent ev = term_.Poll(100);
    std::uint8_t code = 0;
    bool extended = false;
    if (Decode(ev, code, extended)) {
      // A typed character and an extended key can share a code, so this flag is what tells them
      // apart.
      last_extended_ = extended;
      return code;
    }
  }
}

bool ScreenKit::WaitKeyOrTimeout(int ms) {
  CheckSignal();
  if (before_wait_) before_wait_();
  // Time is counted in polling rounds, so 250 ms allows up to three. Zero or less polls nothing,
  // though the before-wait hook has already run.
  for (int waited = 0; waited < ms; waited += 100) {
    CheckSignal();
    if (idle_) idle_();
    Refresh();
    TermEvent ev = term_.Poll(100);
    if (ev.kind == TermEvent::Kind::Closed) TerminalGone();
    if (ev.kind == TermEvent::Kind::Quit) throw ProgramAbort{0, "ended while the terminal was too small"};
    // The raw event is tested without Decode, so even an extended key that has no code ends the
    // wait, and LastKeyExtended keeps its earlier answer.
    if (ev.kind == TermEvent::Kind::Key || ev.kind == TermEvent::Kind::MouseLeft ||
        ev.kind == TermEvent::Kind::MouseRight)
      return true;
  }
  return false;
}

void ScreenKit::RestoreScreenMode() {
  Refresh();
  term_.Restore();
}

}  // namespace qb
