// Maintenance: the picks of the Utilities menu that keep the card file in order: rebuilding
// the eleven indexes from card.dat, backing card.dat up to a floppy drive, the system
// information window and the two screen-trouble settings.
#pragma once

namespace qb {

class Application;

class Maintenance {
 public:
  explicit Maintenance(Application& app) : app_(app) {}

  void RebuildIndexes();
  void BackupCardFile();
  void ShowSystemInformation();
  void ScreenTrouble();

 private:
  Application& app_;
};

}  // namespace qb
