#include "ui/file_output_question.h"

#include <string>

#include "ui/window_guard.h"

namespace qb {

bool AskFileOutput(Dialogue& app, std::string_view name) {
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
  if ((key == 27 && !extended) || (key == 132 && extended)) return false;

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
      case 27: case 132: case 'N': case 'n': return false;
      case 'Y': case 'y': break;
      default:
        if (choice != 1) return false;
    }
  }
  return true;
}

}  // namespace qb
