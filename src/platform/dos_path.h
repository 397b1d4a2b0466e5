// DOS-style file names on this system. "A:\DATA\X.TXT": the drive letter stands for the
// directory named by the environment variable QB_DRIVE_A (a letter with nothing set is a drive
// with no disk in it); backslashes are directory separators. As on DOS, case does not matter:
// each component of the name is matched against what exists, ignoring ASCII case, and a
// component that does not exist (a file about to be created) is kept as written. Printer
// ports 1..3 stand for what QB_LPT1..QB_LPT3 say: a path, "|command"
// to pipe into, or "cups:QUEUE" for a queue of the print system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_identity.h"

namespace qb {

// The host path of a DOS-style name; nullopt when its drive has no directory set. The drive's
// directory is taken as set; the components after it are matched ignoring case (the exact
// name wins, then the first match in byte order).
std::optional<std::string> HostPath(std::string_view dos_name);

// The file that HostPath(dos_name) leads to, links followed (see IdentifyPath); nullopt when
// there is none or the drive has no directory set. One look when the name exists as written.
std::optional<FileIdentity> IdentifyHostFile(std::string_view dos_name);

// What printer port n (1..3) is set to: empty when nothing is set.
std::string PrinterPortSetting(int port);

// The queue a port setting names ("cups:office" gives "office", "cups:" an empty name, which
// no queue has); nullopt for any other setting.
std::optional<std::string_view> PrintQueueName(std::string_view setting);

}  // namespace qb
