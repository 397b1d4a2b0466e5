// Durability trials: a run is ended at random moments and what the next run finds is counted.
//
//   quillonderbrook-trials kill N DIR      N trials of SIGKILL 0-300 ms into a burst of adds
//   quillonderbrook-trials signals N DIR   N trials of SIGHUP, SIGTERM and SIGINT in turn
//   quillonderbrook-trials diskfull DIR    adds until DIR (a small file system) is full
//   quillonderbrook-trials commands [--trials N] [--seed S] [--next start|command|rerun|both|all]
//                                   [--only OP,OP...] [--program PATH] [--verbose] DIR
//       N trials (30) of SIGKILL during each long operation: an import of 20,000 cards into
//       a file of 50, a reindex, check --repair of a damaged index and of a damaged card.dat,
//       export --vdir (these four on the 20,050 cards), sync --vdir (5,000 new cards on each
//       side of 50 synced) and a burst of adds in the full-screen program (a file of 50).
//       One table row per operation and next run (--next: both is start and command; all,
//       the default, adds rerun).
//
// The burst of adds runs the full-screen program headless in a child process; a card counts
// as saved (acknowledged) when the program came back to wait for a key after its F10 (the
// child tells the parent so, through a pipe, at that moment). The commands run the program
// (PATH, by default the quillonderbrook beside this tool) on a copy of the operation's
// starting folder, killed after a delay drawn from the seed as a fraction of the run time
// measured once beforehand (the burst: 0-300 ms after its first card); a command's cards are
// acknowledged when it exited 0 before the kill.
//
// After each kill: `check` (does the state pass as the kill left it?), the next run (the
// full-screen program's start, headless; a changing command that changes nothing; or the
// killed command run again: each finds what the killed run left), `check` again, and the cards counted by their first names:
// in card.dat as the program reads it, in card.dat as a repair reads it, and in the vdir.
// Trials that lost something or left the files failing are told on a line each, and the
// first three of each row kept in DIR/OP/kept-NEXT.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "cards/card_file.h"
#include "cards/card_file_check.h"
#include "platform/signals.h"
#include "screen/headless_terminal.h"
#include "screen/key_codes.h"
#include "store/record_store.h"
#include "store/store_header.h"

namespace fs = std::filesystem;
using namespace qb;
using Clock = std::chrono::steady_clock;

namespace {

std::string CardName(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "T%06d", i);
  return b;
}

