#include "notepad/note_pad.h"

#include <gtest/gtest.h>

#include "cards/card_file.h"
#include "notepad/note_pad_context.h"
#include "screen/headless_terminal.h"
#include "screen/key_codes.h"
#include "screen/screen_kit.h"
#include "support/temp_dir.h"

namespace qb {
namespace {

// The note pad over the engines alone, as any owner would hand them to it: no application.
class NotePadOnItsOwn : public testing::Test {
 protected:
  NotePadOnItsOwn()
      : kit_(term_),
        util_(kit_),
        input_(kit_),
        forms_(kit_),
        context_{{kit_, util_, input_, colours_}, forms_, cards_, [this] { ++settings_applied_; }},
        pad_(context_) {
    cards_.SetMaxOpenFiles(4);
    cards_.CreateMissingFiles();
    forms_.Create_Tables(2);
    pad_.DefineForm();
  }

  // The first record of notepad.dat, read by a card file of its own.
  NotePadRecord Stored() {
    CardFile cards;
    NotePadRecord r;
    cards.ReadNotePad({reinterpret_cast<std::uint8_t*>(&r), sizeof r});
    return r;
  }

  TempDir dir_;
  HeadlessTerminal term_;
  ScreenKit kit_;
  Utilities util_;
  LineInput input_;
  FormEngine forms_;
  CardFile cards_;
  ColourScheme colours_;
  // Declared before context_ and pad_: if it came later, its initialiser would wipe a count made
  // while pad_ is constructed.
  int settings_applied_ = 0;
  NotePadContext context_;
  NotePad pad_;
};

TEST_F(NotePadOnItsOwn, TakesTheCardFormSettingsFromItsOwner) { EXPECT_EQ(settings_applied_, 1); }

TEST_F(NotePadOnItsOwn, F10StoresThePadAndEscLeavesTheFileAsItWas) {
  term_.Text("FIRST LINE").Ext(keys::kF10);
  pad_.OpenNotePad();
  EXPECT_EQ(Stored().Line(1).str(), "FIRST LINE");
  EXPECT_EQ(kit_.OpenWindowCount(), 0);

  term_.Text("CHANGED").Key(keys::kEsc);
  pad_.OpenNotePad();
  EXPECT_EQ(Stored().Line(1).str(), "FIRST LINE");
  EXPECT_EQ(forms_.CurrentTable(), 1);
  EXPECT_EQ(kit_.OpenWindowCount(), 0);
}

}  // namespace
}  // namespace qb
