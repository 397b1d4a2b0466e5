#include "cli/card_folder.h"

#include <unistd.h>

#include <string>

namespace qb::cli {

CardFolder::CardFolder(const CommandContext& ctx, Access access) : console_(ctx.err), store_(&console_) {
  if (access != Access::Read && !lock_.Acquire(".")) {
    throw CommandError{kExitUsage, "the card file in " + ctx.folder +
                                       " is open in another copy of the program; close it there first"};
  }
  if (access != Access::Create && !store_.FilePresent("card.dat")) {
    throw CommandError{kExitUsage, "no card file in " + ctx.folder + " (card.dat is missing)"};
  }
  store_.SetMaxOpenFiles(4);
}

void CardFolder::Finish() {
  store_.FlushAllBuffers();
  store_.CloseAllFiles();
}

}  // namespace qb::cli
