/*
 * Answers small questions about files, the clock and the printer for the rest of the program. File
 * names arrive in DOS form: the split functions work on the text alone, while the functions that
 * touch the disk first turn the name into a host path, which may not exist when the drive has no
 * disk. Printer state takes two steps: a port's setting is turned into a status byte, and that
 * byte is judged into a number from 0 to 4. The Utilities methods pass the kit's clock and their
 * own settings to these free functions.
 */
#include "ui/utilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/file_copy.h"
#include "platform/print_queue.h"
#include "screen/screen_kit.h"

namespace qb {
namespace {

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Pads to two places for minutes and seconds: 7 gives "07", 12 stays "12".
std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The directory part of a DOS name ends after its last backslash or drive colon.
std::size_t DirectoryEnd(std::string_view name) {
  // Searching for both characters covers a name with a drive but no backslash: "C:A.TXT" gives 2,
  // and a bare "A.TXT" gives 0.
  std::size_t pos = name.find_last_of("\\:");
  return pos == std::string_view::npos ? 0 : pos + 1;
}

// Looks up only the first word of the command, so arguments don't matter, and never runs it. A
// blank command counts as not found.
bool CommandOnPath(const std::string& command) {
  std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  std::string word = command.substr(start, command.find_first_of(" \t", start) - start);
  // A word with a slash is already a path, so the PATH directories are not searched for it.
  if (word.find('/') != std::string::npos) return access(word.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  // The last directory has no colon after it; its end is set to the string's size, and the next
  // start then lies past the size and ends the loop.
  while (from <= dirs.size()) {
    std::size_t to = dirs.find(':', from);
    if (to == std::string::npos) to = dirs.size();
    std::string candidate = dirs.substr(from, to - from) + "/" + word;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

}  // namespace

// True for a directory as well as a file, since only the success of stat counts.
bool FileExists(std::string_view name) {
  auto path = HostPath(name);
  if (!path || path->empty()) return false;
  struct stat st {};
  return stat(path->c_str(), &st) == 0;
}

Status CopyFile(std::string_view source, std::string_view target) {
  if (source == target) return {Status::Kind::kSameFile, "cannot copy " + std::string(source) + " onto itself"};
  const std::string no_disk = ": no disk in that drive";
  const std::optional<std::string> from = HostPath(source);
  if (!from) return {Status::Kind::kOpenFailed, "cannot open " + std::string(source) + no_disk, ENOMEDIUM};
  const std::optional<std::string> to = HostPath(target);
  if (to) return CopyFileWhole(*from, *to);
  // A target on a drive with no disk: the source is looked at first, as for any copy.
  const int in = open(from->c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    // errno is saved first because building the message may change it.
    const int error = errno;
    return {Status::Kind::kOpenFailed, "cannot open " + *from + ": " + std::strerror(error), error};
  }
  close(in);
  return {Status::Kind::kCreateFailed, "cannot create " + std::string(target) + no_disk, ENOMEDIUM};
}

// Gives -1 when the drive has no disk or the file cannot be opened or examined. The file must be
// readable, which FileExists does not ask.
std::int32_t FileSizeOf(std::string_view name) {
  auto path = HostPath(name);
  if (!path) return -1;
  int fd = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  std::int32_t size = fstat(fd, &st) == 0 ? static_cast<std::int32_t>(st.st_size) : -1;
  close(fd);
  return size;
}

// Parts 1, 2 and 3 joined give the name back: "C:\DATA\A.TXT" splits into "C:\DATA\", "A" and
// ".TXT". The dot is sought only after the directory, so a dot in a directory name is not taken
// for an extension.
std::string SplitFileName(std::string_view name, int part) {
  std::size_t dir_end = DirectoryEnd(name);
  std::string_view dir = name.substr(0, dir_end);
  std::string_view file = name.substr(dir_end);
  std::size_t dot = file.rfind('.');
  std::string_view base = dot == std::string_view::npos ? file : file.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : file.substr(dot);
  switch (part) {
    case 1: return std::string(dir);
    case 2: return std::string(base);
    case 3: return std::string(ext);
    default: return {};
  }
}

std::string DrivePart(std::string_view name) {
  std::string dir = SplitFileName(name, 1);
  if (dir.size() >= 2 && dir[1] == ':')
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0]))));
  return {};
}

