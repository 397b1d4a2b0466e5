/*
 * Carries out the utilities that rebuild the indexes, copy the card file to a floppy drive, show
 * system figures and set two screen options. Each method runs start to finish inside its call,
 * drawing through the shared kit in the colours of the current scheme. The rebuild is the one that
 * changes browse state: it refills the browse list, empties the zoom list and picks a new current
 * record. A backup goes from drive question to disk prompt to copy, and hands the resulting Status
 * to BackupResult, which reports it or ends the program.
 */
#include "app/maintenance.h"

#include <sys/stat.h>

#include <optional>

#include "app/application.h"
#include "app/system_figures.h"
#include "ui/yes_no_question.h"
#include "platform/available_memory.h"
#include "platform/dos_path.h"
#include "platform/program_end.h"
#include "platform/status.h"
#include "screen/key_codes.h"
#include "ui/message_box.h"
#include "ui/window_guard.h"

namespace qb {
namespace {

using namespace keys;

// The set that BackupCardFile puts back once its drive question, which also ends on letters, is
// over.
const KeySet kPlainTerminators{kEnter, kEsc, kRightButton, kLeftButton};

// True when the two names lead to one and the same existing file (a drive letter set to the
// current directory, say).
bool SameFile(std::string_view a, std::string_view b) {
  std::optional<std::string> pa = HostPath(a), pb = HostPath(b);
  // A name that cannot be mapped or a file that does not exist yet counts as different, so a first
  // backup to an empty disk goes ahead as a normal copy.
  if (!pa || !pb) return false;
  struct stat sa {}, sb {};
  if (stat(pa->c_str(), &sa) != 0 || stat(pb->c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so two different spellings of its path still match.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void Maintenance::RebuildIndexes(std::string_view reason) {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  AppState& st = app_.state;
  Notice notice(kit, 20, 9, 60, 15, s.MessageText, s.MessageBack,
                {{10, "*** Rebuilding Files ***"}, {12, "Creating file list"}, {14, "This may take a while!"}});
  if (!reason.empty()) {
    // Columns 21 to 59 lie inside the frame, which makes 39 characters the longest reason that
    // fits. Row 11 is left free by the notice for this.
    kit.PutCentred(11, s.MessageText, s.MessageBack, reason.substr(0, 39));
    kit.Refresh();
  }
  app_.files.RebuildIndexFiles([&](int, std::string_view text) {
    // The row is blanked between the frames first, since a shorter progress text would leave the
    // ends of a longer one standing.
    kit.ClearArea(21, 12, 59, 12, s.MessageText, s.MessageBack);
    kit.PutCentred(12, s.MessageText, s.MessageBack, text);
    kit.Refresh();
  });
  // The list can be reloaded only after the indexes are rebuilt, and the current record is taken
  // from it last, so that it comes from the new order.
  app_.files.ReloadBrowseList();
  st.ZoomList.Clear();
  notice.Close();
  st.CurrentRecord = st.BrowseList.First();
}

void Maintenance::BackupCardFile() {
  ScreenKit& kit = app_.kit;
  LineInput& in = app_.input;
  const ColourScheme& s = app_.scheme();

  // With the letters among the terminators, pressing A or B answers at once without Enter. Both
  // cases are listed because the switch below receives the key as typed.
  in.InputTerminators = KeySet{kEnter, kEsc, 'A', 'B', 'a', 'b', kRightButton, kLeftButton};
  in.InputLastKey = 0;
  int choice = 1;
  {
    WindowGuard window(kit, 23, 10, 57, 14, s.PromptText, s.PromptBack, 7);
    in.ChooseOption(25, 12, "Back up to What Drive?  ", "(A) (B)", choice);
  }
  // Restored before the switch, whose early return on Esc would otherwise leave the letters ending
  // later inputs.
  in.InputTerminators = kPlainTerminators;

  char drive = 'A';
  switch (in.InputLastKey) {
    case kEsc: case kRightButton: return;
    case 'A': case 'a': drive = 'A'; break;
    case 'B': case 'b': drive = 'B'; break;
    // Enter or the left button accepts the option chosen in the list: choice 1 is drive A,
    // anything else drive B.
    default: drive = choice == 1 ? 'A' : 'B'; break;
  }

  WindowGuard disk_window(kit, 19, 10, 60, 14, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(12, s.MessageText, s.MessageBack, std::string("Put disk in drive ") + drive + " and press any key.");
  const std::uint8_t key = kit.ReadKeyCode();
  // The flag belongs to the key just read, so it is fetched before anything else can read another.
  // The right button counts only as an extended code; the same number without the flag is an
  // ordinary key and lets the copy start.
  const bool extended = kit.LastKeyExtended();
  disk_window.Close();
  if (key == kEsc || (key == kRightButton && extended)) return;

  Notice notice(kit, 20, 10, 60, 14, s.MessageText, s.MessageBack,
                {{12, std::string("*** Backing Card.dat to ") + drive + " drive ***"}});
  const std::string target = std::string(1, drive) + ":\\" + std::string(kCardDataFile);
  // A drive set to the folder of the card file would have the copy empty card.dat before
  // reading it: that counts as copying a file onto itself, which fails.
  const Status copied = SameFile(kCardDataFile, target)
                            ? Status(Status::Kind::kSameFile, "cannot copy card.dat onto itself")
                            : CopyFile(kCardDataFile, target);
  notice.Close();
  BackupResult(copied);
}

void Maintenance::BackupResult(const Status& copied) {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  // A card file that cannot be read to its end is a run-time error: the program ends.
  if (copied.kind() == Status::Kind::kReadFailed) throw ProgramAbort{copied.system_error(), copied.message()};
  if (copied.ok()) {
    ShowMessage(app_.dialogue, {20, 9, 60, 15, s.MessageText, s.MessageBack,
                                {{11, "*** File Saved ***"}, {13, "press any key to continue"}}});
    return;
  }
  // Every other failure, a copy onto itself included, gets this same window; the message inside
  // the Status is not shown.
  WindowGuard window(kit, 20, 9, 60, 15, s.ErrorText, s.ErrorBack, 7);
  for (int i = 0; i < 3; ++i) app_.util.Beep();
  kit.PutCentred(11, s.ErrorText + 128, s.ErrorBack, "*** Backup Failed! ***");  // blinking
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, "press any key to continue");
  kit.ReadKeyCode();
}

void Maintenance::ShowSystemInformation() {
  ScreenKit& kit = app_.kit;
  const ColourScheme& s = app_.scheme();
  // All figures are gathered before the window opens. The card count is the length of the browse
  // list, not a count made from the file.
  const DiskFigures disk = CurrentDiskFigures();
  const VersionNumbers version = KernelVersion();
  const std::int32_t file_size = FileSizeOf(kCardDataFile);
  const std::int64_t memory = AvailableMemoryBytes();
  const std::int32_t cards = app_.state.BrowseList.Size();

  WindowGuard window(kit, 20, 7, 60, 21, s.MessageText, s.MessageBack, 7);
  kit.PutCentred(8, s.MessageText, s.MessageBack, "** System Information **");
  // Very large figures are cut at the frame rather than written over it and past the window.
  auto line = [&](int y, const std::string& text) {
    // Columns 23 to 59 hold 37 characters. An 18-character label and " bytes" leave room for 13
    // digits.
    kit.PutText(23, y, s.MessageText, s.MessageBack, std::string_view(text).substr(0, 59 - 23 + 1));
  };
  line(13, "Free Memory     : " + std::to_string(memory) + " bytes");
  line(14, "Total Disk Size : " + std::to_string(disk.total) + " bytes");
  line(15, "Free Disk Space : " + std::to_string(disk.free) + " bytes");
  line(16, "DOS Version #   : " + std::to_string(version.major) + "." + std::to_string(version.minor));
  line(17, "Data File Name  : " + std::string(kCardDataFile));
  line(18, "Data File Size  : " + std::to_string(file_size) + " bytes");
  line(19, "Total Number of Cards : " + std::to_string(cards));
  kit.ReadKeyCode();
}

// The member hides the free function of the same name, hence the qb:: in the call.
bool Maintenance::AskYesNo(int x1, int x2, std::string_view prompt) {
  // Esc and the right button count as No.
  return qb::AskYesNo(app_.dialogue, {x1, 10, x2, 14, x1 + 1, 12}, prompt) == YesNo::kYes;
}

void Maintenance::ScreenTrouble() {
  TextOutput& out = app_.text_output;
  // The answers work in opposite senses: Yes to snow turns RetraceWait on, while Yes to flicker
  // turns DirectVideo off. Esc at both gives RetraceWait false and DirectVideo true.
  out.RetraceWait = AskYesNo(17, 63, "Do you see \"Snow\" on the screen? : ");
  out.DirectVideo = !AskYesNo(14, 66, "Does the screen Flicker when Scrolling? :");
}

}  // namespace qb
