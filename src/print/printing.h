// Printing: the Print menu's outputs made from the tagged cards: reports, labels and envelopes,
// sent to a printer port, a file or the screen.
#pragma once

namespace qb {

class Application;

class Printing {
 public:
  explicit Printing(Application& app) : app_(app) {}

  // Print menu line `sub_pick` (1..7); lines not built yet do nothing.
  void Run(int sub_pick);

 private:
  Application& app_;
};

}  // namespace qb