// The burst: into Add mode (from the empty-file menu, or through the Add menu when the file
// holds cards), then cards until the script ends. After each F10, once the program waits for
// the next key, the card's number goes down `out`.
[[noreturn]] void Burst(int out, int cards, bool file_empty) {
  InstallSignalHandlers();
  HeadlessTerminal term;
  if (!file_empty) term.Ext(keys::kAltA);
  term.Key(keys::kEnter);
  for (int i = 1; i <= cards; ++i) {
    term.Text(CardName(i)).Ext(keys::kF10);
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

// What the full-screen program's start showed, headless, in the current folder.
struct StartSeen {
  bool rebuilt = false;  // "*** Rebuilding Files ***"
  bool empty = false;    // the empty-file window ("Data File is Empty")
  std::string report;    // the I/O error report's lines, when one was shown
};

// The text of a screen line's PC bytes from x on, at most `width` of them, as plain ASCII
// (frames and other characters become spaces), without the spaces at its ends.
std::string PlainText(const std::string& line, std::size_t x, std::size_t width) {
  std::string text;
  for (std::size_t i = x; i < line.size() && i < x + width; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    text += c >= 0x20 && c < 0x7F ? char(c) : ' ';
  }
  const std::size_t a = text.find_first_not_of(' ');
  return a == std::string::npos ? "" : text.substr(a, text.find_last_not_of(' ') - a + 1);
}

StartSeen Start() {
  StartSeen seen;
  HeadlessTerminal term;
  term.SetPresentHook([&](const CellBuffer& cells) {
    if (HeadlessTerminal::LineOf(cells, 10).find("*** Rebuilding Files ***") != std::string::npos) seen.rebuilt = true;
    if (HeadlessTerminal::LineOf(cells, 20).find("Data File is Empty") != std::string::npos) seen.empty = true;
    for (int y = 1; y <= kScreenLines && seen.report.empty(); ++y) {
      const std::size_t x = HeadlessTerminal::LineOf(cells, y).find("Catestrophic");
      if (x == std::string::npos) continue;
      // The report's window: its lines from the first, up to the note.
      for (int z = y; z <= y + 4 && z <= kScreenLines; ++z) {
        const std::string text = PlainText(HeadlessTerminal::LineOf(cells, z), x, 49);
        if (text.rfind("Press any key", 0) == 0) break;
        seen.report += (seen.report.empty() ? "" : " / ") + text;
      }
    }
  });
  ScreenKit kit(term);
  Application app(kit);
  app.Run();
  return seen;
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
  const StartSeen seen = Start();
  o.rebuilt = seen.rebuilt;
  o.next_report = seen.report;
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

// The last whole line of numbers read from `in` (the burst's saved cards).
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

// A burst in a child in the current folder, ended by `sig` after `delay_ms` from its first
// saved card; returns the cards saved.
int KillBurst(int sig, int delay_ms, bool file_empty) {
  int p[2];
  if (pipe(p) != 0) std::exit(2);
  pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    Burst(p[1], 1000000, file_empty);
  }
  close(p[1]);
  char first[1] = {0};
  if (read(p[0], first, 1) != 1) std::fprintf(stderr, "the burst never saved a card\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  kill(child, sig);
  int status = 0;
  waitpid(child, &status, 0);
  int saved = ReadSaved(p[0]);
  if (saved == 0 && first[0] == '1') saved = 1;
  close(p[0]);
  return saved;
}

// One trial: a burst in a fresh folder, ended by `sig` after `delay_ms` from its first saved card.
Outcome Trial(const fs::path& dir, int sig, int delay_ms) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  Outcome o;
  o.saved = KillBurst(sig, delay_ms, true);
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

// ---------------------------------------------------------------------------------------
// SIGKILL during the long operations.

using Names = std::set<std::string>;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const std::size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// Waits for `child` at most `timeout_ms`, then kills it; its wait status (a SIGKILL when it
// had to be killed).
int WaitFor(pid_t child, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return status;
}

// The exit code of a wait status; 128 + the signal for a process a signal ended.
int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The program, its standard output and error into `log`, in the folder `cwd`.
class Program {
 public:
  explicit Program(fs::path path) : path_(std::move(path)) {}

  pid_t Spawn(const fs::path& cwd, const std::vector<std::string>& words, const fs::path& log) const {
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
      std::vector<char*> argv{const_cast<char*>(path_.c_str())};
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      execv(path_.c_str(), argv.data());
      _exit(127);
    }
    return child;
  }
  // Runs to its end (at most a minute and a half); the exit code.
  int Run(const fs::path& cwd, const std::vector<std::string>& words, const fs::path& log) const {
    return ExitCode(WaitFor(Spawn(cwd, words, log), 90000));
  }

 private:
  fs::path path_;
};

// Runs `fn` in a child process (so that a run that ends the process, or hangs, ends only
// it), its text sent back; nullopt when the child did not end well within two minutes.
std::optional<std::string> InChild(const std::function<std::string()>& fn) {
  int p[2];
  if (pipe(p) != 0) std::exit(2);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    std::string text;
    try {
      text = fn();
    } catch (...) {
      _exit(4);
    }
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(p[1], text.data() + at, text.size() - at);
      if (n <= 0) _exit(3);
      at += std::size_t(n);
    }
    _exit(0);
  }
  close(p[1]);
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  close(p[0]);
  const int status = WaitFor(child, 120000);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// The first names of the cards card.dat holds (by its bitmap), read in a child; nullopt when
// it cannot be read.
std::optional<std::vector<std::string>> CardDatNames(const fs::path& cards) {
  const std::optional<std::string> text = InChild([&] {
    fs::current_path(cards);
    std::string out;
    CardFile file;
    const auto failure = file.CatchFileErrors([&] {
      CardList all = file.NewList();
      file.ListRecords(all);
      for (RecordNumber r : all) out += file.GetCard(r).FirstName.str() + "\n";
    });
    if (!failure.ok()) _exit(5);
    file.CloseAll();
    return out;
  });
  if (!text) return std::nullopt;
  std::vector<std::string> names;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) names.push_back(line);
  return names;
}

// The first names of the cards that can be read from card.dat whatever its damage (the cards
// check --repair would recover).
std::vector<std::string> RecoverableNames(const fs::path& cards) {
  std::vector<std::string> names;
  CardFileCheck(cards.string()).RecoverCards([&](const CardRecord& c) { names.push_back(c.FirstName.str()); });
  return names;
}

