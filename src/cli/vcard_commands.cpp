#include "cli/vcard_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "cards/card_file.h"
#include "cli/card_fields.h"
#include "cli/card_folder.h"
#include "platform/instance_lock.h"
#include "formats/vcard_card.h"
#include "formats/vcard_exchange.h"
#include "formats/vcard_side_store.h"
#include "store/owned_list.h"

namespace qb::cli {

namespace {

namespace fs = std::filesystem;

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
    std::ofstream out(report_file, std::ios::binary | std::ios::trunc);
    for (const auto& line : report.lines) out << line << "\n";
    if (!out) throw CommandError{kExitUsage, report_file + ": cannot be written"};
  } else {
    for (const auto& line : report.lines) ctx.Say(line);
  }
}

std::string Count(int n, const char* what) { return std::to_string(n) + " " + what; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ReadInput(const CommandContext& ctx, const std::string& name, std::string& out) {
  if (name == "-") {
    std::ostringstream s;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) s.write(buf, static_cast<std::streamsize>(n));
    out = s.str();
    return !std::ferror(stdin);
  }
  std::ifstream in(ctx.UserPath(name), std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

int RunSync(CommandContext& ctx) {
  static constexpr OptionRule kOptions[] = {{"--vdir", true}, {"--report", true}};
  const Arguments args(ctx.arguments, kOptions);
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

int ExportVCards(CommandContext& ctx, const Arguments& args) {
  args.RequireOperands(0, 0, "");
  const auto vdir = args.Value("--vdir");
  const auto output = args.Value("--output");
  if (vdir && output) throw UsageError{"--vdir and --output cannot go together"};
  if (vdir && vdir->empty()) throw UsageError{"--vdir needs a folder"};
  if (vdir && args.Has("--tagged")) throw UsageError{"--tagged cannot go with --vdir (a vdir holds every card)"};

  // An export records each card's UID and vCard in the side store, which needs the card file
  // to itself. A file export still runs while the full-screen program has it open, without
  // recording anything; an export into a vdir must record what it wrote.
  InstanceLock lock;
  const bool own = lock.Acquire(".");
  if (vdir && !own) {
    throw CommandError{kExitUsage, "the card file in " + ctx.folder +
                                       " is open in another copy of the program; close it there first"};
  }
  CardFolder folder(ctx, CardFolder::Access::Read);
  VCardSession session(folder);
  VCardReport report;
  if (vdir) {
    std::string error;
    const bool ok = session.exchange().ExportVdir(ctx.UserPath(*vdir), report, error);
    session.Save();
    if (!ok) throw CommandError{kExitUsage, error};
    ctx.Say("exported into " + *vdir + ": " + Count(report.written, "written") + ", " +
            Count(report.unchanged, "unchanged") + ", " + Count(report.removed, "removed"));
    return kExitSuccess;
  }
  // The cards chosen and ordered as every export format chooses them.
  const CardField& order = FieldNamed(args.ValueOr("--order", "last-name"), "--order");
  std::string text;
  for (RecordNumber r : folder.CardsInOrder(order.index, args.Has("--tagged"))) {
    text += session.exchange().ExportCard(r, session.cards().GetCard(r));
    ++report.written;
  }
  if (output && *output != "-") {
    // Written beside its final name and put in place only when complete.
    const fs::path path = ctx.UserPath(*output);
    const fs::path part = path.string() + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.flush();
      if (!out) {
        std::error_code ec;
        fs::remove(part, ec);
        throw CommandError{kExitUsage, "cannot write " + path.string()};
      }
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec) {
      fs::remove(part, ec);
      throw CommandError{kExitUsage, "cannot write " + path.string() + ": " + ec.message()};
    }
  } else if (std::fwrite(text.data(), 1, text.size(), ctx.out) != text.size() || std::fflush(ctx.out) != 0) {
    throw CommandError{kExitUsage, "cannot write standard output"};
  }
  if (own) session.Save();
  else ctx.Say("the card file is open in the full-screen program: the UIDs of cards new to vCard are not kept");
  ctx.Say("exported " + Count(report.written, report.written == 1 ? "card" : "cards"));
  return kExitSuccess;
}

int ImportVCards(CommandContext& ctx, const Arguments& args) {
  const auto vdir = args.Value("--vdir");
  if (vdir) {
    args.RequireOperands(0, 0, "");
    if (vdir->empty()) throw UsageError{"--vdir needs a folder"};
  } else {
    args.RequireOperands(1, 1, "FILE");
  }
  std::string input;
  const std::string name = vdir ? std::string() : args.operands()[0];
  if (!vdir && !ReadInput(ctx, name, input)) throw CommandError{kExitUsage, name + ": cannot be read"};
  if (vdir) {
    std::error_code ec;
    if (!fs::is_directory(ctx.UserPath(*vdir), ec)) throw CommandError{kExitUsage, *vdir + ": not a folder"};
  }
  CardFolder folder(ctx, CardFolder::Access::Create);
  VCardSession session(folder);
  VCardReport report;
  std::string error;
  bool ok = true;
  if (vdir) ok = session.exchange().ImportVdir(ctx.UserPath(*vdir), report, error);
  else session.exchange().ImportText(input, name == "-" ? "standard input" : name, report);
  folder.Finish();
  session.Save();
  SayReport(ctx, report, args.Value("--report") ? ctx.UserPath(*args.Value("--report")) : std::string());
  if (!ok) throw CommandError{kExitUsage, error};
  const int stored = report.added + report.updated;
  const int noted = static_cast<int>(report.lines.size());
  std::string summary = "imported " + Count(stored, stored == 1 ? "card" : "cards") + " (" + Count(report.added, "added") +
                        ", " + Count(report.updated, "updated") + "), " + Count(report.skipped, "skipped");
  if (noted > 0) {
    summary += ", " + Count(noted, noted == 1 ? "change or problem" : "changes or problems") +
               (args.Value("--report") ? " in " + *args.Value("--report") : std::string(" above"));
  }
  ctx.Say(summary);
  return kExitSuccess;
}

int FindForMutt(CommandContext& ctx, const Arguments& args) {
  args.RequireOperands(1, 1, "TEXT");
  const std::string text = Lower(args.operands()[0]);
  CardFolder folder(ctx, CardFolder::Access::Read);
  VCardSession session(folder);
  CardFile& cards = session.cards();
  std::string lines;
  int found = 0;
  OwnedList all(cards.store());
  cards.ListInOrder(CardIndex::LName, all.list);
  for (RecordNumber r = cards.store().FirstInList(all.list); r != 0; r = cards.store().NextInList(all.list)) {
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
      return s;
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

extern const Command kSyncCommand{"sync", "sync --vdir DIR [--report FILE]",
                                  "bring a vdir (vdirsyncer, khard) and the card file level, both ways", &RunSync};

}  // namespace qb::cli
