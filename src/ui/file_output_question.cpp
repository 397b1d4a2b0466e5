/*
 * Shows where output will go, asks before overwriting, and then has the caller's function create
 * the file. One pass ends as cancelled, created or not created; the shorter overload reduces that
 * to true or false, while the longer one repeats the whole pass with an edited name after a
 * failure. Line input hands back both a choice number and the key that ended it, and the overwrite
 * answer is taken from the two together.
 */
#include "ui/file_output_question.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "screen/key_codes.h"
#include "ui/message_box.h"
#include "ui/window_guard.h"

namespace qb {
namespace {

using namespace keys;

// One pass: notice, overwrite question, creation. Cancelled, created, or not created (the
// error window shown).
enum class Outcome { kCancelled, kCreated, kNotCreated };

Outcome TryFileOutput(Dialogue& app, std::string_view name, const CreateOutputFile& create) {
  ScreenKit& kit = app.kit;
  LineInput& in = app.input;
  const ColourScheme& s = app.scheme();

  WindowGuard notice(kit, 15, 9, 65, 15, s.MessageText, s.MessageBack, 7);
  const std::string drive = DrivePart(name);
  std::string where;
  if (!drive.empty()) {
    where = "Place Disk in " + drive + " drive.";  // the letter comes upper-cased
  } else if (!DirectoryPart(name).empty()) {
    where = "Sending to " + std::string(name);
  } else {
    where = "Sending to current directory";
  }
  kit.PutCentred(11, s.MessageText, s.MessageBack, where);
  kit.PutCentred(13, s.MessageText, s.MessageBack, "Press \"ESC\" to Abort or any other key to continue");
  const std::uint8_t key = kit.ReadKeyCode();
  const bool extended = kit.LastKeyExtended();
  notice.Close();
  if ((key == kEsc && !extended) || (key == kRightButton && extended)) return Outcome::kCancelled;

  if (FileExists(name)) {
    WindowGuard question(kit, 25, 9, 55, 15, s.PromptText, s.PromptBack, 7);
    app.util.Beep();
    app.util.Beep();
    kit.PutCentred(11, s.PromptText, s.PromptBack, "File already Exists");
    in.InputTerminators = KeySet{kEnter, kEsc, 'Y', 'N', 'y', 'n', kRightButton, kLeftButton};
    in.InputLastKey = 0;
    // No is preselected, so Enter alone does not overwrite.
    int choice = 2;
    in.ChooseOption(28, 13, "Overwrite it ? ", "(Y)es (N)o", choice);
    // The set is shared state of the line input, so the letters must go again or typing them would
    // end a later text entry.
    in.InputTerminators = KeySet{kEnter, kEsc, kRightButton, kLeftButton};
    question.Close();
    // Y and N end the choice without moving the highlight, so the key is judged first; Enter and
    // the left button fall to the default, where the highlighted number decides.
    switch (in.InputLastKey) {
      case kEsc: case kRightButton: case 'N': case 'n': return Outcome::kCancelled;
      case 'Y': case 'y': break;
      default:
        if (choice != 1) return Outcome::kCancelled;
    }
  }
  const Status created = create(name);
  if (created.ok()) return Outcome::kCreated;
  ShowCannotCreate(app, name, created);
  return Outcome::kNotCreated;
}

}  // namespace

void ShowCannotCreate(Dialogue& app, std::string_view name, const Status& why) {
  const ColourScheme& s = app.scheme();
  std::string shown(name);
  // A 50-character name loses its first 9 characters: three dots and the last 41 make 44, and the
  // end of the path stays visible.
  if (shown.size() > 44) shown = "..." + shown.substr(shown.size() - 41);
  // When the status carries no system error number, a general input/output error takes its place
  // so that a reason is still shown.
  const int error = why.system_error() != 0 ? why.system_error() : EIO;
  std::string reason = error == ENOMEDIUM ? "No disk in that drive" : std::strerror(error);
  if (reason.size() > 47) reason.resize(47);
  app.util.Beep();
  ShowMessage(app, {15, 9, 65, 15, s.ErrorText, s.ErrorBack,
                    {{11, "Cannot create " + shown}, {12, reason}, {13, "Press any key to continue"}}});
}

bool ConfirmFileOutput(Dialogue& app, std::string_view name, const CreateOutputFile& create) {
  return TryFileOutput(app, name, create) == Outcome::kCreated;
}

bool ConfirmFileOutput(Dialogue& app, std::string& name, const CreateOutputFile& create,
                       const std::function<bool(std::string&)>& ask_again) {
  for (;;) {
    switch (TryFileOutput(app, name, create)) {
      case Outcome::kCreated: return true;
      case Outcome::kCancelled: return false;
      case Outcome::kNotCreated:
        if (!ask_again(name)) return false;
        break;
    }
  }
}

}  // namespace qb