// The first names of the vCards of a vdir (the first word of each FN).
std::vector<std::string> VdirNames(const fs::path& vdir) {
  std::vector<std::string> names;
  if (!fs::is_directory(vdir)) return names;
  for (const fs::directory_entry& e : fs::directory_iterator(vdir)) {
    if (e.path().extension() != ".vcf" || e.path().filename().string()[0] == '.') continue;
    std::istringstream in(ReadText(e.path()));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("FN:", 0) == 0) {
        names.push_back(line.substr(3, line.find_first_of(" \r", 3) - 3));
        break;
      }
  }
  return names;
}

// The files of a vdir that are no vCard of it (a write's temporary file left behind).
int StrayFiles(const fs::path& vdir) {
  int n = 0;
  if (fs::is_directory(vdir))
    for (const fs::directory_entry& e : fs::directory_iterator(vdir))
      n += e.path().extension() != ".vcf" || e.path().filename().string()[0] == '.';
  return n;
}

// A CSV of the program's own header: `n` cards named PREFIX000001...
void WriteCsv(const fs::path& path, const std::string& prefix, int n) {
  std::ofstream out(path, std::ios::binary);
  out << "FirstName,LastName,Company,Address1,Address2,City,State,ZipCode,Phone,Note1,Note2,Note3,Code\n";
  char line[200];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "%s%06d,LAST%d,COMPANY %d,%d MAIN ST,,CITY%d,NY,%05d,5551234567,NOTE ONE,,,A\n",
                  prefix.c_str(), i, i % 977, i % 101, i, i % 53, i % 99999);
    out << line;
  }
}

Names Numbered(const std::string& prefix, int n) {
  Names names;
  char b[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, "%s%06d", prefix.c_str(), i);
    names.insert(b);
  }
  return names;
}

