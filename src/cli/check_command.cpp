// check [--repair]: the card file's thirteen files verified (cards/card_file_check.h); with
// --repair, card.dat kept as card.chk, the readable cards recovered into a sound card.dat when
// it is damaged, a damaged notepad.dat set aside and the indexes rebuilt; then the files are
// checked again. (Lists' files a killed run left are no problem; holding the folder for the
// repair deletes them, as every run that holds it does.)
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "cards/card_file_check.h"
#include "cli/arguments.h"
#include "cli/card_folder.h"
#include "cli/command.h"
#include "cli/progress.h"
#include "platform/file_copy.h"
#include "platform/instance_lock.h"

namespace qb::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCardCopy = "card.chk";
constexpr std::string_view kNotePadCopy = "notepad.chk";

std::string Cards(std::int64_t n) { return std::to_string(n) + (n == 1 ? " card" : " cards"); }

// `journal_is_left`: false while the full-screen program runs in the folder (its journal is in use).
CardFileCheckResult CheckAndShow(CommandContext& ctx, bool journal_is_left = true) {
  std::error_code ec;
  const auto size = fs::file_size(kCardDataFile, ec);
  const std::int64_t about = ec ? 0 : std::int64_t(size / 512);  // one card per page at most
  Progress progress(ctx.err, "check", static_cast<std::int64_t>(kCardIndexes.size()), about);
  CardFileCheck check(".");
  check.journal_is_left = journal_is_left;
  CardFileCheckResult result = check.Run([&](std::int64_t done, std::int64_t) { progress.Show(done); });
  for (const CardFileProblem& p : result.problems) std::fprintf(ctx.out, "%s\n", p.Line().c_str());
  return result;
}

void Summary(CommandContext& ctx, const CardFileCheckResult& r) {
  const std::size_t n = r.problems.size();
  // The strings built in this call live until it returns, so their c_str() pointers hold for the
  // printing.
  std::fprintf(ctx.out, "%s, %s\n", Cards(r.cards).c_str(),
               n == 0 ? "no problems found" : (std::to_string(n) + (n == 1 ? " problem" : " problems")).c_str());
}

std::string KiB(std::uintmax_t bytes) { return std::to_string((bytes + 1023) / 1024) + " KB"; }

// The room the repair needs beside the file it first copies aside (as much as the file holds),
// and what the disk has free for this user; nullopt when either cannot be told.
struct Room {
  std::uintmax_t needed, free;
  std::string Text(std::string_view file) const {
    return "the repair needs " + KiB(needed) + " free beside " + std::string(file) + " (" + KiB(free) + " free now)";
  }
};
std::optional<Room> RoomFor(std::string_view file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return std::nullopt;
  const fs::space_info space = fs::space(".", ec);
  if (ec) return std::nullopt;
  return Room{size, ::geteuid() == 0 ? space.free : space.available};  // the superuser has the reserve too
}

// The copy is written whole beside its name and synced (platform/file_copy.h). Without room
// for it nothing is begun, and the message says how much the repair needs.
Status CopyAside(std::string_view from, std::string_view to, FileRecorder* recorder) {
  const std::optional<Room> room = RoomFor(from);
  if (room && room->free < room->needed)
    return {Status::Kind::kWriteFailed, "no room to keep a copy of " + std::string(from) + " as " + std::string(to) +
                                            ": " + room->Text(from) + "; nothing was changed",
            ENOSPC};
  const Status copied = CopyFileWhole(std::string(from), std::string(to), recorder);
  if (copied.ok()) return {};
  const int error = copied.system_error();
  const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
  return copied.WithMessage("cannot keep a copy of " + std::string(from) + " as " + std::string(to) + ": " +
                            copied.SystemText() + (full && room ? "; " + room->Text(from) : ""));
}

Status Repair(CommandContext& ctx, CardFolder& folder, const CardFileCheckResult& found) {
  CardFile& cards = folder.cards();
  auto did = [&](const std::string& what) { std::fprintf(ctx.out, "repair: %s\n", what.c_str()); };
  FileRecorder* const recorder = cards.file_recorder();

  if (Status kept = CopyAside(kCardDataFile, kCardCopy, recorder); !kept.ok()) return kept;
  did("kept a copy of card.dat as " + std::string(kCardCopy));
  if (!found.data_file_sound) {
    // The cards go from the old card.dat to the new one as they are read.
    std::error_code ec;
    const auto size = fs::file_size(kCardDataFile, ec);
    Progress progress(ctx.err, "recover", ec ? 0 : std::int64_t(size / 512));  // one card per page at most
    RecoveredCards recovered;
    cards.ReplaceCardData([&](const auto& sink) { recovered = CardFileCheck(".").RecoverCards(sink); },
                          [&](std::int64_t done) { progress.Show(done); });
    did("recovered " + Cards(recovered.cards) + " into a new card.dat" +
        (recovered.slots_unreadable ? " (" + std::to_string(recovered.slots_unreadable) + " unreadable records left out)" : ""));
    if (recovered.bitmap_lost)
      did("card.dat's record of which cards are in use was lost: every whole card was taken, and cards deleted earlier may be back");
  }
  if (!found.notepad_sound) {
    std::error_code ec;
    if (fs::exists(kNotePadFile, ec)) {
      if (Status kept = CopyAside(kNotePadFile, kNotePadCopy, recorder); !kept.ok()) return kept;
      cards.EraseNotePad();
      did("set the damaged notepad.dat aside as " + std::string(kNotePadCopy) + " and made a new, empty one");
    } else {
      did("made the missing notepad.dat");
    }
  }
  cards.CreateMissingFiles();
  {
    const std::int32_t count = cards.CountCards();
    Progress progress(ctx.err, "reindex", 11, count);
    CardList all = cards.NewList();
    CardRecord card;
    cards.RebuildIndexes(all, card, [&](int pass, std::string_view) { progress.Show(pass - 1); });
  }
  folder.Finish();
  did("rebuilt the 11 indexes");
  CardFileCheckResult after = CheckAndShow(ctx);
  Summary(ctx, after);
  return after.ok() ? Status() : Status::Problems();
}

constexpr Option kOptions[] = {
    {"--repair", "", "mend what the check finds: card.dat kept as card.chk first, the readable cards recovered, "
                     "the indexes rebuilt"},
};

Status RunCheck(CommandContext& ctx, const Arguments& args) {
  if (Status operands = args.RequireOperands(0, 0, ""); !operands.ok()) return operands;
  const bool repair = args.Has("--repair");
  CardFolder folder(ctx);
  if (Status opened = folder.Open(repair ? CardFolder::Access::Rebuild : CardFolder::Access::Read); !opened.ok())
    return opened;
  // With --repair the folder is held; else the full-screen program may be running in it, and
  // its journal is then in use.
  bool running = false;
  if (!repair) {
    InstanceLock probe;
    running = !probe.Acquire(".");
  }
  CardFileCheckResult found = CheckAndShow(ctx, !running);
  if (found.ok() || !repair) {
    Summary(ctx, found);
    return found.ok() ? Status() : Status::Problems();
  }
  return Repair(ctx, folder, found);
}

}  // namespace

extern const Command kCheckCommand{
    "check", "check [--repair]",
    "verify the thirteen files against each other and their formats; --repair mends what it finds", kOptions,
    &RunCheck};

}  // namespace qb::cli
