// Durability trials: the program is ended at random moments during a burst of adds, and the
// next start is checked for every card saved before the end. A card counts as saved when the
// program came back to wait for a key after its F10 (the burst's child process tells the
// parent so, through a pipe, at that moment).
//
//   quillonderbrook-trials kill N DIR      N trials of SIGKILL 0-300 ms into a burst of adds
//   quillonderbrook-trials signals N DIR   N trials of SIGHUP, SIGTERM and SIGINT in turn
//   quillonderbrook-trials diskfull DIR    adds until DIR (a small file system) is full
//
// Each trial runs in a fresh folder under DIR. The next start runs headless in this process;
// after it the thirteen files are checked (cards/card_file.h) and the cards counted.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "cards/card_file.h"
#include "platform/signals.h"
#include "screen/headless_terminal.h"
#include "store/record_store.h"

namespace fs = std::filesystem;
using namespace qb;

namespace {

std::string CardName(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "T%06d", i);
  return b;
}

// The burst: from the empty-file menu into Add mode, then cards until the script ends.
// After each F10, once the program waits for the next key, the card's number goes down `out`.
[[noreturn]] void Burst(int out, int cards) {
  InstallSignalHandlers();
  HeadlessTerminal term;
  term.Key(13);
  for (int i = 1; i <= cards; ++i) {
    term.Text(CardName(i)).Ext(196);
    term.Then([out, i] {
      const std::string line = std::to_string(i) + "\n";
      if (write(out, line.data(), line.size()) < 0) _exit(3);
    });
  }
  ScreenKit kit(term);
  Application app(kit);
  app.Run();
  _exit(0);
}

struct Outcome {
  int saved = 0;       // cards saved before the end
  int lost = 0;        // of them, not in card.dat after the next start
  bool rebuilt = false;  // the next start rebuilt the indexes
  bool in_step = false;  // the files after the next start
  std::string report;    // the I/O error report's lines, when one was seen
  std::string next_report;  // the same at the next start
};

// The next start, headless, in the current folder; then the check.
void NextStart(Outcome& o) {
  {
    HeadlessTerminal term;
    term.SetPresentHook([&](const CellBuffer& cells) {
      if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos) o.rebuilt = true;
      for (int y = 1; y <= kScreenLines; ++y)
        if (HeadlessTerminal::LineOf(cells, y).find("Catestrophic") != std::string::npos && o.next_report.empty())
          for (int z = y; z <= y + 6 && z <= kScreenLines; ++z) o.next_report += HeadlessTerminal::LineOf(cells, z) + "\n";
    });
    ScreenKit kit(term);
    Application app(kit);
    app.Run();
  }
  CardFile cards;
  o.in_step = cards.Check().in_step();
  std::set<std::string> names;
  {
    CardList all = cards.NewList();
    cards.ListRecords(all);
    for (RecordNumber r : all) names.insert(cards.GetCard(r).FirstName.str());
  }
  cards.CloseAll();
  for (int i = 1; i <= o.saved; ++i)
    if (names.count(CardName(i)) == 0) ++o.lost;
}

int ReadSaved(int in) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  int last = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;  // a line cut short was not told whole
    last = std::atoi(text.substr(at, nl - at).c_str());
    at = nl + 1;
  }
  return last;
}

// One trial: a burst in a child, ended by `sig` after `delay_ms` from its first saved card.
Outcome Trial(const fs::path& dir, int sig, int delay_ms) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  int p[2];
  if (pipe(p) != 0) std::exit(2);
  pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    Burst(p[1], 1000000);
  }
  close(p[1]);
  char first[1];
  if (read(p[0], first, 1) != 1) std::fprintf(stderr, "the burst never saved a card\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  kill(child, sig);
  int status = 0;
  waitpid(child, &status, 0);
  Outcome o;
  o.saved = ReadSaved(p[0]);
  if (o.saved == 0 && first[0] == '1') o.saved = 1;
  close(p[0]);
  NextStart(o);
  return o;
}

int Trials(const char* mode, int n, const fs::path& root) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay(0, 300);
  const int signals[] = {SIGHUP, SIGTERM, SIGINT};
  int lost = 0, trials_losing = 0, unsound = 0, rebuilt = 0;
  long saved = 0;
  for (int t = 0; t < n; ++t) {
    const int sig = std::string(mode) == "kill" ? SIGKILL : signals[t % 3];
    const Outcome o = Trial(root / ("trial" + std::to_string(t)), sig, delay(random));
    saved += o.saved;
    lost += o.lost;
    trials_losing += o.lost > 0;
    unsound += !o.in_step;
    rebuilt += o.rebuilt;
    std::printf("trial %3d  %-7s saved %5d  lost %d  rebuilt %d  in step %d\n", t, strsignal(sig), o.saved, o.lost,
                o.rebuilt, o.in_step);
  }
  fs::current_path(root);
  std::printf("\n%s: %d trials, %ld cards saved before the end, %d lost (in %d trials), %d starts rebuilt the "
              "indexes, %d left files out of step\n",
              mode, n, saved, lost, trials_losing, rebuilt, unsound);
  return lost == 0 && unsound == 0 ? 0 : 1;
}

// Adds until the folder's file system is full; then the next start.
int DiskFull(const fs::path& root) {
  const fs::path dir = root / "full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  Outcome o;
  {
    HeadlessTerminal term;
    term.Key(13);
    for (int i = 1; i <= 100000; ++i) {
      term.Text(CardName(i)).Ext(196);
      // Not when the call comes from inside the report's own wait for a key.
      term.Then([&o, i] {
        if (o.report.empty()) o.saved = i;
      });
    }
    term.SetPresentHook([&](const CellBuffer& cells) {
      for (int y = 1; y <= kScreenLines; ++y)
        if (HeadlessTerminal::LineOf(cells, y).find("Catestrophic") != std::string::npos && o.report.empty())
          for (int z = 1; z <= kScreenLines; ++z) o.report += HeadlessTerminal::LineOf(cells, z) + "\n";
    });
    ScreenKit kit(term);
    Application app(kit);
    app.Run();
  }
  std::printf("cards reported saved before the failure: %d\nthe screen at the report:\n%s\n", o.saved,
              o.report.c_str());
  NextStart(o);
  std::printf("next start: rebuilt %d, in step %d, lost %d of the %d saved, journal left %d\n%s", o.rebuilt, o.in_step,
              o.lost, o.saved, int(fs::exists("card.jnl")), o.next_report.c_str());
  fs::current_path(root);
  return o.lost == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "kill" || mode == "signals") && argc == 4)
    return Trials(mode.c_str(), std::atoi(argv[2]), fs::absolute(argv[3]));
  if (mode == "diskfull" && argc == 3) return DiskFull(fs::absolute(argv[2]));
  std::fprintf(stderr, "usage: %s kill|signals N DIR | diskfull DIR\n", argv[0]);
  return 2;
}
