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
//
// A command that changes the card file runs as the full-screen program does: it begins the
// card file's run (its journal, QB_SYNC's mode) and its one recovery from what a crashed run
// left, before it touches a card: the change left unfinished completed, the files cut back to
// their headers, the missing files made and the indexes rebuilt when they are out of step
// (each said on stderr). Access::Rebuild does all but the last two, for a command that mends
// the whole card file itself (reindex, check --repair). Finish ends the run cleanly.
//
// The contact store beside the card file (contacts/contact_store.h) is opened with it: for
// changes (Change, Create) kept in step with every change of the cards by a ContactKeeper
// (formats/contact_keeper.h), which takes over vcard.side and catches up with the card file
// first; for reading (Read, ReadHoldIfFree) read as it stands, a missing store an empty one;
// not at all for Rebuild, whose repair the next opening for changes catches up with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cards/card_file.h"
#include "cli/command.h"
#include "cli/stderr_console.h"
#include "contacts/contact_store.h"
#include "formats/contact_keeper.h"
#include "platform/instance_lock.h"
#include "platform/status.h"

namespace qb::cli {

class CardFolder {
 public:
  enum class Access { Read, ReadHoldIfFree, Change, Create, Rebuild };

  explicit CardFolder(const CommandContext& ctx);
  // The card file opened for `access`: an error when the folder has no card file (all but
  // Create) or when another copy holds it (Change, Create, Rebuild).
  Status Open(Access access);
  // A run not finished (a failure unwinds through the command) ends without writing what is
  // not committed: the files stay as the last commit left them.
  ~CardFolder();
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;

  CardFile& cards() { return cards_; }
  // The contact store, and its keeper (keeping() when opened for changes).
  ContactStore& contacts() { return contacts_; }
  ContactKeeper& keeper() { return keeper_; }
  const std::string& folder() const { return folder_; }
  // True when this command holds the folder's lock (always for Change, Create and Rebuild).
  bool held() const { return held_; }

  // Every card in the key order of `index`; only the tagged ones when tagged_only. The order
  // is the one the print and export dialogues give: the index's order, within the scope. An
  // error when an index it reads is missing.
  Result<std::vector<RecordNumber>> CardsInOrder(CardIndex index, bool tagged_only);
  // An error when an index the command reads is missing.
  Status RequireIndex(CardIndex index);
  // A command's last step after changes: what is pending committed, every page written, the
  // files synced and closed, and the run ended (its journal gone).
  void Finish();

 private:
  void Recover(Access access);

  const CommandContext& ctx_;
  StderrConsole console_;
  CardFile cards_;
  ContactStore contacts_;
  ContactKeeper keeper_;
  InstanceLock lock_;
  std::string folder_;
  bool held_ = false;
  bool run_ = false;  // a run of the card file begun and not yet ended
};

// The line a command's summary adds for a change it committed in more than one batch (the
// cards of each, by CardFile::Batches), e.g. "in 3 batches, each saved whole: 2 of 1000 cards,
// 1 of 500 cards"; empty for one batch or none.
std::string BatchesLine(const std::vector<std::size_t>& batches);

}  // namespace qb::cli