std::string DirectoryPart(std::string_view name) {
  std::string dir = SplitFileName(name, 1);
  if (dir.size() >= 2 && dir[1] == ':') dir = dir.substr(2);
  // The closing backslash goes, except for the root, where it is the whole directory:
  // "C:\DATA\A.TXT" gives "\DATA", "C:\A.TXT" gives "\".
  if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
  return dir;
}

std::string TimeText(const DateTime& now) {
  std::string hour;
  std::string suffix;
  if (now.hour < 12) {
    hour = std::to_string(now.hour);
    suffix = " a.m.";
  } else if (now.hour == 12) {
    hour = "12";
    suffix = " p.m.";
  } else {
    int h = now.hour - 12;
    // A one-digit afternoon hour gets a leading blank: 13:05:09 becomes " 1:05:09 p.m.".
    hour = (h < 10 ? " " : "") + std::to_string(h);
    suffix = " p.m.";
  }
  return hour + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second) + suffix;
}

std::string DateLineText(const DateTime& now) {
  // Weekdays count from 0 for Sunday, months from 1: month 1 gives index 0 and month 12 gives 23 %
  // 12 = 11. The remainders keep the index inside the tables.
  return std::string(kDayNames[now.weekday % 7]) + " " + kMonthNames[(now.month + 11) % 12] + " " +
         std::to_string(now.day) + ", " + std::to_string(now.year);
}

int JudgePrinterStatus(std::uint8_t status) {
  // Ready needs bits 0x80 and 0x10 set and 0x20 and 0x08 clear; other bits are ignored. The tests
  // below run in order, so 0xB0 gives 1 through its 0x20 bit, 0x80 gives 2, 0x10 gives 3 and 0x98
  // gives 4.
  if ((status & 0xB8) == 0x90) return 0;
  if (status & 0x20) return 1;
  if (!(status & 0x10)) return 2;
  if (!(status & 0x80)) return 3;
  if (status & 0x08) return 4;
  return 4;  // no bit explains the fault: treat as an I/O error rather than ready
}

std::uint8_t ReadPrinterStatusByte(int port) {
  constexpr std::uint8_t kReady = 0x90, kOffLine = 0x80, kBusy = 0x10, kIoError = 0x98;
  // Ports count from 0 here but from 1 in the settings.
  std::string setting = PrinterPortSetting(port + 1);
  if (setting.empty()) return kOffLine;
  if (setting[0] == '|') return CommandOnPath(setting.substr(1)) ? kReady : kIoError;
  if (const auto queue = PrintQueueName(setting)) {
    constexpr std::uint8_t kPaperOut = 0xB0;
    switch (QueryQueue(*queue)) {
      case QueueState::kReady: return kReady;
      case QueueState::kPaperOut: return kPaperOut;
      case QueueState::kOffLine: return kOffLine;
      case QueueState::kError: return kIoError;
    }
  }
  struct stat st {};
  if (stat(setting.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    // O_NONBLOCK keeps the open from waiting on a device that is not ready, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    int fd = open(setting.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      close(fd);
      return kReady;
    }
    return errno == EBUSY ? kBusy : kIoError;
  }
  // A plain file: ready when it can be written or created.
  if (access(setting.c_str(), W_OK) == 0) return kReady;
  // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the directory is empty
  // and the current one is tested instead. "/tmp/out" gives "/tmp/".
  std::string dir = setting.substr(0, setting.find_last_of('/') + 1);
  if (dir.empty()) dir = ".";
  return (errno == ENOENT && access(dir.c_str(), W_OK) == 0) ? kReady : kIoError;
}

// The qb:: prefix is needed because the member of the same name hides the free function.
std::string Utilities::TimeText() { return qb::TimeText(kit_.Now()); }

std::string Utilities::DateLineText() { return qb::DateLineText(kit_.Now()); }

void Utilities::ShowClock() { kit_.PutText(ClockColumn, ClockLine, ClockText, ClockBack, TimeText()); }

void Utilities::Beep() {
  kit_.Sound(800, 150);
  kit_.Sound(600, 100);
  kit_.Silence();
}

int Utilities::PrinterStatus() { return JudgePrinterStatus(ReadPrinterStatusByte(PrinterPort)); }

void Utilities::FlushKeyboard() { kit_.FlushKeyboard(); }

}  // namespace qb
