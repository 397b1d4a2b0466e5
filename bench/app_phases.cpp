#include "app_phases.h"

#include <vector>

#include "app/run.h"
#include "screen/headless_terminal.h"
#include "stopwatch.h"

namespace qb::bench {
namespace {

constexpr std::uint8_t kDown = 208, kF10 = 196, kEnter = 13, kEsc = 27, kCtrlD = 4;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == static_cast<char>(250))) s.pop_back();
  return s;
}

}  // namespace

AppPhaseResult RunAppPhases() {
  AppPhaseResult out;
  HeadlessTerminal term;
  Stopwatch clock;
  // Moments in seconds since the start, in the order the script reaches them.
  enum Mark { kShown, kDownsDone, kDeleteStart, kDeleteDone, kAddStart, kAddDone, kDelete2Start, kDelete2Done,
              kScriptEnd, kMarks };
  std::vector<double> at(kMarks, -1.0);
  std::string added_shown;
  auto mark = [&](Mark m) { term.Then([&at, &clock, m] { at[m] = clock.Seconds(); }); };

  // The first card on screen: the run is waiting for its first key in browse mode.
  term.Then([&] {
    at[kShown] = clock.Seconds();
    out.first_last_name = Trim(term.TextAt(23, 10, 25));
  });
  for (int i = 0; i < kDownKeys; ++i) term.Ext(kDown);
  mark(kDownsDone);
  // Delete the card on display.
  mark(kDeleteStart);
  term.Key(kCtrlD).Key('y');
  mark(kDeleteDone);
  // Esc opens the menu on Add, Enter picks "Add card"; first name, Enter, last name, F10.
  term.Key(kEsc).Key(kEnter).Text("BENCHMARK").Key(kEnter).Text("ZYZZYVA");
  mark(kAddStart);
  term.Ext(kF10);
  mark(kAddDone);
  term.Key(kEsc);  // leave Add mode on the next, empty form: the new card is on display
  term.Then([&] {
    at[kDelete2Start] = clock.Seconds();
    added_shown = Trim(term.TextAt(23, 10, 25));
  });
  term.Key(kCtrlD).Key('y');
  mark(kDelete2Done);
  mark(kScriptEnd);

  clock.Restart();
  out.exit_code = RunApplication(term);
  double end = clock.Seconds();

  for (double t : at)
    if (t < 0) out.problem = "the run ended before the end of its script";
  if (out.problem.empty() && out.first_last_name.empty()) out.problem = "no card was shown at start";
  if (out.problem.empty() && added_shown != "ZYZZYVA") out.problem = "the added card was not shown after Add mode";
  if (!out.problem.empty()) return out;
  out.start_s = at[kShown];
  out.down_ms = (at[kDownsDone] - at[kShown]) * 1000.0 / kDownKeys;
  out.delete_s = at[kDeleteDone] - at[kDeleteStart];
  out.add_s = at[kAddDone] - at[kAddStart];
  out.delete_after_add_s = at[kDelete2Done] - at[kDelete2Start];
  out.quit_s = end - at[kScriptEnd];
  return out;
}

}  // namespace qb::bench
