// CardFolder: the card file of the current folder, opened for one command.
//
// For reading no lock is taken: the full-screen program may have the folder open, and what it
// has written is read. For changes the folder's instance lock is taken, the lock the
// full-screen program holds while it runs, so neither changes files while the other works.
// A folder without card.dat is refused (exit 2) and nothing is created, except for
// Access::Create (the import), which creates the missing files once it holds the lock.
#pragma once

#include <array>
#include <string_view>

#include "cli/command.h"
#include "cli/stderr_console.h"
#include "platform/instance_lock.h"
#include "store/record_store.h"

namespace qb::cli {

// The thirteen files of a card file, in the order they are created.
inline constexpr std::array<std::string_view, 13> kCardFileNames{
    "card.dat",  "notepad.dat", "lname.ndx",  "fname.ndx", "company.ndx", "city.ndx", "code.ndx",
    "zipcode.ndx", "notes.ndx", "state.ndx", "phone.ndx", "addr1.ndx",   "tag.ndx"};

class CardFolder {
 public:
  enum class Access { Read, Change, Create };

  // Throws CommandError{kExitUsage} when the folder has no card file (Read, Change) or when
  // another copy holds it (Change, Create).
  CardFolder(const CommandContext& ctx, Access access);
  CardFolder(const CardFolder&) = delete;
  CardFolder& operator=(const CardFolder&) = delete;

  RecordStore& store() { return store_; }
  // Writes every buffered page and closes the files (a command's last step after changes).
  void Finish();

 private:
  StderrConsole console_;
  RecordStore store_;
  InstanceLock lock_;
};

}  // namespace qb::cli
