// SyncMode: how far a committed change of the card file is on the disk when its commit
// returns, set by QB_SYNC.
//
//   full (the default)  on the disk: the journal is synced before the change's pages are
//                       written in place, the pages before the journal is cleared, and every
//                       file replaced whole before its rename counts. A change acknowledged
//                       (the next key wait after F10, a command's exit 0) survives a crash of
//                       the program and a power failure alike.
//   normal              the same writes in the same order, without waiting for the disk
//                       (but for a file replaced whole, synced before its rename all the
//                       same); the files are synced at a command's end, at Ctrl+S and at the
//                       program's end. A crash of the program loses nothing committed; a power
//                       failure or a crash of the system may lose the changes since the last
//                       sync and leave a change in part, which the next start or
//                       `check --repair` mends as far as the files allow.
#pragma once

#include <optional>
#include <string_view>

namespace qb {

enum class SyncMode { kFull, kNormal };

// "full" or "normal"; nullopt for anything else.
std::optional<SyncMode> ParseSyncMode(std::string_view text);

// The mode QB_SYNC sets: full when it is not set or empty; nullopt when it is set to
// anything but a mode.
std::optional<SyncMode> SyncModeFromEnvironment();

}  // namespace qb
