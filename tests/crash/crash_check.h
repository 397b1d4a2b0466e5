// The judgement of one crash state: the one recovery run on the files, then the files must
// pass the check, hold every card and note pad record that was acknowledged (or, where the
// change in progress at the crash differs, either version), and nothing that was never written.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qb::crash {

// The records of card.dat and notepad.dat by record number, as their bytes.
struct CardFileContent {
  std::map<std::int32_t, std::string> cards, notes;
  std::string error;  // why the files could not be read; empty when they could
};

// What the card file in the current folder holds, read by a store of its own.
CardFileContent ReadContent();

// What a run does first with a card file a crash may have left, in the current folder. Today
// only the full-screen start recovers (CardFile::BeginRun: the journal replayed, files cut back
// to their bitmap; the missing files made; HealAfterStart: the indexes checked and rebuilt when
// out of step); the commands open the files as they find them. So this is the full-screen
// program, headless, up to its first wait for a key and ended there. When every run recovers
// through the card layer, this calls that. Returns the I/O error report shown, or empty.
std::string Recover();

// Empty when the files in the current folder pass the check and hold what was acknowledged;
// else what is wrong. `acknowledged` is the content as of the last acknowledgement before the
// crash, `next` the content the change in progress was making (null when none was).
std::string Judge(const CardFileContent& acknowledged, const CardFileContent* next);

}  // namespace qb::crash
