// HeadlessTerminal: a Terminal for tests. Input comes from a script of keys, typed text, mouse
// events, pauses, signals and test callbacks; when the script is used up the terminal reports
// itself closed, so a run always ends. What was presented (cells, colours, cursor), the tones
// played and the clock are readable and settable.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace qb {

class HeadlessTerminal : public Terminal {
 public:
  struct ToneRecord {
    int hz, ms;
    bool operator==(const ToneRecord&) const = default;
  };

  explicit HeadlessTerminal(bool colour = true);

  // Script. Key: an ordinary key's character code. Ext: an extended key given by its KeyCode
  // (128..255, e.g. 187 for F1; 128..133 are the mouse codes). Scan: a raw extended scan code.
  HeadlessTerminal& Key(std::uint8_t code);
  HeadlessTerminal& Ext(std::uint8_t keycode);
  HeadlessTerminal& Scan(std::uint8_t scan);
  HeadlessTerminal& Text(std::string_view pc_bytes);  // ordinary keys, one per byte
  HeadlessTerminal& Wait(int ms);                      // no input for ms (the clock runs)
  HeadlessTerminal& MouseAt(int x, int y);
  HeadlessTerminal& Signal(int sig);                   // the signal flag is raised here
  HeadlessTerminal& Then(std::function<void()> fn);    // runs when the script reaches it
  bool ScriptDone() const { return script_.empty(); }

  // What reached the display.
  const CellBuffer& cells() const { return cells_; }
  const CursorState& cursor() const { return cursor_; }
  std::string Line(int y) const;                       // line y as PC bytes, 80 of them
  std::string TextAt(int x, int y, int length) const;
  int Fg(int x, int y) const { return cells_.at(x, y).attr & 0x0F; }
  int Bg(int x, int y) const { return (cells_.at(x, y).attr >> 4) & 0x07; }
  const std::vector<ToneRecord>& tones() const { return tones_; }
  // The sounds made: runs of tones ended by Silence, each one bell on a terminal.
  int sounds() const { return sounds_; }
  int presents() const { return presents_; }
  bool restored() const { return restored_; }
  // Called with every presented screen, for tests that look at screens shown only briefly.
  void SetPresentHook(std::function<void(const CellBuffer&)> hook) { present_hook_ = std::move(hook); }
  // Line y of a cell buffer as PC bytes.
  static std::string LineOf(const CellBuffer& cells, int y);

  // The clock: starts at 2026-12-19 12:00:00 unless set.
  void SetClock(const DateTime& when);
  void SetColour(bool colour) { colour_ = colour; }

  // Terminal.
  bool HasColour() const override { return colour_; }
  void Present(const CellBuffer& cells, const CursorState& cursor) override;
  TermEvent Poll(int timeout_ms) override;
  void FlushInput() override;
  void Tone(int hz, int ms) override {
    if (!sounding_) ++sounds_;
    sounding_ = true;
    tones_.push_back({hz, ms});
  }
  void Silence() override { sounding_ = false; }
  DateTime Now() override;
  void Sleep(int ms) override { Advance(ms); }
  void Restore() override { restored_ = true; }

 private:
  struct Item {
    enum class Kind { Event, Wait, Signal, Call } kind;
    TermEvent event;
    int ms = 0;
    std::function<void()> fn;
  };
  void Advance(int ms);

  bool colour_;
  std::deque<Item> script_;
  CellBuffer cells_;
  CursorState cursor_;
  std::vector<ToneRecord> tones_;
  int sounds_ = 0;
  bool sounding_ = false;
  int presents_ = 0;
  std::function<void(const CellBuffer&)> present_hook_;
  bool restored_ = false;
  int pointer_x_ = 40, pointer_y_ = 13;  // where the scripted pointer is
  bool pointer_shown_ = false;
  long long clock_ms_ = 0;  // milliseconds since the epoch, UTC as local time
};

}  // namespace qb
