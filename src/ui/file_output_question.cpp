#include "ui/file_output_question.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace qb {
namespace {

// One pass: notice, overwrite question, creation. Cancelled, created, or not created (the
// error window shown).
enum class Outcome { kCancelled, kCreated, kNotCreated };

Outcome TryFileOutput(Dialogue& app, std::string_view name, const CreateOutputFile& create) {
  ScreenKit& kit = app.kit;
  LineInput& in = app.input;
  const ColourScheme& s = app.scheme();

  kit.OpenWindow(15, 9, 65, 15, s.MessageText, s.MessageBack, 7);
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
  kit.CloseWindow();
  if ((key == 27 && !extended) || (key == 132 && extended)) return Outcome::kCancelled;

  if (FileExists(name)) {
    kit.OpenWindow(25, 9, 55, 15, s.PromptText, s.PromptBack, 7);
    app.util.Beep();
    app.util.Beep();
    kit.PutCentred(11, s.PromptText, s.PromptBack, "File already Exists");
    in.InputTerminators = KeySet{13, 27, 'Y', 'N', 'y', 'n', 132, 133};
    in.InputLastKey = 0;
    int choice = 2;
    in.ChooseOption(28, 13, "Overwrite it ? ", "(Y)es (N)o", choice);
    in.InputTerminators = KeySet{13, 27, 132, 133};
    kit.CloseWindow();
    switch (in.InputLastKey) {
      case 27: case 132: case 'N': case 'n': return Outcome::kCancelled;
      case 'Y': case 'y': break;
      default:
        if (choice != 1) return Outcome::kCancelled;
    }
  }
  const int error = create(name);
  if (error == 0) return Outcome::kCreated;
  ShowCannotCreate(app, name, error);
  return Outcome::kNotCreated;
}

}  // namespace

void ShowCannotCreate(Dialogue& app, std::string_view name, int error) {
  ScreenKit& kit = app.kit;
  const ColourScheme& s = app.scheme();
  std::string shown(name);
  if (shown.size() > 44) shown = "..." + shown.substr(shown.size() - 41);
  app.util.Beep();
  kit.OpenWindow(15, 9, 65, 15, s.ErrorText, s.ErrorBack, 7);
  kit.PutCentred(11, s.ErrorText, s.ErrorBack, "Cannot create " + shown);
  std::string reason = error == ENOMEDIUM ? "No disk in that drive" : std::strerror(error);
  if (reason.size() > 47) reason.resize(47);
  kit.PutCentred(12, s.ErrorText, s.ErrorBack, reason);
  kit.PutCentred(13, s.ErrorText, s.ErrorBack, "Press any key to continue");
  kit.ReadKeyCode();
  kit.CloseWindow();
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
