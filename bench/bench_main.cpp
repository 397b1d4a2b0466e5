// quillonderbrook-bench: builds a card file of N synthetic cards in a folder and times the
// record store's phases and the application's, optionally against SQLite 3. See
// bench_options.h for the command line; the files are left in the folder.
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "app_phases.h"
#include "bench_folder.h"
#include "bench_options.h"
#include "cli_phases.h"
#include "cards/card_file.h"
#include "platform/available_memory.h"
#include "platform/program_end.h"
#include "search_texts.h"
#include "sqlite_phases.h"
#include "store_phases.h"

namespace qb::bench {
namespace {

constexpr int kSearchSample = 10000;  // cards looked at to choose the search texts

// Linux keeps this figure as a high-water mark for the whole process, so it never falls when
// memory is given back. It covers this process alone; the programs that the command-line phases
// run are measured apart, each by its own wait.
long PeakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;  // kilobytes on Linux
}

// Counts in the card file of the working directory, so Main must have left the import folder
// before it calls this. The files are closed again before the count is returned.
std::int32_t CardsOnFile() {
  CardFile cards;
  const std::int32_t n = cards.CountCards();
  cards.CloseAll();
  return n;
}

// The object is printed in pieces: the first printf leaves its brace open, the optional groups
// each begin with a comma, and the last printf closes it. A null sql or cli leaves that group's
// keys out altogether, so a reader can tell "not run" from a time of zero.
void PrintJson(int cards, const StorePhaseResult& s, long rss, const AppPhaseResult& a, const ImportPhaseResult& im,
               const SqliteResult* sql, const CliPhaseResult* cli) {
  std::printf(
      "{\"cards\": %d, \"insert_s\": %.6f, \"rebuild_s\": %.6f, \"load_s\": %.6f, \"zoom_s\": %.6f, "
      "\"search_s\": %.6f, \"tag_all_s\": %.6f, \"untag_all_s\": %.6f, \"delete_s\": %.6f, \"flush_s\": %.6f, "
      "\"peak_rss_kib\": %ld, \"app_start_s\": %.6f, \"app_down_ms\": %.6f, \"app_add_s\": %.6f, "
      "\"app_delete_s\": %.6f, \"app_search_s\": %.6f, \"export_s\": %.6f, \"import_s\": %.6f, "
      "\"import_rebuild_s\": %.6f",
      cards, s.insert_s, s.rebuild_s, s.load_s, s.zoom_s, s.search_s, s.tag_all_s, s.untag_all_s, s.delete_s,
      s.flush_s, rss, a.start_s, a.down_ms, a.add_s, a.delete_s, a.search_s, a.export_s, im.import_s, im.rebuild_s);
  if (sql != nullptr) {
    std::printf(
        ", \"sqlite_cache_kib\": %lld, \"sqlite_insert_s\": %.6f, \"sqlite_rebuild_s\": %.6f, "
        "\"sqlite_tag_all_s\": %.6f, \"sqlite_untag_all_s\": %.6f",
        static_cast<long long>(sql->cache_kib), sql->insert_s, sql->rebuild_s, sql->tag_all_s, sql->untag_all_s);
  }
  if (cli != nullptr) PrintCliJson(*cli);
  std::printf("}\n");
}

void PrintTable(const BenchOptions& o, const std::filesystem::path& dir, const std::vector<SearchCase>& searches,
                const StorePhaseResult& s, long rss, const AppPhaseResult& a, const ImportPhaseResult& im) {
  std::printf("quillonderbrook-bench: %d cards, seed %llu, in %s\n", o.cards,
              static_cast<unsigned long long>(o.seed), dir.string().c_str());
  std::printf("page pool: %u pages of 512 bytes\n\n", static_cast<unsigned>(s.pool_pages));
  std::printf("%-10s %12s\n", "phase", "seconds");
  const std::pair<const char*, double> rows[] = {{"insert", s.insert_s},   {"rebuild", s.rebuild_s},
                                                 {"load", s.load_s},       {"zoom", s.zoom_s},
                                                 {"search", s.search_s},   {"tag all", s.tag_all_s},
                                                 {"untag all", s.untag_all_s}, {"delete", s.delete_s},
                                                 {"flush", s.flush_s}};
  for (const auto& [name, sec] : rows) std::printf("%-10s %12.4f\n", name, sec);
  std::printf("\n%-10s %10s %10s %12s %12s\n", "used by", "user s", "system s", "read calls", "write calls");
  for (const auto& u : s.usage)
    std::printf("%-10s %10.3f %10.3f %12lld %12lld\n", u.phase, u.used.user_s, u.used.system_s, u.used.read_calls,
                u.used.write_calls);
  std::printf("\npeak resident memory: %ld KiB (%.1f MiB)\n", rss, static_cast<double>(rss) / 1024.0);
  std::printf("browse list: %d cards; 26 zooms found %d; deleted %d\n", s.browse_cards, s.zoomed_cards,
              s.deleted_cards);
  std::printf("searches (index, scan, text: matches):\n");
  for (std::size_t i = 0; i < searches.size(); ++i) {
    const SearchCase& c = searches[i];
    // Kind 0 prints "prefix" whatever the position is; for other kinds position 0 prints
    // "contains" and any other position "begins".
    const char* scan = c.kind == 0 ? "prefix" : c.position == 0 ? "contains" : "begins";
    // The index's file name is copied into a std::string so that %s gets a terminated text. A
    // search without a recorded count prints -1, which cannot be mistaken for a search that
    // matched nothing.
    std::printf("  %-12s %-8s \"%s\": %d\n", std::string(InfoOf(c.index).file).c_str(), scan, c.text.c_str(),
                i < s.search_matches.size() ? s.search_matches[i] : -1);
  }
  std::printf("\n%-22s %12s\n", "application", "");
  std::printf("%-22s %12.4f s\n", "start to first card", a.start_s);
  std::printf("%-22s %12.4f ms\n", "one Down (mean)", a.down_ms);
  std::printf("%-22s %12.4f s\n", "add one card", a.add_s);
  std::printf("%-22s %12.4f s\n", "add a second card", a.add_again_s);
  std::printf("%-22s %12.4f s\n", "delete card on display", a.delete_s);
  std::printf("%-22s %12.4f s\n", "delete card just added", a.delete_after_add_s);
  std::printf("%-22s %12.4f s   (%s)\n", "name search", a.search_s, a.search_title.c_str());
  std::printf("%-22s %12.4f s\n", "export all cards", a.export_s);
  std::printf("%-22s %12.4f s\n", "shutdown", a.quit_s);
  std::printf("%-22s %12.4f s   (%s)\n", "import the export", im.import_s, im.summary.c_str());
  std::printf("%-22s %12.4f s\n", "rebuild after import", im.rebuild_s);
  std::printf("\n%-10s %10s %10s %12s %12s\n", "used by", "user s", "system s", "read calls", "write calls");
  for (const auto& u : a.usage)
    std::printf("%-10s %10.3f %10.3f %12lld %12lld\n", u.step, u.used.user_s, u.used.system_s, u.used.read_calls,
                u.used.write_calls);
}

// Returns 2 when the run cannot begin (bad arguments, a refused folder, no SQLite in the build), 1
// when something failed and 0 otherwise. A failed check on the application, the import, the card
// count or the command line only sets the status, so the figures are still printed; a failure of
// the record store or of SQLite returns at once without a report.
int Main(int argc, char** argv) {
  const Result<BenchOptions> parsed = ParseBenchOptions(argc, argv);
  if (!parsed.ok()) {
    std::fprintf(stderr, "quillonderbrook-bench: %s\n%s\n", parsed.status().message().c_str(), kBenchUsage);
    return 2;
  }
  const BenchOptions& o = *parsed;
  // Help is answered before the folder is touched, so it needs neither --dir nor --cards.
  if (o.help) {
    std::printf("%s\n\n%s", kBenchUsage, kBenchHelp);
    return 0;
  }
  // Forked before anything else is built up, for two reasons. On Linux a child's peak memory can
  // include what its parent held at the fork, so the children must come from a small process. The
  // spawner also keeps the starting directory, so a relative --program path still means what the
  // user typed.
  CliSpawner spawner = o.cli ? CliSpawner::Start() : CliSpawner();
  // Made absolute while the starting directory is still current: PrepareBenchFolder changes it,
  // and the way back from the import folder needs this path later.
  std::filesystem::path dir = std::filesystem::absolute(o.dir);
  if (const Status prepared = PrepareBenchFolder(dir); !prepared.ok()) {
    std::fprintf(stderr, "quillonderbrook-bench: %s\n", prepared.message().c_str());
    return 2;
  }
#if !QB_HAVE_SQLITE
  if (o.vs_sqlite) {
    std::fprintf(stderr, "quillonderbrook-bench: built without SQLite 3; --vs-sqlite is not available\n");
    return 2;
  }
#endif

  // With 500 cards all 500 are looked at; with 1,000,000 only the first figure's cap of 10,000
  // counts. The texts are chosen here, outside RunStorePhases, so the choosing is not in its
  // timings.
  std::vector<SearchCase> searches = ChooseSearchTexts(o.seed, std::min(o.cards, kSearchSample));
  StorePhaseResult store;
  try {
    store = RunStorePhases(o.cards, o.seed, searches);
  } catch (const ProgramAbort& abort) {
    std::fprintf(stderr, "quillonderbrook-bench: the record store failed: %s\n", abort.reason.c_str());
    return 1;
  }
  {
    // The application's steps begin with the files on the disk, as a card file at rest is:
    // its first commit would otherwise wait for everything the phases above left to write.
    CardFile at_rest;
    at_rest.Sync();
    // Closed before RunAppPhases, which opens the same card files through the application.
    at_rest.CloseAll();
  }
  // Must come before the import, which reads the export file this run leaves in the folder.
  AppPhaseResult app = RunAppPhases();
  ImportPhaseResult import;
  {
    // The export imported into a new card file of its own, in the folder's import folder.
    namespace fs = std::filesystem;
    std::error_code ec;
    // Relative names work here because PrepareBenchFolder made the bench folder the working
    // directory.
    fs::create_directory(kImportFolder, ec);
    fs::copy_file(kExportFile, fs::path(kImportFolder) / kExportFile, fs::copy_options::overwrite_existing, ec);
    // The application works on the card files of its working directory, so entering the import
    // folder is what gives it a new card file and leaves the main one alone.
    fs::current_path(kImportFolder, ec);
    if (ec) {
      import.problem = "cannot prepare " + std::string(kImportFolder) + ": " + ec.message();
    } else {
      import = RunImportPhase(kExportFile);
      // Back to the main folder: the card count, the SQLite file and the command-line phases below
      // all use paths relative to it.
      fs::current_path(dir, ec);
    }
  }
  // Read before the SQLite phases, whose page cache would otherwise raise the peak reported for
  // the record store and the application.
  long rss = PeakRssKib();

  int status = 0;
  if (app.exit_code != 0 || !app.problem.empty()) {
    std::fprintf(stderr, "quillonderbrook-bench: application run: exit code %d%s%s\n", app.exit_code,
                 app.problem.empty() ? "" : ", ", app.problem.c_str());
    status = 1;
  }
  // The export was written after the application's deletes and adds, which cancel out. For
  // example, 1000 cards less 10 deleted by the store phases leave 990; the application goes to
  // 989, 990, 991 and back to 990, so the summary must read "990 records were processed."
  const std::string processed = std::to_string(o.cards - store.deleted_cards) + " records were processed.";
  // The whole sentence is compared, so a summary that was never seen, and is therefore empty,
  // fails here as well as a wrong number.
  if (import.exit_code != 0 || !import.problem.empty() || import.summary != processed) {
    std::fprintf(stderr, "quillonderbrook-bench: import run: exit code %d%s%s; summary \"%s\"\n", import.exit_code,
                 import.problem.empty() ? "" : ", ", import.problem.c_str(), import.summary.c_str());
    status = 1;
  }
  // The run deletes one card, adds two and deletes the second again.
  std::int32_t expected = o.cards - store.deleted_cards;
  // Counted from the file itself, as a check that does not depend on what the application showed
  // on its screen.
  std::int32_t on_file = CardsOnFile();
  if (on_file != expected) {
    std::fprintf(stderr, "quillonderbrook-bench: card.dat holds %d cards, expected %d\n", on_file, expected);
    status = 1;
  }

  // SQLite gets a page cache of the pool's bytes: the comparison is at equal memory.
  SqliteResult sql;
  if (o.vs_sqlite) {
    // Rounded up to whole KiB: 3 pages are 1536 bytes, and (1536 + 1023) / 1024 gives 2. The page
    // count is widened to 64 bits before it is multiplied.
    sql.cache_kib = (std::int64_t(store.pool_pages) * 512 + 1023) / 1024;
    if (const Status ran = RunSqlitePhases(o.cards, o.seed, kSqliteFile, sql); !ran.ok()) {
      std::fprintf(stderr, "quillonderbrook-bench: %s\n", ran.message().c_str());
      return 1;
    }
  }

  CliPhaseResult cli;
  if (o.cli) {
    // These phases start from the main card file as the application left it, so they come after
    // the count has been checked.
    cli = RunCliPhases(spawner, o.program.empty() ? ProgramBesideBench() : o.program);
    if (!cli.problem.empty()) {
      std::fprintf(stderr, "quillonderbrook-bench: command line: %s\n", cli.problem.c_str());
      status = 1;
    }
  }

  if (o.json) {
    // A null pointer tells PrintJson that the phase was not asked for; the empty result structs
    // would otherwise be printed as zeros.
    PrintJson(o.cards, store, rss, app, import, o.vs_sqlite ? &sql : nullptr, o.cli ? &cli : nullptr);
  } else {
    PrintTable(o, dir, searches, store, rss, app, import);
    if (o.cli) PrintCliTable(cli);
  }

  if (o.vs_sqlite) {
    // With --json the standard output holds the JSON line only.
    std::FILE* to = o.json ? stderr : stdout;
    std::fprintf(to, "\nSQLite %s, same cards and eleven indexes, cache %lld KiB:\n", sql.version.c_str(),
                 static_cast<long long>(sql.cache_kib));
    std::fprintf(to, "%-10s %12s %12s %12s\n", "phase", "ours s", "sqlite s", "ours/sqlite");
    const std::tuple<const char*, double, double> rows[] = {{"insert", store.insert_s, sql.insert_s},
                                                            {"rebuild", store.rebuild_s, sql.rebuild_s},
                                                            {"tag all", store.tag_all_s, sql.tag_all_s},
                                                            {"untag all", store.untag_all_s, sql.untag_all_s}};
    // The last column is our time over SQLite's, so below 1 means the record store was faster: 0.5
    // s against 2 s prints 0.250.
    for (const auto& [name, ours, theirs] : rows)
      std::fprintf(to, "%-10s %12.4f %12.4f %12.3f\n", name, ours, theirs, ours / theirs);
  }
  return status;
}

}  // namespace
}  // namespace qb::bench

int main(int argc, char** argv) {
  // Called ahead of Main so that it precedes the spawner's fork and every timed phase.
  qb::ShareOneMemoryStore();  // as the program does
  return qb::bench::Main(argc, argv);
}
