// Maintenance: the picks of the Utilities menu that keep the card file in order: rebuilding
// the eleven indexes from card.dat, backing card.dat up to a floppy drive, the system
// information window and the two screen-trouble settings. Each runs to its end inside the call
// and leaves the screen as it found it; only the rebuild changes the browse position (to the
// first card in last-name order).
#pragma once

#include <string_view>

#include "platform/status.h"

namespace qb {

class Application;

class Maintenance {
 public:
  explicit Maintenance(Application& app) : app_(app) {}

  // Rebuilds every index from the cards in card.dat behind a progress window, reloads
  // BrowseList and makes its first card current (none for an empty card file). Asks nothing
  // and cannot be interrupted; store errors are fatal. A reason given (why a start-up rebuilds
  // without being asked) is shown on a line of its own below the title.
  void RebuildIndexes(std::string_view reason = {});
  // Asks for drive A or B, waits for the disk, and copies card.dat as it is on disk into that
  // drive's root; tells whether it worked. Esc at either question copies nothing.
  void BackupCardFile();
  // Shows memory, disk, version and card-file figures until a key is pressed.
  void ShowSystemInformation();
  // Asks about snow and about flicker and sets the text output's two settings by the answers.
  void ScreenTrouble();

 private:
  // A yes/no question in a prompt-coloured window; No unless answered Yes.
  bool AskYesNo(int x1, int x2, std::string_view prompt);
  void BackupResult(const Status& copied);

  Application& app_;
};

}  // namespace qb
