// CardFolder: the card file of the current folder, opened for one command.
//
// For reading no lock is taken: the full-screen program may have the folder open, and what it
// has written is read. For changes the folder's instance lock is taken, the lock the
// full-screen program holds while it runs, so neither changes files while the other works.
// Access::ReadHoldIfFree reads and takes the lock when no other copy holds it, for a command
// that keeps a file beside the card file when it can (held() says whether it may).
// A folder without card.dat is refused (exit 2) and nothing is created, except for
// Access::Create (the import), which creates the missing files once it holds the lock.
// Nothing is taken or read until Open.
#pragma once

#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cli/command.h"
#include "cli/stderr_console.h"
#include "platform/instance_lock.h"
#include "platform/status.h"

namespace qb::cli {

class CardFolder {
 public:
  enum class Access { Read, ReadHoldIfFree, Change, Create };

  explicit CardFolder(const CommandContext& ctx);
  // The card file opened for `access`: an error when the folder has no card file (all but
  // Create) or when another copy holds it (Change, Create).
  Status Open(Access access);
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;

  CardFile& cards() { return cards_; }
  const std::string& folder() const { return folder_; }
  // True when this command holds the folder's lock (always for Change and Create).
  bool held() const { return held_; }

  // Every card in the key order of `index`; only the tagged ones when tagged_only. The order
  // is the one the print and export dialogues give: the index's order, within the scope. An
  // error when an index it reads is missing.
  Result<std::vector<RecordNumber>> CardsInOrder(CardIndex index, bool tagged_only);
  // An error when an index the command reads is missing.
  Status RequireIndex(CardIndex index);
  // Writes every buffered page and closes the files (a command's last step after changes).
  void Finish();

 private:
  StderrConsole console_;
  CardFile cards_;
  InstanceLock lock_;
  std::string folder_;
  bool held_ = false;
};

}  // namespace qb::cli
