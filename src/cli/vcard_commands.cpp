/*
 * Moves vCards between the card file and a vdir or a single text, for export, import and two-way
 * sync. Each entry point wraps the card folder in a VCardSession and lets its exchange do the
 * work, with a VCardReport collecting counts and lines except in the text export, which writes
 * card by card through the job. The card file's or the job's commit comes before the contact
 * store's error is taken, so that error covers the whole run. In the vdir and import paths a
 * failed store outranks the exchange's own result.
 */
#include "cli/vcard_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "cards/card_file.h"
#include "cli/card_folder.h"
#include "platform/atomic_file.h"
#include "platform/utf8.h"
#include "formats/card_members.h"
#include "formats/contact_vcard.h"
#include "formats/vcard_exchange.h"

namespace qb::cli {

namespace {

// The vCard exchange of the card file a command has open, with the contact store that the
// folder opened with it.
class VCardSession {
 public:
  // Keeps a reference, so the folder must outlive the session. The exchange is built from the
  // folder's keeper, which is why RunSync makes the session only after Open has succeeded.
  explicit VCardSession(CardFolder& folder) : folder_(folder), exchange_(folder.keeper()) {}

  CardFile& cards() { return folder_.cards(); }
  ContactStore& store() { return folder_.contacts(); }
  VCardExchange& exchange() { return exchange_; }
  // Whether the contact store is kept with the cards (opened for changes).
  bool keeping() { return folder_.keeper().keeping(); }
  // The first failure of a write of the contact store.
  Status Saved() { return store().TakeError(); }