Names Union(Names a, const Names& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// An operation's starting folder (FOLDER/cards the card file, FOLDER/vdir a vdir, the inputs
// beside them) and what it is known to hold.
struct Setup {
  std::string name;
  fs::path folder;
  std::vector<std::string> command;  // the program's words (--dir cards ...), run in FOLDER; none: the burst of adds
  Names before;            // the cards of card.dat when the operation starts, as the program reads them
                           // (as the operation made them, then as Survey finds them)
  Names recoverable;       // the same, as a repair can read them (card.dat damaged or not)
  Names vdir_before;       // the vCards of the vdir when it starts
  std::string check;       // what check says of the start
  int run_ms = 0;          // the command's run time, measured
  Names acked;             // the cards card.dat holds once the command has exited 0
  Names vdir_acked;        // the vCards the vdir holds once it has exited 0
  Names known;             // every card that may rightly be there
};

class Operations;
using OperationFn = Setup (Operations::*)();

// The operations and the starting folders they share.
class Operations {
 public:
  Operations(const Program& program, fs::path root) : program_(program), root_(std::move(root)) {}

  Setup Import();
  Setup Reindex();
  Setup RepairIndex();
  Setup RepairCardData();
  Setup ExportVdir();
  Setup SyncVdir();
  Setup Adds();

 private:
  // The folder of an operation's start, made empty with its cards/ folder.
  fs::path Fresh(const std::string& key) {
    const fs::path f = root_ / key / "start";
    fs::remove_all(f);
    fs::create_directories(f / "cards");
    return f;
  }
  void Must(const fs::path& cwd, const std::vector<std::string>& words) {
    const fs::path log = root_ / "setup.log";
    if (program_.Run(cwd, words, log) != 0) {
      std::fprintf(stderr, "setting up failed: %s\n", ReadText(log).c_str());
      std::exit(2);
    }
  }
  // The 50 cards OLD000001... in FOLDER/cards.
  void Base(const fs::path& folder) {
    WriteCsv(root_ / "old.csv", "OLD", 50);
    Must(folder, {"--dir", "cards", "import", (root_ / "old.csv").string()});
  }
  // The base and NEW000001..NEW020000, imported once and copied.
  void Big(const fs::path& folder) {
    const fs::path big = root_ / "big";
    if (!fs::exists(big / "cards" / "card.dat")) {
      fs::remove_all(big);
      fs::create_directories(big / "cards");
      Base(big);
      WriteCsv(root_ / "new.csv", "NEW", 20000);
      Must(big, {"--dir", "cards", "import", (root_ / "new.csv").string()});
      fs::remove(big / "cards" / "card.bak");
    }
    fs::copy(big / "cards", folder / "cards", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  static Names BigNames() { return Union(Numbered("OLD", 50), Numbered("NEW", 20000)); }
  // Bytes of `file` at `offset` overwritten.
  static void Damage(const fs::path& file, std::streamoff offset, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  // The 20,050 cards, for a command that rebuilds or reads them all.
  Setup Rebuilding(const std::string& key, const std::string& name, std::vector<std::string> command) {
    Setup s{name, Fresh(key), std::move(command)};
    Big(s.folder);
    s.before = s.known = BigNames();
    return s;
  }

  const Program& program_;
  fs::path root_;
};

// The operations in the order of the table, by the keys --only takes.
struct OperationEntry {
  const char* key;
  OperationFn make;
};
const OperationEntry kOperations[] = {
    {"import", &Operations::Import},
    {"reindex", &Operations::Reindex},
    {"repair-index", &Operations::RepairIndex},
    {"repair-card-dat", &Operations::RepairCardData},
    {"export-vdir", &Operations::ExportVdir},
    {"sync-vdir", &Operations::SyncVdir},
    {"adds", &Operations::Adds},
};

Setup Operations::Import() {
  Setup s{"import 20,000 cards", Fresh("import"), {"--dir", "cards", "import", "new.csv"}};
  Base(s.folder);
  WriteCsv(s.folder / "new.csv", "NEW", 20000);
  s.before = Numbered("OLD", 50);
  s.acked = Numbered("NEW", 20000);
  s.known = Union(s.before, s.acked);
  return s;
}

Setup Operations::Reindex() { return Rebuilding("reindex", "reindex", {"--dir", "cards", "reindex"}); }

// 200 bytes of lname.ndx's nodes overwritten: the repair rebuilds the indexes.
Setup Operations::RepairIndex() {
  Setup s = Rebuilding("repair-index", "check --repair, index", {"--dir", "cards", "check", "--repair"});
  std::string bytes(200, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 37 + 11) & 0xFF);
  Damage(s.folder / "cards" / "lname.ndx", 5000, bytes);
  return s;
}

// card.dat's header gives 7 as its last record number: the repair recovers every card into a
// new card.dat, then rebuilds the indexes.
Setup Operations::RepairCardData() {
  Setup s = Rebuilding("repair-card-dat", "check --repair, card.dat", {"--dir", "cards", "check", "--repair"});
  Damage(s.folder / "cards" / "card.dat", 282, std::string("\x07\0\0\0", 4));
  return s;
}

Setup Operations::ExportVdir() {
  Setup s = Rebuilding("export-vdir", "export --vdir", {"--dir", "cards", "export", "--format", "vcard", "--vdir", "vdir"});
  s.vdir_acked = s.before;
  return s;
}

// The base synced with the vdir; then 5,000 cards added on each side.
Setup Operations::SyncVdir() {
  Setup s{"sync --vdir", Fresh("sync-vdir"), {"--dir", "cards", "sync", "--vdir", "vdir"}};
  Base(s.folder);
  Must(s.folder, {"--dir", "cards", "sync", "--vdir", "vdir"});
  const fs::path there = root_ / "there";
  fs::remove_all(there);
  fs::create_directories(there / "cards");
  WriteCsv(there / "there.csv", "THERE", 5000);
  Must(there, {"--dir", "cards", "import", "there.csv"});
  Must(there, {"--dir", "cards", "export", "--format", "vcard", "--vdir", "vdir"});
  for (const fs::directory_entry& e : fs::directory_iterator(there / "vdir"))
    fs::rename(e.path(), s.folder / "vdir" / e.path().filename());
  fs::remove_all(there);
  WriteCsv(s.folder / "here.csv", "HERE", 5000);
  Must(s.folder, {"--dir", "cards", "import", "here.csv"});
  fs::remove(s.folder / "cards" / "card.bak");
  s.before = Union(Numbered("OLD", 50), Numbered("HERE", 5000));
  s.vdir_before = Union(Numbered("OLD", 50), Numbered("THERE", 5000));
  s.acked = s.vdir_before;
  s.vdir_acked = s.before;
  s.known = Union(s.before, s.vdir_before);
  return s;
}

// The burst of adds, on the base.
Setup Operations::Adds() {
  Setup s{"adds, full-screen", Fresh("adds"), {}};
  Base(s.folder);
  s.before = Numbered("OLD", 50);
  // A card the kill caught before its F10 was answered may rightly be there.
  s.known = Union(s.before, [] {
    Names names;
    for (int i = 1; i <= 200000; ++i) names.insert(CardName(i));
    return names;
  }());
  return s;
}

// The next run: the full-screen program's start, a changing command that changes nothing, or
// the killed command run again (the burst: the start).
enum class Next { kStart, kCommand, kRerun };
const char* NextName(Next n) { return n == Next::kStart ? "start" : n == Next::kCommand ? "command" : "rerun"; }

// The figures of one operation's trials with one kind of next run.
struct Tally {
  int trials = 0, killed = 0, fail_before = 0, complaints = 0, fail_after = 0, unreadable = 0;
  int untouched = 0;  // of fail_after, those that check finds as it found the start
  int lost = 0, losing = 0, past_repair = 0, acked_lost = 0, acked_losing = 0, foreign = 0, twice = 0, stray = 0;
  int rebuilt = 0;
  long acked = 0;
};

struct TrialRun {
  const Program& program;
  const Setup& setup;
  Next next;
  bool verbose;
  fs::path keep;  // where trials that failed are kept (the first few)
  int kept = 0;
};

// The names of `have` that are there more than once, each time after the first.
int Twice(const std::vector<std::string>& have) { return int(have.size() - Names(have.begin(), have.end()).size()); }

// Counts the names of `want` that `have` lacks.
int Missing(const Names& want, const std::vector<std::string>& have) {
  const Names got(have.begin(), have.end());
  int n = 0;
  for (const std::string& w : want) n += got.count(w) == 0;
  return n;
}

// What the killed run left acknowledged: the cards the burst saw saved, or, when the command
// exited 0 before the kill, every card it was to store.
struct Killed {
  int exit_code = 0;
  Names acked, vdir_acked;
  bool killed() const { return exit_code == 128 + SIGKILL; }
  int acked_cards() const { return int(acked.size() + vdir_acked.size()); }
};

Killed KillRun(const TrialRun& run, const fs::path& dir, int delay_ms) {
  const Setup& s = run.setup;
  Killed k;
  if (s.command.empty()) {
    const fs::path here = fs::current_path();
    fs::current_path(dir / "cards");
    const int saved = KillBurst(SIGKILL, delay_ms, false);
    fs::current_path(here);
    for (int i = 1; i <= saved; ++i) k.acked.insert(CardName(i));
    k.exit_code = 128 + SIGKILL;
    return k;
  }
  const pid_t child = run.program.Spawn(dir, s.command, dir / "run.log");
  std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  k.exit_code = ExitCode(status);
  if (k.exit_code == 0) {
    k.acked = s.acked;
    k.vdir_acked = s.vdir_acked;
  }
  return k;
}

// What the next run showed: a complaint (its error report, its failure), and for the start
// whether it rebuilt the indexes or showed the empty-file window.
struct NextSeen {
  std::string complaint;
  bool rebuilt = false, empty_shown = false;
};

NextSeen NextRun(const TrialRun& run, const fs::path& dir) {
  NextSeen n;
  if (run.next == Next::kCommand || (run.next == Next::kRerun && !run.setup.command.empty())) {
    const std::vector<std::string> noop{"--dir", "cards", "untag", "--field", "first-name", "NO SUCH CARD"};
    const int code = run.program.Run(dir, run.next == Next::kRerun ? run.setup.command : noop, dir / "next.log");
    if (code != 0) n.complaint = "exit " + std::to_string(code) + ": " + LastLine(ReadText(dir / "next.log"));
    return n;
  }
  const std::optional<std::string> seen = InChild([&] {
    fs::current_path(dir / "cards");
    const StartSeen start = Start();
    return std::string(start.rebuilt ? "R" : "-") + (start.empty ? "E" : "-") + start.report;
  });
  if (!seen) {
    n.complaint = "the start did not end";
    return n;
  }
  n.rebuilt = (*seen)[0] == 'R';
  n.empty_shown = (*seen)[1] == 'E';
  if (seen->size() > 2) n.complaint = "the start reported: " + seen->substr(2);
  return n;
}

// One trial in `dir`, a copy of the start: the operation killed after `delay_ms`, then the
// check, the next run, the check again and the count.
void OneTrial(TrialRun& run, const fs::path& dir, int t, int delay_ms, Tally& tally) {
  const Setup& s = run.setup;
  fs::remove_all(dir);
  fs::copy(s.folder, dir, fs::copy_options::recursive);
  const Killed k = KillRun(run, dir, delay_ms);
  const int check_before = run.program.Run(dir, {"--dir", "cards", "check"}, dir / "check-before.log");
  NextSeen next = NextRun(run, dir);
  const int check_after = run.program.Run(dir, {"--dir", "cards", "check"}, dir / "check-after.log");

  // The cards as the program reads card.dat, and as a repair could recover them.
  const std::optional<std::vector<std::string>> names = CardDatNames(dir / "cards");
  const std::vector<std::string> recoverable = RecoverableNames(dir / "cards");
  const std::vector<std::string> in_vdir = VdirNames(dir / "vdir");
  if (next.empty_shown && next.complaint.empty() && names && !names->empty())
    next.complaint = "the start showed the empty-file window over " + std::to_string(names->size()) + " cards";
  const std::vector<std::string> none;
  const std::vector<std::string>& read = names ? *names : none;
  const int lost = Missing(s.before, read) + Missing(s.vdir_before, in_vdir);
  const int acked_lost = Missing(k.acked, read) + Missing(k.vdir_acked, in_vdir);
  const int past_repair =
      Missing(Union(s.recoverable, k.acked), recoverable) + Missing(Union(s.vdir_before, k.vdir_acked), in_vdir);
  int foreign = 0;
  for (const std::string& n : read) foreign += s.known.count(n) == 0 && k.acked.count(n) == 0;
  const int twice = Twice(read) + Twice(in_vdir);
  const int stray = StrayFiles(dir / "vdir");

  ++tally.trials;
  tally.killed += k.killed();
  tally.fail_before += check_before != 0;
  tally.complaints += !next.complaint.empty();
  tally.fail_after += check_after != 0;
  tally.untouched += check_after != 0 && ReadText(dir / "check-after.log") == s.check;
  tally.unreadable += !names;
  tally.rebuilt += next.rebuilt;
  tally.lost += lost;
  tally.losing += lost > 0;
  tally.past_repair += past_repair;
  tally.acked += k.acked_cards();
  tally.acked_lost += acked_lost;
  tally.acked_losing += acked_lost > 0;
  tally.foreign += foreign;
  tally.twice += twice;
  tally.stray += stray;

  const bool bad = lost > 0 || acked_lost > 0 || check_after != 0 || !names || !next.complaint.empty() || foreign > 0 ||
                   twice > 0 || stray > 0;
  if (run.verbose || bad) {
    std::printf("  %-26s trial %2d  %5d ms  %s  check %d -> %d  lost %d (past repair %d)  acked lost %d of %d  foreign %d"
                "  twice %d  stray %d%s%s\n",
                s.name.c_str(), t, delay_ms, k.killed() ? "killed" : ("exit " + std::to_string(k.exit_code)).c_str(),
                check_before, check_after, lost, past_repair, acked_lost, k.acked_cards(), foreign, twice, stray,
                names ? "" : "  card.dat unreadable", next.rebuilt ? "  rebuilt" : "");
    if (!next.complaint.empty()) std::printf("      next run: %s\n", next.complaint.c_str());
    if (check_after != 0) std::printf("      check after: %s\n", LastLine(ReadText(dir / "check-after.log")).c_str());
  }
  if (bad && run.kept < 3) {
    const fs::path to = run.keep / ("trial" + std::to_string(t));
    fs::remove_all(to);
    fs::rename(dir, to);
    ++run.kept;
  } else {
    fs::remove_all(dir);
  }
}

// What the start holds, as the trials count it afterwards: the cards of card.dat as the program
// reads them and as a repair would recover them, the vCards of the vdir.
void Survey(const Program& program, Setup& s) {
  const std::optional<std::vector<std::string>> names = CardDatNames(s.folder / "cards");
  s.before = names ? Names(names->begin(), names->end()) : Names{};
  const std::vector<std::string> recoverable = RecoverableNames(s.folder / "cards");
  s.recoverable = Names(recoverable.begin(), recoverable.end());
  const std::vector<std::string> vcards = VdirNames(s.folder / "vdir");
  s.vdir_before = Names(vcards.begin(), vcards.end());
  const fs::path log = s.folder.parent_path() / "check-start.log";
  program.Run(s.folder, {"--dir", "cards", "check"}, log);
  s.check = ReadText(log);
}

// The command's run time on a copy of its start, in ms, the middle of three runs (the burst:
// 300, from its first card).
int MeasureMs(const Program& program, const Setup& s, const fs::path& dir) {
  if (s.command.empty()) return 300;
  std::vector<int> times;
  for (int i = 0; i < 3; ++i) {
    fs::remove_all(dir);
    fs::copy(s.folder, dir, fs::copy_options::recursive);
    const auto begun = Clock::now();
    const int code = program.Run(dir, s.command, dir / "run.log");
    times.push_back(int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count()));
    if (code != 0)
      std::fprintf(stderr, "%s: the command failed (exit %d): %s\n", s.name.c_str(), code,
                   ReadText(dir / "run.log").c_str());
  }
  fs::remove_all(dir);
  std::sort(times.begin(), times.end());
  return times[1];
}

struct CommandOptions {
  int trials = 30;
  std::uint32_t seed = 1;
  std::vector<Next> nexts{Next::kStart, Next::kCommand, Next::kRerun};
  std::vector<std::string> only;
  fs::path program;
  bool verbose = false;
};

std::string Cell(int cards, int trials) { return std::to_string(cards) + " (" + std::to_string(trials) + ")"; }

// The table: one row per operation and next run, a column per figure (its heading in up to
// three lines; the legend below the table says what each counts).
struct Column {
  const char* head[3];
  int width;
  std::function<std::string(const Setup&, const Tally&)> value;
};

std::string N(int n) { return std::to_string(n); }

const std::vector<Column>& Columns() {
  static const std::vector<Column> columns = {
      {{"run", "ms", ""}, 6, [](const Setup& s, const Tally&) { return N(s.run_ms); }},
      {{"killed", "", ""}, 7, [](const Setup&, const Tally& t) { return N(t.killed) + "/" + N(t.trials); }},
      {{"check", "bad", "before"}, 6, [](const Setup&, const Tally& t) { return N(t.fail_before); }},
      {{"next", "run", "errs"}, 5, [](const Setup&, const Tally& t) { return N(t.complaints); }},
      {{"lost", "before", "(trials)"}, 11, [](const Setup&, const Tally& t) { return Cell(t.lost, t.losing); }},
      {{"lost", "past", "repair"}, 7, [](const Setup&, const Tally& t) { return N(t.past_repair); }},
      {{"acked lost", "(trials)", "/acked"}, 16,
       [](const Setup& s, const Tally& t) {
         const bool acks = !s.acked.empty() || !s.vdir_acked.empty() || s.command.empty();
         return acks ? Cell(t.acked_lost, t.acked_losing) + " /" + std::to_string(t.acked) : std::string("-");
       }},
      {{"foreign", "cards", ""}, 7, [](const Setup&, const Tally& t) { return N(t.foreign); }},
      {{"cards", "twice", ""}, 6, [](const Setup&, const Tally& t) { return N(t.twice); }},
      {{"stray", "vdir", "files"}, 6, [](const Setup&, const Tally& t) { return N(t.stray); }},
      {{"unread-", "able", ""}, 7, [](const Setup&, const Tally& t) { return N(t.unreadable); }},
      {{"check bad", "after", ""}, 0,
       [](const Setup&, const Tally& t) {
         return N(t.fail_after) + (t.untouched ? " (" + N(t.untouched) + " as start)" : "");
       }},
  };
  return columns;
}

void PrintHeader() {
  const char* first[3][2] = {{"operation", "next"}, {"", "run"}, {"", ""}};
  for (int line = 0; line < 3; ++line) {
    std::string text;
    char cell[64];
    std::snprintf(cell, sizeof cell, "%-26s %-8s", first[line][0], first[line][1]);
    text += cell;
    for (const Column& c : Columns()) {
      std::snprintf(cell, sizeof cell, " %*s", c.width, c.head[line]);
      text += cell;
    }
    std::printf("%s\n", text.c_str());
  }
}

std::string Row(const Setup& setup, Next next, const Tally& t) {
  char cell[128];
  std::snprintf(cell, sizeof cell, "%-26s %-8s", setup.name.c_str(), NextName(next));
  std::string text = cell;
  for (const Column& c : Columns()) {
    std::snprintf(cell, sizeof cell, " %*s", c.width, c.value(setup, t).c_str());
    text += cell;
  }
  return text + "\n";
}

int Commands(const CommandOptions& opt, const fs::path& root) {
  const Program program(opt.program);
  fs::create_directories(root);
  Operations operations(program, root);
  std::vector<std::string> rows;
  bool clean = true;
  int index = 0;
  for (const OperationEntry& e : kOperations) {
    ++index;
    if (!opt.only.empty() && std::find(opt.only.begin(), opt.only.end(), e.key) == opt.only.end()) continue;
    Setup setup = (operations.*e.make)();
    Survey(program, setup);
    const int ms = setup.run_ms = MeasureMs(program, setup, root / e.key / "measure");
    std::printf("%s: runs %d ms; %zu cards before (%zu recoverable)%s\n", setup.name.c_str(), ms, setup.before.size(),
                setup.recoverable.size(),
                setup.vdir_before.empty() ? "" : (", " + std::to_string(setup.vdir_before.size()) + " vCards").c_str());
    std::fflush(stdout);
    for (Next next : opt.nexts) {
      // The same delays for every next run: drawn from the seed and the operation.
      std::mt19937 random(opt.seed * 1000 + std::uint32_t(index));
      std::uniform_real_distribution<double> fraction(0.0, 1.0);
      TrialRun run{program, setup, next, opt.verbose, root / e.key / (std::string("kept-") + NextName(next))};
      fs::create_directories(run.keep);
      Tally tally;
      for (int t = 0; t < opt.trials; ++t) OneTrial(run, root / e.key / "trial", t, int(fraction(random) * ms), tally);
      rows.push_back(Row(setup, next, tally));
      std::printf("%s", rows.back().c_str());
      std::fflush(stdout);
      clean = clean && tally.lost == 0 && tally.acked_lost == 0 && tally.fail_after == 0 && tally.unreadable == 0;
    }
  }
  std::printf("\nSIGKILL at random moments, %d trials each, seed %u. Next run: the full-screen program's start "
              "(headless), the changing command 'untag --field first-name \"NO SUCH CARD\"', or the command rerun.\n",
              opt.trials, opt.seed);
  PrintHeader();
  for (const std::string& row : rows) std::printf("%s", row.c_str());
  std::printf(
      "killed: trials the kill found still running (the others had exited 0, their cards acknowledged)\n"
      "check bad before: check failed on the state the kill left\n"
      "next run errs: the next run reported an I/O error, failed, or showed the empty-file window over cards\n"
      "lost before: cards of card.dat (as the program read it at the start) and of the vdir missing after the next run\n"
      "lost past repair: cards a repair could read at the start, or acknowledged, that no repair can read now\n"
      "  (the copies card.bak and card.chk left aside)\n"
      "acked lost: acknowledged cards missing after the next run / cards acknowledged\n"
      "foreign cards: cards after the next run that no run stored\n"
      "cards twice: copies of a card (in card.dat, in the vdir) beyond the first; stray vdir files: files not a vCard\n"
      "unreadable: card.dat could not be read after the next run\n"
      "check bad after: check failed after the next run (as start: it found just what it found at the start)\n");
  return clean ? 0 : 1;
}

std::optional<CommandOptions> ParseCommands(int argc, char** argv, fs::path& root) {
  CommandOptions opt;
  opt.program = fs::canonical("/proc/self/exe").parent_path() / "quillonderbrook";
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--trials" && value) {
      opt.trials = std::atoi(argv[++i]);
    } else if (a == "--seed" && value) {
      opt.seed = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (a == "--next" && value) {
      const std::string n = argv[++i];
      if (n == "start") opt.nexts = {Next::kStart};
      else if (n == "command") opt.nexts = {Next::kCommand};
      else if (n == "rerun") opt.nexts = {Next::kRerun};
      else if (n == "both") opt.nexts = {Next::kStart, Next::kCommand};
      else if (n != "all") return std::nullopt;
    } else if (a == "--only" && value) {
      std::istringstream in(argv[++i]);
      for (std::string key; std::getline(in, key, ',');) opt.only.push_back(key);
    } else if (a == "--program" && value) {
      opt.program = fs::absolute(argv[++i]);
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else if (root.empty() && a.rfind("--", 0) != 0) {
      root = fs::absolute(a);
    } else {
      return std::nullopt;
    }
  }
  if (root.empty() || opt.trials < 1) return std::nullopt;
  return opt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "kill" || mode == "signals") && argc == 4)
    return Trials(mode.c_str(), std::atoi(argv[2]), fs::absolute(argv[3]));
  if (mode == "diskfull" && argc == 3) return DiskFull(fs::absolute(argv[2]));
  if (mode == "commands") {
    fs::path root;
    if (const std::optional<CommandOptions> opt = ParseCommands(argc, argv, root)) return Commands(*opt, root);
  }
  std::fprintf(stderr,
               "usage: %s kill|signals N DIR | diskfull DIR\n"
               "       %s commands [--trials N] [--seed S] [--next start|command|rerun|both|all] [--only OP,...]\n"
               "                   [--program PATH] [--verbose] DIR\n"
               "  OP: import reindex repair-index repair-card-dat export-vdir sync-vdir adds\n",
               argv[0], argv[0]);
  return 2;
}
