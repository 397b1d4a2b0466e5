#include "cli/vcard_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cards/card_file.h"
#include "cli/card_folder.h"
#include "platform/atomic_file.h"
#include "platform/utf8.h"
#include "formats/vcard_card.h"
#include "formats/vcard_exchange.h"
#include "formats/vcard_side_store.h"

namespace qb::cli {

namespace {

// The side store of the card file a command has open, loaded and kept in step with it.
class VCardSession {
 public:
  explicit VCardSession(CardFolder& folder) : cards_(folder.cards()), side_(""), keeper_(side_), exchange_(cards_, side_) {
    std::string error;
    if (!side_.Load(error)) {
      throw CommandError{kExitUsage, error + "; it is left as it is (move it away to start afresh)"};
    }
    side_.Reconcile(cards_);
    cards_.SetObserver(&keeper_);
  }
  ~VCardSession() { cards_.SetObserver(nullptr); }

  CardFile& cards() { return cards_; }
  VCardExchange& exchange() { return exchange_; }

  void Save() {
    std::string error;
    if (!side_.Save(error)) throw CommandError{kExitUsage, error};
  }

 private:
  CardFile& cards_;
  VCardSideStore side_;
  SideStoreKeeper keeper_;
  VCardExchange exchange_;
};

void SayReport(CommandContext& ctx, const VCardReport& report, const std::string& report_file) {
  if (!report_file.empty()) {
    AtomicFile out;
    bool ok = out.Open(report_file, std::string(kCardDataFile));
    for (const auto& line : report.lines) ok = ok && out.Write(line) && out.Write("\n");
    if (!ok || !out.Commit()) throw CommandError{kExitUsage, report_file + ": cannot be written"};
  } else {
    for (const auto& line : report.lines) ctx.Say(line);
  }
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr Option kSyncOptions[] = {
    {"--vdir", "DIR", "the vdir (a folder of one UID.vcf per card) to bring level with the card file"},
    {"--report", "FILE", "every change of text, skip and conflict written to FILE instead of standard error"},
};

int RunSync(CommandContext& ctx) {
  const Arguments args(ctx.arguments, kSyncOptions);
  args.RequireOperands(0, 0, "");
  const auto vdir = args.Value("--vdir");
  if (!vdir || vdir->empty()) throw UsageError{"sync needs --vdir DIR"};
  CardFolder folder(ctx, CardFolder::Access::Create);
  VCardSession session(folder);
  VCardReport report;
  std::string error;
  const bool ok = session.exchange().SyncVdir(ctx.UserPath(*vdir), report, error);
  folder.Finish();
  session.Save();
  SayReport(ctx, report, args.Value("--report") ? ctx.UserPath(*args.Value("--report")) : std::string());
  if (!ok) throw CommandError{kExitUsage, error};
  ctx.Say("sync with " + *vdir + ": " + Count(report.added, "added here") + ", " + Count(report.updated, "updated here") +
          ", " + Count(report.deleted, "deleted here") + ", " + Count(report.written, "written there") + ", " +
          Count(report.removed, "removed there") + ", " + Count(report.conflicts, "changed on both sides (kept twice)") +
          ", " + Count(report.unchanged, "unchanged"));
  return kExitSuccess;
}

}  // namespace

void WriteVCards(ExportJob& job) {
  VCardSession session(job.folder);
  if (job.vdir) {
    VCardReport report;
    std::string error;
    const bool ok = session.exchange().ExportVdir(job.ctx.UserPath(*job.vdir), report, error);
    session.Save();
    if (!ok) throw CommandError{kExitUsage, error};
    job.summary = "exported into " + *job.vdir + ": " + Count(report.written, "written") + ", " +
                  Count(report.unchanged, "unchanged") + ", " + Count(report.removed, "removed");
    return;
  }
  job.ForEachCard([&](RecordNumber r, const CardRecord& card) { job.Write(session.exchange().ExportCard(r, card)); });
  job.Commit();
  // Each card's UID and vCard are recorded in the side store, which needs the card file to
  // itself: while the full-screen program has it open, or in a folder that cannot be written,
  // the export runs without recording.
  if (!job.folder.held())
    job.ctx.Say("the card file is open in the full-screen program: the UIDs of cards new to vCard are not kept");
  else if (::access(".", W_OK) != 0)
    job.ctx.Say("the card file's folder cannot be written: the UIDs of cards new to vCard are not kept");
  else
    session.Save();
}

ImportResult StoreVCards(ImportJob& job) {
  VCardSession session(*job.folder);
  VCardReport report;
  std::string error;
  bool ok = true;
  if (job.vdir) ok = session.exchange().ImportVdir(job.ctx.UserPath(*job.vdir), report, error);
  else session.exchange().ImportText(job.bytes, job.source, report);
  job.folder->Finish();
  session.Save();

  ImportResult result;
  result.report = report.lines;
  result.report_on_stderr = true;
  if (!ok) result.error = error;
  const int stored = report.added + report.updated;
  const int noted = static_cast<int>(report.lines.size());
  std::string summary = "imported " + Count(stored, stored == 1 ? "card" : "cards") + " (" + Count(report.added, "added") +
                        ", " + Count(report.updated, "updated") + "), " + Count(report.skipped, "skipped");
  if (noted > 0) {
    const auto file = job.arguments.Value("--report");
    summary += ", " + Count(noted, noted == 1 ? "change or problem" : "changes or problems") +
               (file ? " in " + *file : std::string(" above"));
  }
  result.summary.push_back(summary);
  return result;
}

int FindForMutt(CommandContext& ctx, const Arguments& args) {
  args.RequireOperands(1, 1, "TEXT");
  const std::string text = Lower(args.operands()[0]);
  CardFolder folder(ctx, CardFolder::Access::Read);
  VCardSession session(folder);
  CardFile& cards = session.cards();
  std::string lines;
  int found = 0;
  CardList all = cards.NewList();
  cards.ListInOrder(CardIndex::LName, all);
  for (RecordNumber r : all) {
    const VCard v = session.exchange().CurrentVCard(r);
    const std::vector<std::string> mails = EmailsOf(v);
    if (mails.empty()) continue;
    const VCardProperty* fn = v.Find("FN");
    const std::string name = fn ? UnescapeText(fn->value) : std::string();
    const VCardProperty* org = v.Find("ORG");
    const std::string company = org ? SplitComponents(org->value)[0] : std::string();
    const CardRecord card = cards.GetCard(r);
    std::string haystack = Lower(name + "\n" + company + "\n" + Utf8OfCardText(card.FirstName.view()) + "\n" +
                                 Utf8OfCardText(card.LastName.view()) + "\n" + Utf8OfCardText(card.Company.view()) +
                                 "\n" + Utf8OfCardText(card.City.view()));
    for (const auto& m : mails) haystack += "\n" + Lower(m);
    if (haystack.find(text) == std::string::npos) continue;
    const auto clean = [](std::string s) {
      for (char& c : s) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      }
      return EscapeControls(s);  // the vCards' texts may hold any byte
    };
    for (const auto& m : mails) {
      lines += clean(m) + "\t" + clean(name) + "\t" + clean(company) + "\n";
      ++found;
    }
  }
  std::string out = found == 0 ? "quillonderbrook: no match for " + args.operands()[0] + "\n"
                               : "quillonderbrook: " + Count(found, found == 1 ? "address" : "addresses") +
                                     " found for " + args.operands()[0] + "\n";
  out += lines;
  std::fwrite(out.data(), 1, out.size(), ctx.out);
  std::fflush(ctx.out);
  return found == 0 ? kExitProblems : kExitSuccess;
}

extern const Command kSyncCommand{"sync", "sync --vdir [--report]",
                                  "bring a vdir (vdirsyncer, khard) and the card file level, both ways", kSyncOptions,
                                  &RunSync};

}  // namespace qb::cli
