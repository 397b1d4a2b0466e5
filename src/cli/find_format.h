// FindFormat: one way find prints the cards it found, one entry of the find format table.
//
// The find command opens the card file and its contact store for reading, takes the cards
// whose FIELD contains TEXT (for `any`: any member, or anything the card's contact holds;
// folded, cli/contact_folder.h), in last-name order, and hands them to the format's `write`,
// with the store for what the contacts hold.
//
// Extension point: to add a format, write one file that defines
//     extern const FindFormat kMyFind{"name", &WriteMy, nullptr};
// and add one line QB_FIND_FORMAT(kMyFind) to cli/find_format_list.h; an option of its own goes
// into the find command's options (cli/find_command.cpp). A format that finds in
// its own way gives `run` instead of `write`: it is called with the arguments read and returns
// the command's result (kProblems when nothing was found).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card_record.h"
#include "cli/arguments.h"
#include "cli/command.h"
#include "cards/card_list.h"
#include "contacts/contact_store.h"
#include "platform/status.h"

namespace qb::cli {

struct FoundCard {
  RecordNumber record;
  CardRecord card;
};

struct FindJob {
  CommandContext& ctx;
  const Arguments& arguments;
  std::vector<FoundCard> found;  // possibly none
  Status written;                // the first failed write
  ContactStore* store = nullptr; // the contacts of the cards found (ForRecord)
  std::string text;              // TEXT as given
  bool nothing = false;          // set by a format that said on standard output it has nothing
                                 // to give (exit 1, no more said)
  // Writes bytes to standard output. A failed write is kept in `written`; the writes after it
  // do nothing.
  void Write(std::string_view bytes);
};

struct FindFormat {
  std::string_view name;
  void (*write)(FindJob&);
  Status (*run)(CommandContext&, const Arguments&) = nullptr;
};

}  // namespace qb::cli