 private:
  CardFolder& folder_;
  VCardExchange exchange_;
};

// An empty `report_file` sends the lines to ctx.Say instead of a file.
Status SayReport(CommandContext& ctx, const VCardReport& report, const std::string& report_file) {
  if (!report_file.empty()) {
    AtomicFile out;
    bool ok = out.Open(report_file, std::string(kCardDataFile));
    // `ok` stays false after the first failure: the && skips the remaining writes, and Commit is
    // then not tried either.
    report.lines.ForEach([&](const std::string& line) { ok = ok && out.Write(line) && out.Write("\n"); });
    if (!ok || !out.Commit()) return {Status::Kind::kWriteFailed, report_file + ": cannot be written", out.error()};
  } else {
    report.lines.ForEach([&](const std::string& line) { ctx.Say(line); });
  }
  return {};
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what; }

constexpr Option kSyncOptions[] = {
    {"--vdir", "DIR", "the vdir (a folder of one UID.vcf per card) to bring level with the card file"},
    {"--report", "FILE", "every change of text, skip and conflict written to FILE instead of standard error"},
};

// Errors are returned in a fixed order: the contact store's, then the report's, then the sync's
// own. The summary is said only when all three succeeded.
Status RunSync(CommandContext& ctx, const Arguments& args) {
  if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
  const auto vdir = args.Value("--vdir");
  if (!vdir || vdir->empty()) return Status::Usage("sync needs --vdir DIR");
  CardFolder folder(ctx);
  if (Status opened = folder.Open(CardFolder::Access::Create); !opened.ok()) return opened;
  VCardSession session(folder);
  VCardReport report;
  // The status is held back rather than returned here, so that after a failure part way the
  // pending changes are still committed, the folder finished and the report lines given out.
  const Status synced = session.exchange().SyncVdir(ctx.UserPath(*vdir), report);
  folder.cards().CommitPending();
  const Status saved = session.Saved();
  folder.Finish();
  if (!saved.ok()) return saved;
  const Status said =
      SayReport(ctx, report, args.Value("--report") ? ctx.UserPath(*args.Value("--report")) : std::string());
  if (!said.ok()) return said;
  if (!synced.ok()) return synced;
  ctx.Say("sync with " + *vdir + ": " + Count(report.added, "added here") + ", " + Count(report.updated, "updated here") +
          ", " + Count(report.deleted, "deleted here") + ", " + Count(report.written, "written there") + ", " +
          Count(report.removed, "removed there") + ", " + Count(report.conflicts, "changed on both sides (kept twice)") +
          ", " + Count(report.unchanged, "unchanged"));
  if (const std::string line = BatchesLine(report.batches); !line.empty()) ctx.Say(line);
  return {};
}

}  // namespace

// Writes either a vdir, where the report's counts become job.summary, or one run of vCards to the
// job's output, where the job does the committing.
Status WriteVCards(ExportJob& job) {
  VCardSession session(job.folder);
  if (job.vdir) {
    VCardReport report;
    const Status exported = session.exchange().ExportVdir(job.ctx.UserPath(*job.vdir), report);
    job.folder.cards().CommitPending();
    if (Status saved = session.Saved(); !saved.ok()) return saved;
    if (!exported.ok()) return exported;
    job.summary = "exported into " + *job.vdir + ": " + Count(report.written, "written") + ", " +
                  Count(report.unchanged, "unchanged") + ", " + Count(report.removed, "removed");
    return {};
  }
  const std::string version = job.arguments.ValueOr("--vcard-version", "3.0");
  // Any value other than "4.0" selects 3.0 here.
  session.exchange().set_version(version == "4.0" ? VCardVersion::k40 : VCardVersion::k30);
  // A card the contact store has no contact for yet (changed by an older version of the
  // program) gets one with a new UID, kept when the store can be written: not while the
  // full-screen program has the card file open, nor in a folder that cannot be written.
  bool unkept = false;
  job.ForEachCard([&](RecordNumber r, const CardRecord& card) {
    // Asked before ExportCard, which may give the card its contact; asked afterwards, the lookup
    // could no longer tell that the card had none.
    if (!session.keeping() && !session.store().ForRecord(r)) unkept = true;
    job.Write(session.exchange().ExportCard(r, card));
  });
  // A failed output ends the export here, ahead of the note about UIDs and of any contact store
  // error.
  if (Status committed = job.Commit(); !committed.ok()) return committed;
  if (unkept) {
    // A folder not held means the full-screen program has the cards; a held one that still does
    // not keep contacts means it cannot be written.
    job.ctx.Say(!job.folder.held() ? "the card file is open in the full-screen program: the UIDs of cards new to vCard "
                                     "are not kept"
                                   : "the card file's folder cannot be written: the UIDs of cards new to vCard are "
                                     "not kept");
  }
  return session.Saved();
}

// A vdir import that fails, or input that breaks off, is not returned as an error: it goes into
// result.stopped, so the caller still gets the summary and report of what was stored. Only a
// failed contact store gives up the result.
Result<ImportResult> StoreVCards(ImportJob& job) {
  VCardSession session(*job.folder);
  session.exchange().set_limits(job.limits);
  VCardReport report;
  Status imported;
  // ImportText returns no status, so for a text the outcome is taken from job.InputStatus() below.
  if (job.vdir) imported = session.exchange().ImportVdir(job.ctx.UserPath(*job.vdir), report);
  else session.exchange().ImportText(job.Input(), job.source, report);
  job.folder->cards().CommitPending();
  const Status saved = session.Saved();
  job.folder->Finish();
  if (!saved.ok()) return saved;

  ImportResult result;
  result.report = std::move(report.lines);
  result.report_on_stderr = true;
  result.stopped = job.vdir ? imported : job.InputStatus();
  const int stored = report.added + report.updated;
  // Counted from result.report, because report.lines has been moved from by now. With 3 added, 2
  // updated, 1 skipped and 4 lines noted, the summary is "imported 5 cards (3 added, 2 updated), 1
  // skipped, 4 changes or problems above".
  const int noted = static_cast<int>(result.report.size());
  std::string summary = "imported " + Count(stored, stored == 1 ? "card" : "cards") + " (" + Count(report.added, "added") +
                        ", " + Count(report.updated, "updated") + "), " + Count(report.skipped, "skipped");
  if (noted > 0) {
    const auto file = job.arguments.Value("--report");
    summary += ", " + Count(noted, noted == 1 ? "change or problem" : "changes or problems") +
               (file ? " in " + *file : std::string(" above"));
  }
  result.summary.Add(summary);
  if (const std::string line = BatchesLine(report.batches); !line.empty()) result.summary.Add(line);
  return result;
}

extern const Command kSyncCommand{"sync", "sync --vdir [--report]",
                                  "bring a vdir (vdirsyncer, khard) and the card file level, both ways", kSyncOptions,
                                  &RunSync};

}  // namespace qb::cli
