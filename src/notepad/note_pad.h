// NotePad: the two-page note pad kept as one 744-byte record in notepad.dat, edited in form
// table 2 over the card screen and stored only when the edit ends with F10.
#pragma once

namespace qb {

class Application;

class NotePad {
 public:
  explicit NotePad(Application& app) : app_(app) {}

  // Runs the note pad and returns (F5 in browse mode and in the card form).
  void OpenNotePad();

 private:
  Application& app_;
};

}  // namespace qb
