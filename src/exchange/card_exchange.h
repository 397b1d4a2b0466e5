// CardExchange: export of cards to a comma-delimited text file and import from one, as the
// Utilities menu runs them. Both run from the menu pick to their end in one call, share one
// card buffer of their own (never the card on display), and leave their text file open among the
// card file's open files: the caller flushes the page buffers and closes every file
// (CardFile::FlushAll, CloseAll) right after the call. The cards an import stores are one
// change (CardFile::Change).
//
// Export: all or the tagged cards, in the order of one of seven indexes, one line per card
// (export_line.h), ended by CR LF. Import: copies card.dat to card.bak, asks which card field
// each quoted field of a line holds (import_fields.h), and adds one card per line to card.dat
// only; ImportCards returns true when the indexes must then be rebuilt. An import file's
// UTF-8 byte-order mark is skipped, and a file that is well-formed UTF-8 with characters
// beyond ASCII is read as UTF-8, each line converted to the PC character set; every other file
// is read byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cards/card_record.h"
#include "formats/import_fields.h"
#include "cards/card_list.h"

namespace qb {

struct ExchangeContext;
class AtomicFile;
class TextFile;

class CardExchange {
 public:
  explicit CardExchange(ExchangeContext& app) : app_(app) {}

  void ExportCards();
  // Returns true when the import asks for the indexes to be rebuilt.
  bool ImportCards();

  // The shared card buffer: the last card exported or imported (all zero after an empty export).
  const CardRecord& ExchangeCard() const { return card_; }
  // Entry k (1..13) of the last import's mapping: the choice for the k-th field of a line, 0
  // for a field not read.
  const std::array<std::uint8_t, 14>& FieldMap() const { return field_map_; }

 private:
  // Export steps: the scope (0 cancelled, 1 all cards, 2 the tagged ones), the sort order
  // (0 cancelled, else 1..7), the file name (false when cancelled), and the writing.
  int AskExportScope();
  int AskExportOrder();
  bool AskExportName(std::string& name);
  void WriteExport(CardList& cards, AtomicFile& out, const std::string& name);
  // What both begin with: the field map cleared, the pick list loaded and set up, the standard
  // colours again, and the page buffers written out under a short notice.
  void Prepare();

  // Import steps; each returns false when the run ends there.
  bool AskImportFile(std::string& name);
  bool CheckImportFile(const std::string& name, TextFile& in);
  void BackUpCardFile();
  bool MapFields();
  void Convert(const std::string& name, TextFile& in);
  void ShowSummary();
  // A stop on a line with fewer fields than mapped.
  void TooManyFields();
  // Reads a line of the import file; read failures end the program through the error report.
  bool ReadImportLine(const std::string& name, TextFile& in, std::string& line);
  // Reads the import file once to learn whether it is UTF-8 text (from_utf8_); leaves it closed.
  void SenseImportText(const std::string& name);

  ExchangeContext& app_;
  CardRecord card_;
  std::array<std::uint8_t, 14> field_map_{};
  ImportChoiceTexts choices_{};
  bool stop_ = false;
  bool rebuild_ = false;
  RecordNumber last_stored_ = 0;
  std::int32_t lines_processed_ = 0;
  bool from_utf8_ = false;     // the import file's lines are converted from UTF-8
  bool at_first_line_ = true;  // the next line read is the file's first (a byte-order mark)
};

}  // namespace qb
