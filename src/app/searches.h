// Searches: the eleven searches of the Search menu. Each reads a search text over the card
// form, scans the member's index, keeps the matches in SearchList in name order and lets the
// user page through them in search mode; browse mode then continues at the card last shown.
#pragma once

namespace qb {

class Application;

class Searches {
 public:
  explicit Searches(Application& app) : app_(app) {}

  // The search of Search menu line `sub_pick` (1..11); other lines do nothing.
  void Run(int sub_pick);

 private:
  Application& app_;
};

}  // namespace qb
