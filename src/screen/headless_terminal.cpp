/*
 * Plays a queued script of input back to a program and keeps what the program displays, so a run
 * needs no real terminal. The script methods append items and return the object for chaining; Poll
 * consumes them from the front, and an empty queue reads as a closed terminal. Time is simulated:
 * the clock moves only through scripted pauses, Sleep and SetClock, so results don't depend on
 * real time.
 */
#include "screen/headless_terminal.h"

#include <ctime>

#include "platform/signals.h"
#include "screen/key_codes.h"

namespace qb {

HeadlessTerminal::HeadlessTerminal(bool colour) : colour_(colour) {
  SetClock(DateTime{2026, 12, 19, 6, 12, 0, 0, 0});
}

HeadlessTerminal& HeadlessTerminal::Key(std::uint8_t code) {
  TermEvent e;
  e.kind = TermEvent::Kind::Key;
  e.value = code;
  script_.push_back({Item::Kind::Event, e});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Scan(std::uint8_t scan) {
  TermEvent e;
  e.kind = TermEvent::Kind::Key;
  e.extended = true;
  e.value = scan;
  script_.push_back({Item::Kind::Event, e});
  return *this;
}

// Scripts an extended key by its key code. Most codes are the scan code plus 128, so 187 queues
// scan 59. The rest are sent as the code minus 6: 202 would be scan 74, which is not in the plain
// list, so 196 is queued.
HeadlessTerminal& HeadlessTerminal::Ext(std::uint8_t keycode) {
  TermEvent e;
  switch (keycode) {
    case keys::kMouseUp: case keys::kMouseDown: case keys::kMouseLeft: case keys::kMouseRight: {
      // Mouse movement: one step from the last pointer position, far enough to count. The
      // pointer is not kept on the screen; only the steps between positions matter.
      static const int dx[] = {0, 0, -5, 5}, dy[] = {-2, 2, 0, 0};
      if (!pointer_shown_) MouseAt(pointer_x_, pointer_y_);  // the kit's first sighting
      // The tables are indexed by distance from kMouseUp, so the four movement codes must stay
      // consecutive and in this order. A first kMouseLeft queues moves to (40,13) and then
      // (35,13).
      pointer_x_ += dx[keycode - keys::kMouseUp];
      pointer_y_ += dy[keycode - keys::kMouseUp];
      return MouseAt(pointer_x_, pointer_y_);
    }
    case keys::kRightButton: e.kind = TermEvent::Kind::MouseRight; break;
    case keys::kLeftButton: e.kind = TermEvent::Kind::MouseLeft; break;
    default: {
      int scan = keycode - 128;
      bool plain = scan == 15 || (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) ||
                   (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) ||
                   (scan >= 71 && scan <= 73) || scan == 75 || scan == 77 || scan >= 79;
      return Scan(static_cast<std::uint8_t>(plain ? scan : keycode - 6));
    }
  }
  script_.push_back({Item::Kind::Event, e});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Text(std::string_view pc_bytes) {
  for (char c : pc_bytes) Key(static_cast<std::uint8_t>(c));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Wait(int ms) {
  Item it{Item::Kind::Wait, {}};
  it.ms = ms;
  script_.push_back(std::move(it));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::MouseAt(int x, int y) {
  TermEvent e;
  e.kind = TermEvent::Kind::MouseMove;
  pointer_shown_ = true;
  e.x = pointer_x_ = x;
  e.y = pointer_y_ = y;
  script_.push_back({Item::Kind::Event, e});
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Signal(int sig) {
  Item it{Item::Kind::Signal, {}};
  // A signal item has no duration; its number travels in the ms field, where Poll picks it up.
  it.ms = sig;
  script_.push_back(std::move(it));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Then(std::function<void()> fn) {
  Item it{Item::Kind::Call, {}};
  it.fn = std::move(fn);
  script_.push_back(std::move(it));
  return *this;
}

std::string HeadlessTerminal::Line(int y) const { return TextAt(1, y, kScreenCols); }

std::string HeadlessTerminal::LineOf(const CellBuffer& cells, int y) {
  std::string s;
  for (int x = 1; x <= kScreenCols; ++x) s.push_back(static_cast<char>(cells.at(x, y).ch));
  return s;
}

// Clips at the right edge, so the result can be shorter than asked: x = 78 with length 10 gives 3
// bytes.
std::string HeadlessTerminal::TextAt(int x, int y, int length) const {
  std::string s;
  for (int i = 0; i < length && x + i <= kScreenCols; ++i) s.push_back(static_cast<char>(cells_.at(x + i, y).ch));
  return s;
}

void HeadlessTerminal::Present(const CellBuffer& cells, const CursorState& cursor) {
  cells_ = cells;
  // Cells, cursor and count are stored before the hook runs, so a hook that uses the accessors
  // sees this screen.
  cursor_ = cursor;
  ++presents_;
  if (present_hook_) present_hook_(cells_);
}

TermEvent HeadlessTerminal::Poll(int timeout_ms) {
  while (!script_.empty()) {
    Item& it = script_.front();
    switch (it.kind) {
      case Item::Kind::Event: {
        TermEvent e = it.event;
        script_.pop_front();
        return e;
      }
      case Item::Kind::Wait: {
        // A pause may span several polls: Wait(100) polled with 30 ms yields four empty events,
        // after 30, 30, 30 and 10 ms. A timeout of 0 leaves the pause and the clock as they are.
        int step = std::min(timeout_ms, it.ms);
        Advance(step);
        it.ms -= step;
        if (it.ms <= 0) script_.pop_front();
        return TermEvent{};
      }
      case Item::Kind::Signal:
        SetPendingSignal(it.ms);
        script_.pop_front();
        // Returning an empty event lets the caller check the signal flag before any further input
        // arrives.
        return TermEvent{};
      case Item::Kind::Call: {
        // The callback is moved out and its item removed before the call, because it may itself
        // extend the script or poll, and the reference to the front item would not survive that.
        // The loop then goes on to the next item in the same poll.
        auto fn = std::move(it.fn);
        script_.pop_front();
        fn();
        break;
      }
    }
  }
  TermEvent closed;
  closed.kind = TermEvent::Kind::Closed;
  return closed;
}

void HeadlessTerminal::FlushInput() {
  // Type-ahead is whatever events stand before the next pause or callback.
  while (!script_.empty() && script_.front().kind == Item::Kind::Event) script_.pop_front();
}

void HeadlessTerminal::SetClock(const DateTime& when) {
  std::tm tm{};
  tm.tm_year = when.year - 1900;
  tm.tm_mon = when.month - 1;
  tm.tm_mday = when.day;
  tm.tm_hour = when.hour;
  tm.tm_min = when.minute;
  tm.tm_sec = when.second;
  // Both directions use UTC, so the machine's time zone and daylight saving can't shift the
  // scripted time.
  clock_ms_ = static_cast<long long>(timegm(&tm)) * 1000 + when.hundredths * 10;
}

void HeadlessTerminal::Advance(int ms) { clock_ms_ += ms; }

DateTime HeadlessTerminal::Now() {
  time_t secs = static_cast<time_t>(clock_ms_ / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return DateTimeFrom(tm, static_cast<int>((clock_ms_ % 1000) / 10));
}

}  // namespace qb
