// MenuEngine: a menu bar with pull-down menus, described by the caller as a MenuDefinition and
// parsed afresh on every PullDownMenu call. The call returns the chosen title (main pick) and
// line (sub pick) through the same two numbers that gave the starting position, so the menu
// reopens where the user left it; on leaving it puts back the screen exactly as it found it.
// A bad definition is a programming error: the message is written and ProgramAbort{12} thrown.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/counted_string.h"
#include "screen/cell_buffer.h"

namespace qb {

class ScreenKit;

// The caller's description of the menu, 70 entries of which only the first 30 characters count:
//   ""              skipped
//   "\\"            (two backslashes alone) the end of the menu
//   "\Title"        a main pick, titled by what follows the backslash (trailing blanks kept)
//   anything else   the next line of the latest main pick's pull-down
// At least 2 and at most 10 main picks, at most 15 lines each, the end within the 70 entries.
// The hot letter of a title or line is its first capital letter A..Z.
inline constexpr int kMenuEntries = 70;
inline constexpr int kMenuEntryCapacity = 40;
using MenuDefinition = std::array<CountedString<kMenuEntryCapacity>, kMenuEntries>;

class MenuEngine {
 public:
  static constexpr int kExitCode = 12;
  static constexpr int kMaxMainPicks = 10;
  static constexpr int kMaxSubPicks = 15;
  static constexpr int kEntryChars = 30;  // characters of an entry that are used

  // Settings get the defaults of the screen type (colour or monochrome) the kit reports.
  explicit MenuEngine(ScreenKit& kit);
  MenuEngine(const MenuEngine&) = delete;
  MenuEngine& operator=(const MenuEngine&) = delete;

  // Settings, read on every call.
  std::uint8_t BarColumn = 1;      // left column of the bar
  std::uint8_t BarLine = 1;        // top line of the bar
  std::uint8_t FrameStyle = 1;     // 0 none (the bar is one line), 1 single, 2 (or more) double
  std::uint8_t Gap = 2;            // blank columns between titles
  std::uint8_t LeftMarker = 16;    // around the current line of a pull-down
  std::uint8_t RightMarker = 17;
  std::uint8_t TextColour = 14;        // titles and lines
  std::uint8_t BackColour = 1;         // bar and pull-downs
  std::uint8_t HotColour = 11;         // hot letters
  std::uint8_t BarHighlightBack = 4;   // the current title
  std::uint8_t HighlightText = 14;     // the current title and line
  std::uint8_t PullHighlightBack = 4;  // the current line
  std::uint8_t FrameColour = 3;
  bool RestoreScreen = true;       // put the whole screen back on leaving

  // Shows the menu starting on title main_pick (0 counts as 1) and, when sub_pick is above 0,
  // with that title's pull-down open on that line (line 1 when out of range). Returns after a
  // choice with the title and line chosen (line 0 for a title without lines), or after Esc or
  // the right mouse button with main_pick 0 (sub_pick then means nothing).
  void PullDownMenu(const MenuDefinition& definition, std::uint8_t& main_pick, std::uint8_t& sub_pick);

 private:
  struct MainPick {
    std::string title;
    std::vector<std::string> subs;
    int width = 0;       // the longest line
    int remembered = 1;  // the current line when its pull-down last closed
  };
  struct Box {
    int left, right, top, bottom;
  };

  struct Walk;  // one call's place in the menu: the current title and line, pulled or not

  [[noreturn]] void Fail(int number);
  void Parse(const MenuDefinition& definition);
  int TitleColumn(int pick) const;  // 1-based pick
  Box PullDownBox(int pick) const;
  void DrawBar();
  void DrawTitle(int pick, bool current);
  void DrawLine(int pick, int line, bool current);
  void OpenPullDown(int pick, int line);
  void ClosePullDown(int pick, int line);

  ScreenKit& kit_;
  std::vector<MainPick> mains_;
  int framed_ = 1;
  int bar_width_ = 0;  // W: the bar spans columns X to X + W
  std::unique_ptr<CellBuffer> saved_;  // the screen as it was on entry
};

}  // namespace qb
