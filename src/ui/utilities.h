// Small shared services: file names and files (DOS-style names, see platform/dos_path.h),
// the title-bar time and date texts and the clock drawn while keys are awaited, the warning
// beep, the printer status and emptying the type-ahead. `Utilities` owns the clock position
// and colours and the printer port asked; the rest keeps no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/status.h"

namespace qb {

class ScreenKit;

// True when a file, directory or other entry of that name exists.
bool FileExists(std::string_view name);
// Copies the file `source` onto `target` (DOS-style names), written whole with the source's
// permission bits (platform/file_copy.h): on failure the target is left as it was and nothing
// partial beside it. Errors: kSameFile the names are the same text; kOpenFailed the source
// cannot be opened; kCreateFailed the target cannot be created (a name on a drive with no disk
// has ENOMEDIUM); kReadFailed the source could not be read to its end; kWriteFailed a block
// was written short or the copy could not be put in place.
Status CopyFile(std::string_view source, std::string_view target);
// Size in bytes, or -1 when the file cannot be opened.
std::int32_t FileSizeOf(std::string_view name);
// part: 1 the directory (with its trailing backslash), 2 the name, 3 the extension (with its dot).
std::string SplitFileName(std::string_view name, int part);
std::string DrivePart(std::string_view name);
std::string DirectoryPart(std::string_view name);

// "9:05:07 a.m.", "12:00:00 p.m.", " 1:05:07 p.m.", "0:00:00 a.m."
std::string TimeText(const DateTime& now);
// "Thursday December 19, 2024"
std::string DateLineText(const DateTime& now);

// The status byte the printer port gives (bit 7 not busy, 5 out of paper, 4 selected,
// 3 I/O error), judged into 0 ready, 1 out of paper, 2 off line, 3 busy, 4 I/O error.
int JudgePrinterStatus(std::uint8_t status);
// The status byte of port 0..2 (LPT1..LPT3) from what the port is set to.
std::uint8_t ReadPrinterStatusByte(int port);

class Utilities {
 public:
  explicit Utilities(ScreenKit& kit) : kit_(kit) {}

  std::uint8_t ClockColumn = 67;
  std::uint8_t ClockLine = 1;
  std::uint8_t ClockText = 15;
  std::uint8_t ClockBack = 0;
  std::uint8_t PrinterPort = 0;  // 0 = LPT1, 1 = LPT2, 2 = LPT3

  std::string TimeText();
  std::string DateLineText();
  // Writes the time at the clock position; the cursor stays where it was.
  void ShowClock();
  // 800 Hz for 150 ms, then 600 Hz for 100 ms.
  void Beep();
  int PrinterStatus();
  bool PrinterReady() { return PrinterStatus() == 0; }
  void FlushKeyboard();

 private:
  ScreenKit& kit_;
};

}  // namespace qb
