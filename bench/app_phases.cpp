#include "app_phases.h"

#include "app/run.h"
#include "screen/headless_terminal.h"
#include "stopwatch.h"

namespace qb::bench {
namespace {

constexpr std::uint8_t kDown = 208, kF10 = 196, kEnter = 13, kEsc = 27, kCtrlD = 4, kAltS = 159, kAltU = 150,
                       kQuit = 17;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == static_cast<char>(250))) s.pop_back();
  return s;
}

// The last name field of the card form.
std::string LastNameShown(const HeadlessTerminal& term) { return Trim(term.TextAt(23, 10, 25)); }

}  // namespace

AppPhaseResult RunAppPhases() {
  AppPhaseResult out;
  HeadlessTerminal term;
  Stopwatch clock;

  // The steps, each timed between two moments the script reaches. A step's start reads the
  // counters before the clock and its end after it, so that reading them is not part of it.
  struct Step {
    const char* name;
    double start = -1, end = -1;
    ProcessCounters before, after;
  };
  enum { kStart, kDowns, kDelete, kAdd, kAddAgain, kDeleteAdded, kSearch, kExport, kShutdown, kSteps };
  std::vector<Step> steps{{"start"},     {"1000 Down"},  {"delete"},      {"add"},    {"add again"},
                          {"delete new"}, {"name search"}, {"export"}, {"shutdown"}};
  auto begin = [&](int s) {
    steps[s].before = ProcessCounters::Now();
    steps[s].start = clock.Seconds();
  };
  auto finish = [&](int s) {
    steps[s].end = clock.Seconds();
    steps[s].after = ProcessCounters::Now();
  };
  std::string added_shown;

  // The first card on screen: the run is waiting for its first key in browse mode.
  term.Then([&] {
    finish(kStart);
    out.first_last_name = LastNameShown(term);
    begin(kDowns);
  });
  for (int i = 0; i < kDownKeys; ++i) term.Ext(kDown);
  term.Then([&] {
    finish(kDowns);
    begin(kDelete);
  });
  term.Key(kCtrlD).Key('y');
  term.Then([&] { finish(kDelete); });
  // Esc opens the menu on Add, Enter picks "Add card"; first name, Enter, last name, F10.
  term.Key(kEsc).Key(kEnter).Text("BENCHMARK").Key(kEnter).Text("ZYZZYVA");
  term.Then([&] { begin(kAdd); });
  term.Ext(kF10);
  term.Then([&] { finish(kAdd); });
  // A second card in the same visit of Add mode.
  term.Text("BENCHMARK").Key(kEnter).Text("ZYZZYVA");
  term.Then([&] { begin(kAddAgain); });
  term.Ext(kF10);
  term.Then([&] { finish(kAddAgain); });
  term.Key(kEsc);  // leave Add mode on the next, empty form: the new card is on display
  term.Then([&] {
    added_shown = LastNameShown(term);
    begin(kDeleteAdded);
  });
  term.Key(kCtrlD).Key('y');
  term.Then([&] {
    finish(kDeleteAdded);
    begin(kSearch);
  });
  // Alt+S opens the Search menu, A picks Name; first names beginning "MA", any last name, not
  // only tagged cards: until search mode shows the first card found.
  term.Ext(kAltS).Key('A').Text("MA").Key(kEnter).Key(kEnter).Key(kEnter);
  term.Then([&] {
    finish(kSearch);
    out.search_title = Trim(term.TextAt(10, 6, 61));
    while (!out.search_title.empty() && out.search_title.front() == ' ') out.search_title.erase(0, 1);
  });
  term.Key(kEsc);  // back to browse mode
  // Utilities, Export: all cards, in last-name order, to the file name offered (QDRDATA.TXT),
  // until "Export Complete" waits for a key.
  term.Ext(kAltU).Key('E').Key('A').Key(kEnter);
  term.Then([&] { begin(kExport); });
  term.Key(kEnter);
  // The export ends where its notice is first shown.
  term.SetPresentHook([&](const CellBuffer& cells) {
    if (steps[kExport].start >= 0 && steps[kExport].end < 0 &&
        HeadlessTerminal::LineOf(cells, 11).find("Export Complete") != std::string::npos) {
      finish(kExport);
      out.export_done = true;
    }
  });
  term.Key(' ');
  term.Then([&] { begin(kShutdown); });

  steps[kStart].before = ProcessCounters::Now();
  clock.Restart();
  steps[kStart].start = 0;
  out.exit_code = RunApplication(term);
  finish(kShutdown);

  for (const Step& s : steps) {
    if (s.start < 0 || s.end < 0) {
      out.problem = "the run ended before the end of its script";
      return out;
    }
    out.usage.push_back({s.name, s.after - s.before});
  }
  if (out.first_last_name.empty()) out.problem = "no card was shown at start";
  if (added_shown != "ZYZZYVA") out.problem = "the added card was not shown after Add mode";
  if (out.search_title.find("Matches") == std::string::npos) out.problem = "the name search showed no cards";
  if (!out.export_done) out.problem = "the export did not complete";
  auto took = [&](int s) { return steps[s].end - steps[s].start; };
  out.start_s = took(kStart);
  out.down_ms = took(kDowns) * 1000.0 / kDownKeys;
  out.delete_s = took(kDelete);
  out.add_s = took(kAdd);
  out.add_again_s = took(kAddAgain);
  out.delete_after_add_s = took(kDeleteAdded);
  out.search_s = took(kSearch);
  out.quit_s = took(kShutdown);
  out.export_s = took(kExport);
  return out;
}

ImportPhaseResult RunImportPhase(const std::string& file) {
  ImportPhaseResult out;
  HeadlessTerminal term;
  Stopwatch clock;
  double begin = -1, converted = -1, rebuilt = -1;
  ProcessCounters before, after;
  // A new card file: browse mode starts in the menu, which Esc leaves.
  term.Key(kEsc);
  // Utilities, Import: the file, then its 13 fields in the order the export writes them,
  // the last Enter starting the conversion; the summary waits for a key.
  term.Ext(kAltU).Key('D');
  term.Wait(1).Text(file).Key(kEnter);
  for (int field = 1; field <= 13; ++field) {
    term.Wait(1);
    for (int i = 1; i < field; ++i) term.Ext(kDown);
    if (field == 13) {
      term.Then([&] {
        before = ProcessCounters::Now();
        begin = clock.Seconds();
      });
    }
    term.Key(kEnter);
  }
  // The conversion ends where the summary is first shown.
  term.SetPresentHook([&](const CellBuffer& cells) {
    if (begin < 0 || converted >= 0) return;
    const std::string line = HeadlessTerminal::LineOf(cells, 10);
    const std::size_t end = line.find(" records were processed.");
    if (end == std::string::npos) return;
    converted = clock.Seconds();
    std::size_t start = end;
    while (start > 0 && line[start - 1] >= '0' && line[start - 1] <= '9') --start;
    out.summary = line.substr(start, end - start) + " records were processed.";
  });
  // The conversion ends by dropping type-ahead: the pauses keep the keys after them.
  term.Wait(1).Key(' ');  // the indexes are rebuilt, then browse mode waits
  term.Wait(1).Then([&] {
    rebuilt = clock.Seconds();
    after = ProcessCounters::Now();
  });
  term.Key(kQuit);
  clock.Restart();
  out.exit_code = RunApplication(term);
  if (begin < 0 || converted < 0 || rebuilt < 0) {
    out.problem = "the import run ended before the end of its script";
    return out;
  }
  out.import_s = converted - begin;
  out.rebuild_s = rebuilt - converted;
  out.used = after - before;
  return out;
}

}  // namespace qb::bench
