// CardExchange: export of cards to a comma-delimited text file and import from one, as the
// Utilities menu runs them.
#pragma once

namespace qb {

class Application;

class CardExchange {
 public:
  explicit CardExchange(Application& app) : app_(app) {}

  void ExportCards();
  // Returns true when the import asks for the indexes to be rebuilt.
  bool ImportCards();

 private:
  Application& app_;
};

}  // namespace qb
